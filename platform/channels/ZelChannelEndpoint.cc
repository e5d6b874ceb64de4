#include "platform/channels/ZelChannelEndpoint.h"

#include "platform/heap/ZelLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zmq.h>

namespace {

const char ipcScheme[] = "ipc://";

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

    // Bound inside a directory that only we can enter, the socket can't be reached before its mode is 0600.
    std::string templ = directoryOf(path) + "/.zel-channel-XXXXXX";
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
    } else if (rename(privatePath.c_str(), path.c_str()) != 0) {
        error = std::string("couldn't move the socket into place: ") + strerror(errno);
        zmq_unbind(socket, privateAddress.c_str());
    } else {
        struct stat info;
        if (stat(path.c_str(), &info) == 0) {
            endpoint.device = info.st_dev;
            endpoint.inode = info.st_ino;
        }
        endpoint.socketPath = path;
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
    if (address.compare(0, sizeof ipcScheme - 1, ipcScheme) == 0)
        return bindIpc(socket, address.substr(sizeof ipcScheme - 1), endpoint, error);
    if (zmq_bind(socket, address.c_str()) != 0) {
        error = zmq_strerror(zmq_errno());
        return false;
    }
    return true;
}

void ZelChannelEndpoint_removeSocketFile(const ZelChannelEndpoint &endpoint) {
    if (endpoint.socketPath.empty())
        return;
    struct stat info;
    if (lstat(endpoint.socketPath.c_str(), &info) != 0)
        return;
    // Another process may have bound the path since; its socket is not ours to remove.
    if (info.st_dev != endpoint.device || info.st_ino != endpoint.inode)
        return;
    if (unlink(endpoint.socketPath.c_str()) != 0)
        ZEL_LOG("Warning: Couldn't remove the socket file '%s': %s", endpoint.socketPath.c_str(), strerror(errno));
}
