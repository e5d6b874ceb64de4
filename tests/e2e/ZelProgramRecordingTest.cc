// Recording in the program when its temporary folder fills up: the bundle's executable under the X server of
// DISPLAY, its temporary folder (TMPDIR) on a file system of its own, a recording started with the File menu's key.
// Once the movie's first fragment is in the file the test fills the file system up. The first write that fails is
// logged once, the recording stops by itself, the movie written so far is saved where a stopped recording is saved
// (and decodes without an error: the fragment cut short is gone), and the program runs on until it is stopped.
// Mounting the file system needs root; where it can't be mounted the test is skipped.

// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include "tests/e2e/ZelProgramDriver.h"
#include "tests/support/ZelTestMovie.h"

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using namespace ZelProgramDriver;

/// Software rendering is slow, slower still under the sanitizers: every wait is generous and polls.
const int startTimeoutMs = 120000;
/// The movie's fragments are written every 10 s of recording.
const int fragmentTimeoutMs = 120000;
/// Room for a few fragments of the program's movie, whatever the frame rate.
const char *const diskOptions = "size=64m,mode=0700";

/// The path of the one file in the folder at `path`, or "".
std::string onlyFile(const std::string &path) {
    std::vector<std::string> names = entries(path);
    return names.size() == 1 ? path + "/" + names[0] : "";
}

/// Fills the file system that holds the folder at `path` up to its last byte; false when it couldn't.
bool fill(const std::string &path) {
    int fd = open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<char> block(1 << 20, 'x');
    ssize_t written;
    while ((written = write(fd, block.data(), block.size())) > 0) {
    }
    bool full = written < 0 && errno == ENOSPC;
    close(fd);
    return full;
}

/// The lines of `log` that contain `text`.
std::vector<std::string> linesWith(const std::string &log, const std::string &text) {
    std::istringstream lines(log);
    std::vector<std::string> found;
    std::string line;
    while (std::getline(lines, line))
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

class ZelProgramRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char *tmp = getenv("TMPDIR");
        savedTmpdir = tmp ? std::make_unique<std::string>(tmp) : nullptr;
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zel-recording-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no folder for the test";
        folder = pattern;
        disk = folder + "/disk";
        mkdir(disk.c_str(), 0700);
        if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, diskOptions) != 0)
            GTEST_SKIP() << "A small file system can't be mounted here (" << strerror(errno)
                         << "); the recorder's own test covers the failing write with a file size limit.";
        mounted = true;
        server = openXServer();
        ASSERT_TRUE(server->open()) << "no X server: DISPLAY must name one (tools/test.sh starts Xvfb)";
        // The movie being recorded goes to the program's temporary folder.
        setenv("TMPDIR", disk.c_str(), 1);
    }

    void TearDown() override {
        if (process && process->running()) {
            process->kill(SIGKILL);
            process->waitForExit(20000);
        }
        if (savedTmpdir)
            setenv("TMPDIR", savedTmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
        if (mounted)
            umount2(disk.c_str(), MNT_DETACH);
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
    }

    std::string folder, disk;
    bool mounted = false;
    std::unique_ptr<std::string> savedTmpdir;
    std::unique_ptr<XServer> server;
    std::unique_ptr<Process> process;
};

TEST_F(ZelProgramRecordingTest, AFullTemporaryFolderStopsTheRecordingAndTheMovieWrittenSoFarIsSaved) {
    const std::string saved = folder + "/saved.mov";
    const std::string controlAddress = "ipc://" + folder + "/control",
                      telemetryAddress = "ipc://" + folder + "/telemetry";
    std::set<Window> before = server->windowsOfClass(windowClass);
    process = std::make_unique<Process>();
    ASSERT_TRUE(process->start(program, {"--zel-control=" + controlAddress, "--zel-telemetry=" + telemetryAddress},
                               {"ZEL_SAVE_MOVIE_PATH=" + saved}, folder + "/program"))
        << process->error();
    Channels channels(controlAddress, telemetryAddress);
    Window window = server->waitForNewWindow(windowClass, before, *process, startTimeoutMs);
    ASSERT_NE(window, 0u) << "the program's window never appeared; its log:\n" << tail(process->err());
    ASSERT_TRUE(pollUntil(
        [&] {
            Picture picture = server->capture(window);
            return !picture.empty() && picture.spread() > 2.0;
        },
        startTimeoutMs, 100))
        << "the window never showed a picture";

    ASSERT_EQ(runCommand({"xdotool", "windowfocus", std::to_string(window)}), 0) << "xdotool couldn't focus";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(runCommand({"xdotool", "key", "ctrl+alt+e"}), 0) << "xdotool couldn't type";
    std::string recording;
    ASSERT_TRUE(pollUntil([&] { return !(recording = onlyFile(disk)).empty(); }, startTimeoutMs))
        << "no recording began; log:\n"
        << tail(process->err());
    ASSERT_TRUE(pollUntil([&] { return wholeFragments(recording) > 0; }, fragmentTimeoutMs))
        << "the movie's first fragment never came; log:\n"
        << tail(process->err());

    // The disk fills up; the recording stops and its movie moves out of the temporary folder to the chosen place.
    ASSERT_TRUE(fill(disk)) << "the file system couldn't be filled: " << strerror(errno);
    ASSERT_TRUE(
        pollUntil([&] { return !linesWith(process->err(), "Couldn't write a frame").empty(); }, fragmentTimeoutMs))
        << "no write failed; log:\n"
        << tail(process->err());
    EXPECT_TRUE(pollUntil(
        [&] { return entries(disk) == std::vector<std::string>{"filler"} && access(saved.c_str(), F_OK) == 0; }, 60000))
        << "the movie wasn't saved; log:\n"
        << tail(process->err());
    // The program draws on, no longer recording: nothing more is written or reported.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(process->running()) << "the program ended; log:\n" << tail(process->err());
    EXPECT_EQ(entries(disk), std::vector<std::string>{"filler"});

    std::string reply = channels.request("{\"request\":\"stop\"}");
    EXPECT_TRUE(Json(reply).boolean("ok")) << "stop -> " << (reply.empty() ? "(no reply)" : reply);
    EXPECT_TRUE(process->waitForExit(60000)) << "the program didn't end after it was stopped";
    EXPECT_EQ(process->exitStatus(), 0) << "signal " << process->signal();

    std::string log = process->err();
    std::vector<std::string> errors = linesWith(log, "Error");
    ASSERT_EQ(errors.size(), 1u) << "log:\n" << tail(log);
    EXPECT_NE(errors[0].find("Error: Couldn't write a frame: No space left on device; recording stopped."),
              std::string::npos)
        << errors[0];
    // Frames that came after the failure were dropped without a warning each.
    EXPECT_TRUE(linesWith(log.substr(log.find(errors[0])), "isn't keeping up").empty()) << "log:\n" << tail(log);

    std::map<std::string, std::string> movie = probeMovie(saved);
    ASSERT_FALSE(movie.empty()) << "ffprobe can't read the saved movie " << saved;
    EXPECT_EQ(movie["codec_name"], "h264");
    EXPECT_GT(std::atoi(movie["nb_read_frames"].c_str()), 0) << movie["nb_read_frames"];
    EXPECT_GE(wholeFragments(saved), 1);
    EXPECT_EQ(decodingErrors(saved), "");
}

} // namespace
