// Drives the bundle's executable from outside, as a runner does: starts it as a child process with a control and a
// telemetry channel, talks to it over ZeroMQ, and finds, reads back and resizes its window on the X server named by
// DISPLAY. Shared by the end-to-end test and the program benchmark; used from one thread.
#pragma once

#include "tests/support/ZelTestChildProcess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <json-c/json.h>
#include <zmq.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ZelProgramDriver {

using Clock = std::chrono::steady_clock;

using ZelTestChildProcess::readFile;

#ifdef ZEL_PROGRAM
/// The bundle's executable under test.
inline const std::string program = ZEL_PROGRAM;
#endif
/// The X class of the program's windows.
inline const std::string windowClass = "ZelComposition";

/// Calls `condition` every `intervalMs` until it holds or `timeoutMs` have passed; returns whether it held.
inline bool pollUntil(const std::function<bool()> &condition, int timeoutMs, int intervalMs = 50) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        if (condition())
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
}

/// The program as a child process, its standard output and error going to files beside each other.
class Process {
public:
    Process() = default;
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
    ~Process() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (!keepFiles_) {
            unlink(outPath_.c_str());
            unlink(errPath_.c_str());
        }
    }

    /// Starts `program` with `arguments`; the ZEL_ variables of this process's environment are left out and
    /// `environment` added. Returns false (with `error()` saying why) when it couldn't be started.
    bool start(const std::string &program, const std::vector<std::string> &arguments,
               const std::vector<std::string> &environment, const std::string &filesBase) {
        outPath_ = filesBase + ".out";
        errPath_ = filesBase + ".err";
        int spawned = ZelTestChildProcess::spawn(program, arguments, environment, outPath_, errPath_, &pid_);
        if (spawned != 0) {
            error_ = "couldn't run " + program + ": " + strerror(spawned);
            pid_ = -1;
            return false;
        }
        return true;
    }

    pid_t pid() const { return pid_; }
    const std::string &error() const { return error_; }
    std::string out() const { return readFile(outPath_); }
    std::string err() const { return readFile(errPath_); }
    void keepFiles() { keepFiles_ = true; }
    const std::string &errPath() const { return errPath_; }

    /// Whether the process is still running (reaps it when it has ended).
    bool running() {
        if (pid_ <= 0 || exited_)
            return false;
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            record(status);
            return false;
        }
        return r == 0;
    }

    /// Waits up to `timeoutMs` for the process to end; true when it has.
    bool waitForExit(int timeoutMs) {
        return pollUntil([this] { return !running(); }, timeoutMs, 20);
    }

    /// The exit status, or -1 when it ended by a signal (`signal()` names it) or hasn't ended.
    int exitStatus() const { return exitStatus_; }
    int signal() const { return signal_; }

    void kill(int signalNumber) {
        if (pid_ > 0 && !exited_)
            ::kill(pid_, signalNumber);
    }

private:
    void record(int status) {
        exited_ = true;
        if (WIFEXITED(status))
            exitStatus_ = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            signal_ = WTERMSIG(status);
    }

    pid_t pid_ = -1;
    bool exited_ = false;
    bool keepFiles_ = false;
    int exitStatus_ = -1;
    int signal_ = 0;
    std::string outPath_, errPath_, error_;
};

/// A JSON object parsed from a text; empty when the text isn't one.
class Json {
public:
    explicit Json(const std::string &text) {
        json_tokener *tokener = json_tokener_new();
        value_ = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size()));
        json_tokener_free(tokener);
    }
    Json(const Json &) = delete;
    Json &operator=(const Json &) = delete;
    ~Json() { json_object_put(value_); }

    bool isObject() const { return value_ && json_object_is_type(value_, json_type_object); }
    json_object *member(const char *key) const {
        json_object *m = nullptr;
        return isObject() && json_object_object_get_ex(value_, key, &m) ? m : nullptr;
    }
    std::string text(const char *key) const {
        json_object *m = member(key);
        return m && json_object_is_type(m, json_type_string) ? json_object_get_string(m) : "";
    }
    bool boolean(const char *key) const {
        json_object *m = member(key);
        return m && json_object_is_type(m, json_type_boolean) && json_object_get_boolean(m);
    }
    json_object *get() const { return value_; }

