// The X11 layer when the X server goes away: with the shared display open on an Xvfb of the test's own, threads keep
// making requests on it while the server is killed. Nothing may enter the dead connection after the loss (Xlib would
// hand out a NULL request once its buffer fills, and the caller writes through it): the process must end from the
// loss, with status 1 and the loss logged once, after removing its files and running its cleanups; a thread that
// faults inside the connection meanwhile is held instead of killing the process. Each loss runs in a child process.
// GoogleTest first: Xlib's macros (None, Bool, True ...) would rewrite its headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/heap/ZelFailureEnd.h"
#include "platform/x11/ZelX11.h"
#include "tests/support/ZelTestChildProcess.h"
#include "tests/support/ZelTestFolder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

size_t occurrences(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

/// Requests that never wait for a reply fill Xlib's buffer fastest: the fault that a NULL request makes.
[[noreturn]] void changePropertiesForEver(Display *display, Window window) {
    long value = 0;
    for (;;) {
        XChangeProperty(display, window, XA_WM_NAME, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&value), 1);
        ++value;
    }
}

std::atomic<pid_t> faultingThread{0};

/// Whether the thread waits in pause(), where a held thread waits.
bool isHeld(pid_t thread) {
#ifdef SYS_pause
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return in >> number && number == SYS_pause;
#else
    (void)thread;
    return true;
#endif
}

/// The end's cleanup: waits until the thread that faulted inside the lost connection is held, then leaves a mark.
void markOnceTheFaultIsHeld(void *context) {
    while (!faultingThread.load() || !isHeld(faultingThread.load()))
        std::this_thread::yield();
    std::ofstream(*static_cast<std::string *>(context)) << "cleaned";
}

struct X11LostConnectionTest : ::testing::Test {
    void SetUp() override {
        // The child is forked from this process as it is, Xvfb and display included.
        GTEST_FLAG_SET(death_test_style, "fast");
        ASSERT_FALSE(folder.empty()) << "no folder for the test";
    }
    zeltest::TemporaryFolder temporary{"zel-x11-lost"};
    const std::string &folder = temporary.path();
};

TEST_F(X11LostConnectionTest, TheLossEndsTheProcessWithNoThreadInsideTheDeadConnection) {
    const std::string socketPath = folder + "/socket", markPath = folder + "/mark";
    std::ofstream(socketPath) << "x";
    auto loseTheServer = [&] {
        std::string displayName;
        pid_t xvfb = ZelTestChildProcess::spawnXvfb("640x480x24", &displayName);
        if (xvfb <= 0)
            _exit(3);
        setenv("DISPLAY", displayName.c_str(), 1);
        Display *display = ZelX11_getDisplay();
        if (!display)
            _exit(4);
        Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 48, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        ZelFailureEnd_addFile(socketPath.c_str());
        static std::string mark;
        mark = markPath;
        ZelFailureEnd_addCleanup(markOnceTheFaultIsHeld, &mark);

        for (int i = 0; i < 3; ++i)
            std::thread(changePropertiesForEver, display, window).detach();
        // A drawing thread: through the gate before each call that reaches the server.
        std::thread([] {
            for (;;) {
                ZelX11_holdIfConnectionLost();
                ZelX11_flush();
            }
        }).detach();
        // A call that was inside the connection when it went, and faults there.
        std::thread([] {
            while (!ZelFailureEnd_hasBegun())
                std::this_thread::yield();
            faultingThread = static_cast<pid_t>(syscall(SYS_gettid));
            raise(SIGSEGV);
        }).detach();

        kill(xvfb, SIGKILL);
        waitpid(xvfb, nullptr, 0);
        changePropertiesForEver(display, window);
    };
    EXPECT_EXIT(loseTheServer(), ::testing::ExitedWithCode(1), ::testing::Truly([](const std::string &errors) {
                    return occurrences(errors, "Error: Lost the connection to the X server; the program ends.") == 1 &&
                           occurrences(errors, "Error:") == 1;
                }));
    struct stat info;
    EXPECT_NE(lstat(socketPath.c_str(), &info), 0) << "the file registered for the end is still there";
    EXPECT_EQ(ZelTestChildProcess::readFile(markPath), "cleaned") << "the end's cleanup didn't run to its end";
}

TEST_F(X11LostConnectionTest, AFaultWithTheConnectionAliveStillEndsTheProcessAsAFault) {
    auto fault = [] {
        std::string displayName;
        pid_t xvfb = ZelTestChildProcess::spawnXvfb("640x480x24", &displayName);
        if (xvfb <= 0)
            _exit(3);
        setenv("DISPLAY", displayName.c_str(), 1);
        if (!ZelX11_getDisplay())
            _exit(4);
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        raise(SIGSEGV);
    };
    EXPECT_EXIT(fault(), ::testing::KilledBySignal(SIGSEGV), "");
}

} // namespace
