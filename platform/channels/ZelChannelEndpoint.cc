#include "platform/channels/ZelChannelEndpoint.h"

#include "platform/heap/ZelFailureEnd.h"
#include "platform/heap/ZelFile.h"
#include "platform/heap/ZelLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <zmq.h>

namespace {

const char ipcScheme[] = "ipc://";
const char inprocScheme[] = "inproc://";
const char tcpScheme[] = "tcp://";
/// The longest socket path that connect and bind take (sun_path less its closing NUL).
const size_t maxSocketPathLength = sizeof(sockaddr_un::sun_path) - 1;

bool startsWith(const std::string &text, const char *prefix) { return text.compare(0, strlen(prefix), prefix) == 0; }

/// True when `path` is a socket that nobody listens on any more: what a process that died leaves behind.
bool isStaleSocket(const std::string &path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || path.size() > maxSocketPathLength)
        return false;
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    bool refused = connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    close(probe);
    return refused;
}

/// Moves the socket file to `path` unless something is already there, except that a stale socket there is replaced.
/// Returns 0 or an errno value.
int moveIntoPlace(const std::string &from, const std::string &path) {
    int failure = ZelFile_moveWithoutReplacing(from.c_str(), path.c_str());
    if (failure == EEXIST && isStaleSocket(path) && unlink(path.c_str()) == 0)
        failure = ZelFile_moveWithoutReplacing(from.c_str(), path.c_str());
    return failure;
}

std::string directoryOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool bindIpc(void *socket, const std::string &path, ZelChannelEndpoint &endpoint, std::string &error) {
    if (path.empty() || path[0] == '@' || path == "*") {
        error = "an ipc address must name a socket file (abstract and wildcard addresses can't be kept private)";
        return false;
    }
    if (path.size() > maxSocketPathLength) {
        error = "the socket path is " + std::to_string(path.size()) +
                " bytes long; a socket can be reached at a path of " + std::to_string(maxSocketPathLength) +
                " bytes at most";
        return false;
    }
    // Whatever is there already is left alone (another instance's socket, or a file that isn't a socket at all);
    // only a socket that nobody listens on any more is replaced.
    struct stat existing;
    if (lstat(path.c_str(), &existing) == 0 && !isStaleSocket(path)) {
        error = S_ISSOCK(existing.st_mode) ? "another process is listening on that socket"
                                           : "a file that isn't a socket is already there";
        return false;
    }

    // Bound inside a directory that only we can enter, the socket can't be reached before its mode is 0600.
    std::string templ = directoryOf(path) + "/.zel-XXXXXX";
    if (templ.size() + 2 > maxSocketPathLength) {
        error = "the socket's folder path is too long to bind a socket in it (" + std::to_string(maxSocketPathLength) +
                " bytes at most, with a private folder inside)";
        return false;
    }
    std::vector<char> directory(templ.begin(), templ.end());
    directory.push_back('\0');
    if (!mkdtemp(directory.data())) {
        error = std::string("couldn't make a private directory beside the socket: ") + strerror(errno);
        return false;
    }
    std::string privatePath = std::string(directory.data()) + "/s";
    std::string privateAddress = ipcScheme + privatePath;

    bool ok = false;
    if (zmq_bind(socket, privateAddress.c_str()) != 0) {
        error = zmq_strerror(zmq_errno());
    } else if (chmod(privatePath.c_str(), S_IRUSR | S_IWUSR) != 0) {
        error = std::string("couldn't make the socket private: ") + strerror(errno);
        zmq_unbind(socket, privateAddress.c_str());
    } else if (int failure = moveIntoPlace(privatePath, path); failure != 0) {
        error = failure == EEXIST ? "something else was put at the socket's path meanwhile"
                                  : std::string("couldn't move the socket into place: ") + strerror(failure);
        zmq_unbind(socket, privateAddress.c_str());
    } else {
        struct stat info;
        if (stat(path.c_str(), &info) == 0) {
            endpoint.device = info.st_dev;
            endpoint.inode = info.st_ino;
        }
        endpoint.socketPath = path;
        endpoint.failureEndFileId = ZelFailureEnd_addFile(path.c_str());
        ok = true;
    }
    unlink(privatePath.c_str()); // left there only when something failed
    if (rmdir(directory.data()) != 0)
        ZEL_LOG("Warning: Couldn't remove the directory '%s': %s", directory.data(), strerror(errno));
    return ok;
}

} // namespace

bool ZelChannelEndpoint_bind(void *socket, const std::string &address, ZelChannelEndpoint &endpoint,
                             std::string &error) {
    endpoint = ZelChannelEndpoint{};
    endpoint.address = address;
    if (startsWith(address, ipcScheme))
        return bindIpc(socket, address.substr(strlen(ipcScheme)), endpoint, error);
    if (startsWith(address, inprocScheme)) {
        error = "an inproc address can only be reached from inside this process, never by a runner";
        return false;
    }
    if (zmq_bind(socket, address.c_str()) != 0) {
        error = zmq_strerror(zmq_errno());
        return false;
    }
    return true;
}

void ZelChannelEndpoint_removeSocketFile(const ZelChannelEndpoint &endpoint) {
    if (endpoint.socketPath.empty())
        return;
    ZelFailureEnd_removeFile(endpoint.failureEndFileId);
    struct stat info;
    if (lstat(endpoint.socketPath.c_str(), &info) != 0)
        return;
    // Another process may have bound the path since; its socket is not ours to remove.
    if (info.st_dev != endpoint.device || info.st_ino != endpoint.inode)
        return;
    if (unlink(endpoint.socketPath.c_str()) != 0)
        ZEL_LOG("Warning: Couldn't remove the socket file '%s': %s", endpoint.socketPath.c_str(), strerror(errno));
}

bool ZelChannelEndpoint_listensOnEveryInterface(const std::string &address) {
    if (!startsWith(address, tcpScheme))
        return false;
    std::string host = address.substr(strlen(tcpScheme));
    size_t colon = host.rfind(':');
    if (colon != std::string::npos)
        host.erase(colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host == "*" || host == "0.0.0.0" || host == "::" || host == "0:0:0:0:0:0:0:0" || host.empty();
}