private:
    json_object *value_ = nullptr;
};

/// The runner's end of the control channel (REQ) and of the telemetry channel (SUB).
class Channels {
public:
    Channels(const std::string &control, const std::string &telemetry) : controlAddress_(control) {
        context_ = zmq_ctx_new();
        connectControl();
        if (!telemetry.empty()) {
            subscriber_ = zmq_socket(context_, ZMQ_SUB);
            int linger = 0;
            zmq_setsockopt(subscriber_, ZMQ_LINGER, &linger, sizeof linger);
            // Telemetry comes fast while the picture animates; keep a deep queue so that timing isn't lost to it.
            int highWater = 1000000;
            zmq_setsockopt(subscriber_, ZMQ_RCVHWM, &highWater, sizeof highWater);
            zmq_setsockopt(subscriber_, ZMQ_SUBSCRIBE, "", 0);
            zmq_connect(subscriber_, telemetry.c_str());
        }
    }
    Channels(const Channels &) = delete;
    Channels &operator=(const Channels &) = delete;
    ~Channels() {
        if (request_)
            zmq_close(request_);
        if (subscriber_)
            zmq_close(subscriber_);
        zmq_ctx_term(context_);
    }

    /// Sends one request and returns its reply, or "" when none came within `timeoutMs` (the socket is then made
    /// afresh, since a REQ socket waiting for a reply can send nothing else).
    std::string request(const std::string &text, int timeoutMs = 20000) {
        if (zmq_send(request_, text.data(), text.size(), 0) < 0) {
            connectControl();
            return "";
        }
        std::string reply;
        if (!receive(request_, timeoutMs, reply)) {
            connectControl();
            return "";
        }
        return reply;
    }

    /// One telemetry report, or "" when none came within `timeoutMs`.
    std::string telemetry(int timeoutMs) {
        std::string report;
        if (!subscriber_ || !receive(subscriber_, timeoutMs, report))
            return "";
        return report;
    }

private:
    void connectControl() {
        if (request_)
            zmq_close(request_);
        request_ = zmq_socket(context_, ZMQ_REQ);
        int linger = 0;
        zmq_setsockopt(request_, ZMQ_LINGER, &linger, sizeof linger);
        zmq_connect(request_, controlAddress_.c_str());
    }

    static bool receive(void *socket, int timeoutMs, std::string &text) {
        zmq_pollitem_t item{socket, 0, ZMQ_POLLIN, 0};
        if (zmq_poll(&item, 1, timeoutMs) <= 0)
            return false;
        zmq_msg_t message;
        zmq_msg_init(&message);
        bool ok = zmq_msg_recv(&message, socket, 0) >= 0;
        if (ok)
            text.assign(static_cast<const char *>(zmq_msg_data(&message)), zmq_msg_size(&message));
        zmq_msg_close(&message);
        return ok;
    }

    std::string controlAddress_;
    void *context_ = nullptr;
    void *request_ = nullptr;
    void *subscriber_ = nullptr;
};

