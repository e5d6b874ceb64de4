// Binding a ZeroMQ socket at an address given by the runner.
//
// An `ipc://` address names a socket file; the file is made readable and writable by its owner only before anyone
// can reach it: the socket is bound inside a fresh directory that only the owner may enter, given mode 0600 there,
// and then moved to the address's path. An abstract (`ipc://@...`) or wildcard (`ipc://*`) address can't be made
// private, or found by the runner, and is refused; so is a path that a socket can't be reached at (longer than
// sun_path holds), and a path where something already is, unless it is a stale socket that nobody listens on (left
// by a process that died), which is replaced. An `inproc://` address can't be reached by a runner and is refused.
// Every other address (`tcp://` ...) is bound exactly as given.
#pragma once

#include <string>

struct ZelChannelEndpoint {
    std::string address;
    std::string socketPath;                   ///< the ipc socket file, or empty
    unsigned long long device = 0, inode = 0; ///< of the socket file, so that only our own file is removed
    int failureEndFileId = 0; ///< the socket file is also removed should the process end after a failure
};

/// Binds `socket` at `address`. On failure returns false and says why in `error` (the socket stays unbound).
bool ZelChannelEndpoint_bind(void *socket, const std::string &address, ZelChannelEndpoint &endpoint,
                             std::string &error);
/// Removes the socket file of an ipc endpoint if it is still the one bound there. Call after the socket is closed.
/// Until then the file is removed should the process end after a failure (platform/heap/ZelFailureEnd.h).
void ZelChannelEndpoint_removeSocketFile(const ZelChannelEndpoint &endpoint);
/// True for a tcp address bound on every network interface (`*`, 0.0.0.0, `::`), which anyone on the network reaches.
bool ZelChannelEndpoint_listensOnEveryInterface(const std::string &address);