/// An RGB picture read back from a window, 3 bytes a pixel, rows top to bottom.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    bool empty() const { return rgb.empty(); }
    const uint8_t *at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }

    /// Mean of each channel over the rectangle (0..255).
    void mean(double out[3], int x0, int y0, int x1, int y1) const {
        double sum[3] = {0, 0, 0};
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                for (int c = 0; c < 3; ++c)
                    sum[c] += at(x, y)[c];
        for (int c = 0; c < 3; ++c)
            out[c] = n ? sum[c] / n : 0;
    }
    void mean(double out[3]) const { mean(out, 0, 0, width, height); }

    /// Standard deviation of the brightness over the rectangle: near 0 for a blank (single-colour) region.
    double spread(int x0, int y0, int x1, int y1) const {
        double sum = 0, squares = 0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const uint8_t *p = at(x, y);
                double v = (p[0] + p[1] + p[2]) / 3.0;
                sum += v;
                squares += v * v;
            }
        if (!n)
            return 0;
        double m = sum / n;
        return std::sqrt(std::max(0.0, squares / n - m * m));
    }
    double spread() const { return spread(0, 0, width, height); }

    /// Mean absolute difference per channel value from `other` (same size), 0..255.
    double difference(const Picture &other) const {
        if (other.width != width || other.height != height || rgb.empty())
            return 255;
        double sum = 0;
        for (size_t i = 0; i < rgb.size(); ++i)
            sum += std::abs(int(rgb[i]) - int(other.rgb[i]));
        return sum / rgb.size();
    }

    /// Mean absolute difference between each pixel and its mirror image across the vertical centre line, 0..255:
    /// near 0 for a picture reflected left to right.
    double horizontalAsymmetry() const {
        double sum = 0;
        long n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width / 2; ++x, ++n) {
                const uint8_t *a = at(x, y), *b = at(width - 1 - x, y);
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(int(a[c]) - int(b[c]));
            }
        return n ? sum / (3.0 * n) : 0;
    }
};

/// The X server of DISPLAY, on a connection of the driver's own.
class XServer {
public:
    XServer() {
        display_ = XOpenDisplay(nullptr);
        if (display_)
            XSetErrorHandler(&XServer::ignoreError);
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    ~XServer() {
        if (display_)
            XCloseDisplay(display_);
    }

    bool open() const { return display_ != nullptr; }

    /// Top-level windows whose class is `className` (children of the root, and their children, since a window
    /// manager reparents them into frames).
    std::set<Window> windowsOfClass(const std::string &className) {
        std::set<Window> found;
        if (!display_)
            return found;
        XSync(display_, False);
        collect(DefaultRootWindow(display_), className, 0, found);
        return found;
    }

    /// The first window of class `className` that is not in `before` (the ones there before `process` started);
    /// 0 when none came within `timeoutMs` or the process ended first. Looks every `intervalMs`.
    Window waitForNewWindow(const std::string &className, const std::set<Window> &before, Process &process,
                            int timeoutMs, int intervalMs = 50) {
        Window window = 0;
        pollUntil(
            [&] {
                for (Window w : windowsOfClass(className))
                    if (!before.count(w)) {
                        window = w;
                        return true;
                    }
                return !process.running();
            },
            timeoutMs, intervalMs);
        return window;
    }

    /// Whether the window is mapped and viewable, and its size.
    bool geometry(Window window, int &width, int &height) {
        XWindowAttributes attributes{};
        lastError() = 0;
        Status ok = XGetWindowAttributes(display_, window, &attributes);
        XSync(display_, False);
        if (!ok || lastError())
            return false;
        width = attributes.width;
        height = attributes.height;
        return attributes.map_state == IsViewable;
    }

    /// The window's contents as they are on the server; empty when it can't be read (unmapped, gone).
    Picture capture(Window window) {
        Picture picture;
        int width = 0, height = 0;
        if (!geometry(window, width, height) || width <= 0 || height <= 0)
            return picture;
        lastError() = 0;
        XImage *image = XGetImage(display_, window, 0, 0, width, height, AllPlanes, ZPixmap);
        XSync(display_, False);
        if (!image || lastError()) {
            if (image)
                XDestroyImage(image);
            return picture;
        }
        picture.width = width;
        picture.height = height;
        picture.rgb.resize(static_cast<size_t>(width) * height * 3);
        int redShift = shiftOf(image->red_mask), greenShift = shiftOf(image->green_mask),
            blueShift = shiftOf(image->blue_mask);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                uint8_t *out = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
                out[0] = static_cast<uint8_t>((p & image->red_mask) >> redShift);
                out[1] = static_cast<uint8_t>((p & image->green_mask) >> greenShift);
                out[2] = static_cast<uint8_t>((p & image->blue_mask) >> blueShift);
            }
        XDestroyImage(image);
        return picture;
    }

private:
    static int &lastError() {
        static int error = 0;
        return error;
    }
    static int ignoreError(Display *, XErrorEvent *event) {
        lastError() = event->error_code;
        return 0;
    }
    static int shiftOf(unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    }

    void collect(Window parent, const std::string &className, int depth, std::set<Window> &found) {
        Window root = 0, parentOut = 0, *children = nullptr;
        unsigned count = 0;
        lastError() = 0;
        if (!XQueryTree(display_, parent, &root, &parentOut, &children, &count) || lastError())
            return;
        for (unsigned i = 0; i < count; ++i) {
            XClassHint hint{};
            if (XGetClassHint(display_, children[i], &hint)) {
                if (hint.res_class && className == hint.res_class)
                    found.insert(children[i]);
                if (hint.res_name)
                    XFree(hint.res_name);
                if (hint.res_class)
                    XFree(hint.res_class);
            } else if (depth < 2) {
                collect(children[i], className, depth + 1, found);
            }
        }
        if (children)
            XFree(children);
    }

    Display *display_ = nullptr;
};

/// The last `bytes` of a log, for failure messages.
inline std::string tail(const std::string &log, size_t bytes = 4000) {
    return log.size() <= bytes ? log : "..." + log.substr(log.size() - bytes);
}

/// The lines of `log` that report a problem: errors, warnings, sanitizer reports, aborts, leaks.
inline std::vector<std::string> problemLines(const std::string &log) {
    std::istringstream lines(log);
    std::string line;
    std::vector<std::string> problems;
    while (std::getline(lines, line)) {
        std::string lower = line;
        for (char &c : lower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        for (const char *word : {"error", "warning", "sanitizer", "abort", "couldn't", "leak"})
            if (lower.find(word) != std::string::npos) {
                problems.push_back(line);
                break;
            }
    }
    return problems;
}

/// The names, comma-separated.
inline std::string join(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

/// The names of the entries in the folder at `path`, but `except`.
inline std::vector<std::string> entries(const std::string &path, const std::set<std::string> &except = {}) {
    std::vector<std::string> names;
    if (DIR *directory = opendir(path.c_str())) {
        while (dirent *entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (name != "." && name != ".." && !except.count(name))
                names.push_back(name);
        }
        closedir(directory);
    }
    return names;
}

/// A private temporary folder (for the program's TMPDIR or its channels' sockets), removed with what is in it.
class TemporaryFolder {
public:
    /// `prefix` begins the folder's name.
    explicit TemporaryFolder(const std::string &prefix) {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    ~TemporaryFolder() {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }

    /// "" when the folder couldn't be made.
    const std::string &path() const { return path_; }
    /// The names of the entries in the folder, but `except`.
    std::vector<std::string> entries(const std::set<std::string> &except = {}) const {
        return ZelProgramDriver::entries(path_, except);
    }

private:
    std::string path_;
};

/// A connection to the X server of DISPLAY, tried again for a while: a busy server may turn a connection away for
/// a moment. Check open() on the result.
inline std::unique_ptr<XServer> openXServer() {
    std::unique_ptr<XServer> server;
    pollUntil(
        [&] {
            server = std::make_unique<XServer>();
            return server->open();
        },
        10000, 200);
    return server;
}

/// A fresh name for an ipc:// channel socket in the temporary folder.
inline std::string ipcAddress(const std::string &role) {
    static int counter = 0;
    const char *tmp = getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    return "ipc://" + folder + "/zel-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + role;
}

/// Runs a command line (for xdotool); its exit status, or -1.
inline int runCommand(const std::vector<std::string> &arguments) {
    std::vector<std::string> copy = arguments;
    std::vector<char *> argv;
    for (auto &a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace ZelProgramDriver
