// The window recorder and the File menu's recording command: a few seconds recorded through the menu keys make a
// QuickTime movie with one H.264 track (checked with ffprobe); a cancelled save keeps the movie in the temporary
// folder; a panel that can't be shown saves it in the Videos or home folder under a name that replaces nothing;
// stopping while frames are being captured never frees what the drawing thread uses; frame times; bad input; a
// write that fails (a full disk, a file size limit) stops the recording and keeps the movie written so far, cut
// back to what decodes without an error; the movie completed for an ending program while read-back is stuck.
// The program runs on a private X server (see ZelWindowTestServer.h).
#include "tests/library/fullscreen/ZelWindowTestServer.h"
#include "tests/support/ZelTestMovie.h"

#include "library/ZelGraphicsLayer.h"
#include "library/ZelGraphicsView.h"
#include "library/ZelGraphicsWindowSavePanel.h"
#include "library/ZelWindowRecorder.h"
#include "platform/app/ZelMenu.h"
#include "type/ZelWindowDescription.h"
#include "type/list/ZelList_ZelWindowProperty.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace zeltest;

const PrivateXServer *privateServer = installPrivateXServer(false);

bool exists(const std::string &path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && s.st_size > 0;
}

std::string recordItemTitle() {
    ZelMenuItem file = ZelMenu_getItem(ZelApp_getMainMenu(), 0);
    ZelMenuItem item = ZelMenu_getItem(ZelMenuItem_getSubmenu(file), 0);
    return item ? ZelMenuItem_getTitle(item) : "(no item)";
}

std::string testFolder() {
    std::string folder = "/tmp/zel-recorder-test-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    return folder;
}

std::string contents(const std::string &path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

/// Sets (or, with NULL, unsets) an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const char *value) : name_(name) {
        const char *old = getenv(name);
        had_ = old != nullptr;
        old_ = old ? old : "";
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

/// A home folder and an XDG configuration folder of the test's own, whose user-dirs.dirs names `videosLine`
/// (none when empty).
struct TestHome {
    std::string folder, home, config;
    ScopedEnvironment homeVariable, configVariable;
    TestHome(const std::string &under, const std::string &videosLine)
        : folder(under), home(under + "/home"), config(under + "/config"), homeVariable("HOME", home.c_str()),
          configVariable("XDG_CONFIG_HOME", config.c_str()) {
        mkdir(folder.c_str(), 0700);
        mkdir(home.c_str(), 0700);
        mkdir(config.c_str(), 0700);
        if (!videosLine.empty())
            std::ofstream(config + "/user-dirs.dirs") << "# written by the test\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                                      << videosLine << "\n";
    }
    ~TestHome() { std::system(("rm -rf '" + folder + "'").c_str()); }
};

/// The size of the small file system that fills up.
constexpr off_t diskSize = 3 << 20;

/// Size of the file at `path`, or -1.
off_t fileSize(const std::string &path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? s.st_size : -1;
}

class RecorderTest : public GraphicsWindowTest {
protected:
    static void TearDownTestSuite() { std::system(("rm -rf '" + testFolder() + "'").c_str()); }

    void TearDown() override {
        unsetenv("ZEL_SAVE_MOVIE_PATH");
        GraphicsWindowTest::TearDown();
    }

    /// Serves the main thread for `seconds` while the window draws as fast as it is asked to, its colour changing.
    void animate(ZelGraphicsWindow *window, Scene &scene, double seconds) {
        int step = 0;
        pumpUntil(
            [&] {
                scene.red = static_cast<float>(step++ % 60) / 60.0f;
                window->layer()->setNeedsDisplay();
                return false;
            },
            seconds);
    }

    /// Appends frames of noise to the recorder, one second apart (a 10 s fragment, 250 to 350 KB at 320 × 240, is
    /// written every ten frames), on its queue as read-back does: `count` of them, or fewer when writing fails. The
    /// first frame, captured from the window by the draw thread, is appended before them: its read-back doesn't
    /// wait for the encoder as these frames do.
    static void appendNoise(ZelGraphicsWindow *w, ZelWindowRecorder *recorder, int count) {
        ZelDispatch_sync(w->layer()->drawQueue, [] {});
        ZelDispatch_sync(recorder->queue, [] {});
        static std::mt19937 random(7);
        std::vector<unsigned char> noise(320 * 240 * 4);
        for (int frame = 0; frame < count && recorder->writerStatus() == 1; ++frame) {
            for (unsigned char &byte : noise)
                byte = static_cast<unsigned char>(random());
            ZelDispatch_sync(recorder->queue, [&] {
                while (recorder->writerStatus() == 1 && !recorder->isReadyForMoreMediaData())
                    std::this_thread::yield();
                recorder->startTime -= 1;
                recorder->appendBuffer(noise.data(), 320, 240);
            });
        }
    }

    /// Records through the window's recording command (the window 320 × 240 and the main one), with the temporary
    /// movie in `temporaryFolder`, frames of noise until a write fails with `reason`, within 400 frames;
    /// `limitStarts` and `limitEnds` (may be empty) put the limit in force while frames are written. The failure is
    /// logged once, the recording stops by itself and the movie written so far is saved where the panel says, cut
    /// back to its whole fragments: it decodes without an error. With `playable` false not even the first fragment
    /// was whole, and the log says the movie holds nothing playable.
    void recordUntilAWriteFails(ZelGraphicsWindow *w, const std::string &temporaryFolder, int reason, bool playable,
                                const std::function<void()> &limitStarts, const std::function<void()> &limitEnds) {
        std::string saved = testFolder() + "/written-so-far.mov";
        remove(saved.c_str());
        ScopedEnvironment savePath("ZEL_SAVE_MOVIE_PATH", saved.c_str());
        ScopedEnvironment temporary("TMPDIR", temporaryFolder.c_str());
        LogCapture log;
        w->toggleRecording();
        ZelWindowRecorder *recorder = w->recorder;
        ASSERT_NE(recorder, nullptr);
        ZelRetain(recorder);
        std::string movie = w->temporaryMovieURL;
        ASSERT_EQ(movie.rfind(temporaryFolder + "/", 0), 0u) << movie;

        if (limitStarts)
            limitStarts();
        appendNoise(w, recorder, 400);
        // Every frame is written or has failed once the recorder is no longer ready for another.
        EXPECT_TRUE(pumpUntil([&] { return recorder->writerStatus() != 1 || recorder->isReadyForMoreMediaData(); }));
        if (limitEnds)
            limitEnds();
        EXPECT_EQ(recorder->writerStatus(), 3);
        // Frames after the failure are dropped without a word.
        std::vector<unsigned char> frame(320 * 240 * 4);
        ZelDispatch_sync(recorder->queue, [&] { recorder->appendBuffer(frame.data(), 320, 240); });

        // The recording stops by itself, and the movie goes where the panel says.
        EXPECT_TRUE(pumpUntil([&] { return w->recorder == nullptr; }));
        EXPECT_EQ(recordItemTitle(), "Start Recording");
        EXPECT_TRUE(pumpUntil([&] { return exists(saved) && !exists(movie); }));
        ZelRelease(recorder);
        log.stop();

        std::vector<std::string> errors;
        for (const std::string &line : log.lines())
            if (line.find("Error") != std::string::npos)
                errors.push_back(line);
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
        EXPECT_NE(errors[0].find(std::string("Couldn't write a frame: ") + strerror(reason) + "; recording stopped."),
                  std::string::npos)
            << errors[0];
        EXPECT_EQ(log.count("isn't keeping up"), 0u);
        EXPECT_EQ(log.count("holds nothing playable"), playable ? 0u : 1u);
        if (playable) {
            std::map<std::string, std::string> written = probeMovie(saved);
            EXPECT_EQ(written["codec_name"], "h264");
            EXPECT_EQ(written["width"], "320");
            EXPECT_GE(std::atoi(written["nb_read_frames"].c_str()), 10) << written["nb_read_frames"];
            EXPECT_EQ(decodingErrors(saved), "");
        }
        remove(saved.c_str());
    }

    /// A window of 320 × 240 that has drawn and is the main one, for the recording command; NULL when it can't be
    /// made.
    ZelGraphicsWindow *makeWindowToRecord(Scene &scene) {
        ZelGraphicsWindow *w = makeWindow(scene);
        if (!w)
            return nullptr;
        w->setContentSize({320, 240});
        animate(w, scene, 0.3);
        makeMainWithoutFocus(w);
        return w;
    }
};

TEST_F(RecorderTest, AFileSizeLimitStopsTheRecordingAndKeepsTheMovieWrittenSoFar) {
    // Writes beyond the process's file size limit fail with EFBIG (once the signal that would end the process is
    // ignored): the same failing write as a full disk, on any machine. The limits cut the file inside a fragment.
    const struct {
        rlim_t limit;
        bool playable;
    } cases[] = {{1 << 20, true}, {3 << 20, true}, {128 << 10, false}};
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < cases[1].limit)
        GTEST_SKIP() << "The file size limit is below " << cases[1].limit << " bytes already.";
    sighandler_t signalBefore = signal(SIGXFSZ, SIG_IGN);
    Scene scene;
    ZelGraphicsWindow *w = makeWindowToRecord(scene);
    ASSERT_NE(w, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE("a file size limit of " + std::to_string(c.limit) + " bytes");
        recordUntilAWriteFails(
            w, testFolder(), EFBIG, c.playable,
            [&] {
                struct rlimit limited = before;
                limited.rlim_cur = c.limit;
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
            },
            [&] { ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0); });
        setrlimit(RLIMIT_FSIZE, &before);
    }
    signal(SIGXFSZ, signalBefore);
    w->resignMainWindow();
    closeWindow(w);
}

TEST_F(RecorderTest, AFullDiskStopsTheRecordingAndKeepsTheMovieWrittenSoFar) {
    std::string disk = testFolder() + "/full-disk";
    mkdir(disk.c_str(), 0700);
    std::string options = "size=" + std::to_string(diskSize) + ",mode=0700";
    if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        GTEST_SKIP() << "A small file system can't be mounted here (" << strerror(errno)
                     << "); the file size limit test covers the failing write.";
    // The disk holds this much already: it fills up inside a fragment, or before the first one is whole.
    const struct {
        off_t filled;
        bool playable;
    } cases[] = {{0, true}, {1200 << 10, true}, {diskSize - (128 << 10), false}};
    Scene scene;
    ZelGraphicsWindow *w = makeWindowToRecord(scene);
    ASSERT_NE(w, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE("a disk with " + std::to_string(c.filled) + " bytes taken");
        std::string filler = disk + "/filler";
        std::ofstream(filler) << std::string(static_cast<size_t>(c.filled), 'x');
        ASSERT_EQ(fileSize(filler), c.filled);
        recordUntilAWriteFails(w, disk, ENOSPC, c.playable, nullptr, nullptr);
        remove(filler.c_str());
    }
    w->resignMainWindow();
    closeWindow(w);
    umount2(disk.c_str(), MNT_DETACH);
    rmdir(disk.c_str());
}

TEST_F(RecorderTest, TheMenuKeysRecordAQuickTimeMovieWithOneH264Track) {
    LogCapture log;
    Scene scene;
    scene.blue = 1;
    ZelGraphicsWindow *w = makeWindow(scene);
    ASSERT_NE(w, nullptr);
    // An odd width: the movie rounds it down to an even number, as H.264 needs.
    w->setContentSize({641, 481});
    animate(w, scene, 0.5);
    makeMainWithoutFocus(w);
    EXPECT_EQ(recordItemTitle(), "Start Recording");

    std::string saved = testFolder() + "/saved.mov";
    remove(saved.c_str());
    setenv("ZEL_SAVE_MOVIE_PATH", saved.c_str(), 1);

    typeKeys(w, "ctrl+alt+e");
    ASSERT_NE(w->recorder, nullptr);
    EXPECT_EQ(recordItemTitle(), "Stop Recording…");
    std::string temporary = w->temporaryMovieURL;
    EXPECT_EQ(temporary.rfind("/tmp/", 0), 0u) << temporary;
    EXPECT_EQ(temporary.find('.', 5), std::string::npos) << "no extension: " << temporary;
    EXPECT_EQ(w->recorder->originalWidth, 640);
    EXPECT_EQ(w->recorder->originalHeight, 480);

    animate(w, scene, 1.5);
    // A resize while recording keeps the movie's size; the frames are fitted into it.
    w->setContentSize({400, 300});
    animate(w, scene, 1.5);

    typeKeys(w, "ctrl+alt+e");
    EXPECT_EQ(w->recorder, nullptr);
    EXPECT_EQ(recordItemTitle(), "Start Recording");
    ASSERT_TRUE(pumpUntil([&] { return exists(saved) && !exists(temporary); }, 20)) << saved;

    std::map<std::string, std::string> movie = probeMovie(saved);
    EXPECT_NE(movie["format_name"].find("mov"), std::string::npos) << movie["format_name"];
    EXPECT_EQ(movie["nb_streams"], "1");
    EXPECT_EQ(movie["codec_type"], "video");
    EXPECT_EQ(movie["codec_name"], "h264");
    EXPECT_EQ(movie["width"], "640");
    EXPECT_EQ(movie["height"], "480");
    EXPECT_GT(std::atoi(movie["nb_read_frames"].c_str()), 10) << movie["nb_read_frames"];
    EXPECT_FALSE(log.contains("Error"));

    remove(saved.c_str());
    w->resignMainWindow();
    closeWindow(w);
}

TEST_F(RecorderTest, ACancelledSaveKeepsTheMovieInTheTemporaryFolder) {
    Scene scene;
    ZelGraphicsWindow *w = makeWindow(scene);
    ASSERT_NE(w, nullptr);
    animate(w, scene, 0.3);
    makeMainWithoutFocus(w);
    setenv("ZEL_SAVE_MOVIE_PATH", "", 1); // the panel is cancelled
    LogCapture log;
    w->toggleRecording();
    ASSERT_NE(w->recorder, nullptr);
    ZelWindowRecorder *recorder = w->recorder;
    std::string temporary = w->temporaryMovieURL;
    animate(w, scene, 0.5);
    w->toggleRecording();
    EXPECT_TRUE(w->temporaryMovieURL.empty());
    // Once the recorder has finished the movie and the panel was answered, the movie is still there, whole.
    EXPECT_TRUE(pumpUntil([&] {
        ZelDispatch_sync(w->layer()->drawQueue, [] {});
        return !ZelHeap_isLive(recorder);
    }));
    pumpFor(0.2);
    ASSERT_EQ(access(temporary.c_str(), F_OK), 0) << temporary;
    std::map<std::string, std::string> movie = probeMovie(temporary);
    EXPECT_EQ(movie["codec_name"], "h264");
    EXPECT_GT(std::atoi(movie["nb_read_frames"].c_str()), 0) << temporary;
    EXPECT_FALSE(log.contains("Error"));
    remove(temporary.c_str());
    w->resignMainWindow();
    closeWindow(w);
}

TEST_F(RecorderTest, ARecorderThatCannotBeMadeLeavesTheWindowNotRecording) {
    LogCapture log;
    Scene scene;
    ZelGraphicsWindow *w = makeWindow(scene);
    ASSERT_NE(w, nullptr);
    makeMainWithoutFocus(w);
    const char *previous = getenv("TMPDIR");
    std::string kept = previous ? previous : "";
    setenv("TMPDIR", "/nonexistent-temporary-folder", 1);
    w->toggleRecording();
    if (previous)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(w->recorder, nullptr);
    EXPECT_EQ(recordItemTitle(), "Start Recording");
    EXPECT_TRUE(log.contains("Error starting writing: "));
    w->resignMainWindow();
    closeWindow(w);
}

TEST_F(RecorderTest, AFailedMoveKeepsTheMovieAndAFailedReplacementAsksAgain) {
    LogCapture log;
    std::string folder = testFolder();
    std::string movie = folder + "/movie", error;
    const struct {
        const char *name;
        std::string target;
        bool makeTargetFolder;
        ZelMovieMoveResult expected;
    } cases[] = {
        {"new file", folder + "/a.mov", false, ZelMovieMoveResult::Moved},
        {"existing file is replaced", folder + "/a.mov", false, ZelMovieMoveResult::Moved},
        {"missing folder", folder + "/missing/b.mov", false, ZelMovieMoveResult::Failed},
        {"a folder is in the way", folder + "/c.mov", true, ZelMovieMoveResult::FailedReplacing},
    };
    for (const auto &c : cases) {
        std::ofstream(movie) << c.name;
        if (c.makeTargetFolder) {
            mkdir(c.target.c_str(), 0700);
            std::ofstream(c.target + "/keep") << "x";
        }
        EXPECT_EQ(ZelSavePanel_moveMovie(movie, c.target, &error), c.expected) << c.name;
        bool moved = c.expected == ZelMovieMoveResult::Moved;
        EXPECT_EQ(exists(movie), !moved) << c.name;
        if (moved) {
            std::ifstream in(c.target);
            std::string text;
            std::getline(in, text);
            EXPECT_EQ(text, c.name);
        } else {
            EXPECT_NE(error.find(c.target), std::string::npos) << error;
        }
    }

    // Through the panel: a failed replacement shows the error and asks again; the answer of the environment is
    // given once, so the second panel is unavailable and the movie goes to the home folder.
    {
        TestHome home(folder + "/user", "");
        setenv("ZEL_SAVE_MOVIE_PATH", (folder + "/c.mov").c_str(), 1);
        ZelSavePanel_saveMovie(movie, "x.mov");
        EXPECT_TRUE(pumpUntil([&] { return log.contains("saved it as " + home.home + "/x.mov"); }, 10));
        EXPECT_TRUE(log.contains("Error: Couldn't save the movie to " + folder + "/c.mov"));
        EXPECT_FALSE(exists(movie));
        EXPECT_EQ(contents(home.home + "/x.mov"), "a folder is in the way");
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST_F(RecorderTest, WithoutAPanelTheMovieGoesToTheVideosFolderUnderANewName) {
    std::string folder = testFolder() + "/videos";
    const struct {
        const char *name;
        std::string videosLine; // in user-dirs.dirs
        const char *makeFolder; // under the test's home
        const char *proposed;
        const char *expected; // under the test's home
    } cases[] = {
        {"the XDG Videos folder", "XDG_VIDEOS_DIR=\"$HOME/Filme\"", "/Filme", "Zel.mov", "/Filme/Zel.mov"},
        {"an absolute Videos folder", "XDG_VIDEOS_DIR=\"" + folder + "/home/V\"", "/V", "Zel.mov", "/V/Zel.mov"},
        {"a Videos folder that isn't there", "XDG_VIDEOS_DIR=\"$HOME/Filme\"", nullptr, "Zel.mov", "/Zel.mov"},
        {"no user-dirs.dirs", "", nullptr, "Zel.mov", "/Zel.mov"},
        {"the extension is added", "", nullptr, "Zel", "/Zel.mov"},
        {"a name without a name", "", nullptr, ".mov", "/Movie.mov"},
        {"no folder in the name", "", nullptr, "a/b.mov", "/a-b.mov"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home(folder, c.videosLine);
        if (c.makeFolder)
            mkdir((home.home + c.makeFolder).c_str(), 0700);
        std::string movie = testFolder() + "/movie", error;
        std::ofstream(movie) << c.name;
        EXPECT_EQ(ZelSavePanel_saveInVideosFolder(movie, c.proposed, &error), home.home + c.expected) << error;
        EXPECT_EQ(contents(home.home + c.expected), c.name);
        EXPECT_FALSE(exists(movie));
    }

    // Names already taken are never replaced; another file system gets a copy.
    TestHome home(folder, "");
    std::ofstream(home.home + "/Zel.mov") << "first";
    std::ofstream(home.home + "/Zel 2.mov") << "second";
    struct {
        std::string movie;
        const char *expected;
    } takenCases[] = {{testFolder() + "/movie", "/Zel 3.mov"}, {"/dev/shm/zel-recorder-test-movie", "/Zel 4.mov"}};
    for (const auto &c : takenCases) {
        SCOPED_TRACE(c.movie);
        std::ofstream(c.movie) << c.movie;
        std::string error;
        EXPECT_EQ(ZelSavePanel_saveInVideosFolder(c.movie, "Zel.mov", &error), home.home + c.expected) << error;
        EXPECT_EQ(contents(home.home + c.expected), c.movie);
        EXPECT_FALSE(exists(c.movie));
        unlink(c.movie.c_str());
    }
    EXPECT_EQ(contents(home.home + "/Zel.mov"), "first");
    EXPECT_EQ(contents(home.home + "/Zel 2.mov"), "second");
}

TEST_F(RecorderTest, APanelThatCannotBeShownNeverLosesTheMovie) {
    // zenity missing from the path, and zenity without a display (which it tells apart from a cancel by its words
    // only), where zenity is installed.
    std::string folder = testFolder() + "/nopanel", emptyPath = testFolder() + "/no-programs";
    mkdir(emptyPath.c_str(), 0700);
    bool haveZenity = std::system("command -v zenity > /dev/null") == 0;
    const std::string path = getenv("PATH") ? getenv("PATH") : "", display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    const struct {
        const char *name;
        const char *path;
        const char *display;
        bool run;
    } cases[] = {
        {"no zenity", emptyPath.c_str(), display.c_str(), true},
        {"no display", path.c_str(), nullptr, haveZenity},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.run)
            continue;
        LogCapture log;
        TestHome home(folder, "");
        ScopedEnvironment pathVariable("PATH", c.path);
        ScopedEnvironment displayVariable("DISPLAY", c.display);
        std::string movie = testFolder() + "/movie";
        std::ofstream(movie) << c.name;
        ZelSavePanel_saveMovie(movie, "Zel.mov");
        std::string saved = "Warning: Couldn't ask where to save the movie; saved it as " + home.home + "/Zel.mov";
        EXPECT_TRUE(pumpUntil([&] { return log.contains(saved); }, 20));
        EXPECT_TRUE(log.contains("Warning: The save panel (zenity) couldn't be"));
        EXPECT_EQ(contents(home.home + "/Zel.mov"), c.name);
        EXPECT_FALSE(exists(movie));
    }
}

TEST_F(RecorderTest, StoppingWhileFramesAreCapturedNeverFreesWhatTheDrawThreadUses) {
    Scene scene;
    ZelGraphicsWindow *w = makeWindow(scene);
    ASSERT_NE(w, nullptr);
    w->setContentSize({320, 240});
    setenv("ZEL_SAVE_MOVIE_PATH", "", 1);
    // Frames are requested without pause from another thread while recordings start and stop on the main thread.
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        while (!stop.load()) {
            w->layer()->setNeedsDisplay();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<ZelWindowRecorder *> recorders;
    std::vector<std::string> movies;
    for (int i = 0; i < 8; ++i) {
        w->toggleRecording();
        ASSERT_NE(w->recorder, nullptr);
        recorders.push_back(w->recorder);
        movies.push_back(w->temporaryMovieURL);
        pumpFor(0.05 * (i % 3));
        w->toggleRecording();
        EXPECT_EQ(w->recorder, nullptr);
    }
    stop = true;
    drawer.join();
    // Once the drawing thread has let go of them, every recorder is gone; the cancelled movies stay behind.
    EXPECT_TRUE(pumpUntil([&] {
        ZelDispatch_sync(w->layer()->drawQueue, [] {});
        for (ZelWindowRecorder *recorder : recorders)
            if (ZelHeap_isLive(recorder))
                return false;
        return true;
    }));
    for (const std::string &movie : movies)
        remove(movie.c_str());
    closeWindow(w);
}

TEST_F(RecorderTest, FrameTimesIncreaseAndBadInputIsReported) {
    LogCapture log;
    Scene scene;
    ZelGraphicsWindow *w = makeWindow(scene);
    ASSERT_NE(w, nullptr);
    w->setContentSize({64, 48});

    // A folder that does not exist: the writer cannot start.
    ZelWindowRecorder *refused = ZelWindowRecorder::initWithWindow(w, "/nonexistent-folder/movie");
    EXPECT_EQ(refused, nullptr);
    EXPECT_TRUE(log.contains("Error starting writing: ") || log.contains("Error adding AVAssetWriterInput: "));

    std::string path = testFolder() + "/timing";
    ZelWindowRecorder *recorder = ZelWindowRecorder::initWithWindow(w, path.c_str());
    ASSERT_NE(recorder, nullptr);
    // The capture of the first frame, queued on the draw thread, holds the only reference to the recorder until its
    // maker's caller retains it, and on a busy machine that capture, read-back included, may be over first: the
    // recorder must still be there then. (The queue is held here so that waiting for it is safe either way.)
    ZelDispatchQueue queue = recorder->queue;
    ZelDispatchQueue_retain(queue);
    ZelDispatch_sync(w->layer()->drawQueue, [] {});
    ZelDispatch_sync(queue, [] {});
    ZelDispatchQueue_release(queue);
    ASSERT_TRUE(ZelHeap_isLive(recorder));
    ZelRetain(recorder);
    EXPECT_EQ(recorder->writerStatus(), 1);

    recorder->saveImage(nullptr);
    EXPECT_TRUE(log.contains("Error: NULL IOSurface. Skipping frame."));

    // Frames appended within one sixtieth of a second would share a time: they go one sixtieth apart instead. The
    // first frame, appended above when the window had a picture, is at 0.
    int appendedBefore = recorder->frameCount.load();
    std::vector<unsigned char> pixels(64 * 48 * 4, 128);
    std::vector<int64_t> times;
    ZelDispatch_sync(recorder->queue, [&] {
        for (int i = 0; i < 4; ++i) {
            while (!recorder->isReadyForMoreMediaData())
                std::this_thread::yield();
            recorder->appendBuffer(pixels.data(), 64, 48);
            times.push_back(recorder->priorFrameTime.load());
        }
    });
    ASSERT_EQ(times.size(), 4u);
    if (appendedBefore == 0) {
        EXPECT_EQ(times[0], 0);
    }
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GT(times[i], times[i - 1]) << i;
    EXPECT_FALSE(log.contains("isn't keeping up"));

    recorder->finish();
    EXPECT_EQ(recorder->writerStatus(), 2);
    // Frames after finish are not recorded.
    int frames = recorder->frameCount.load();
    ZelDispatch_sync(w->layer()->drawQueue, [&] {
        if (w->layer()->ioSurface)
            recorder->saveImage(w->layer()->ioSurface);
    });
    EXPECT_EQ(recorder->frameCount.load(), frames);
    ZelRelease(recorder);
    EXPECT_TRUE(pumpUntil([&] { return !ZelHeap_isLive(recorder); }));
    std::map<std::string, std::string> movie = probeMovie(path);
    EXPECT_EQ(movie["codec_name"], "h264");
    EXPECT_EQ(movie["width"], "64");
    EXPECT_GE(std::atoi(movie["nb_read_frames"].c_str()), 3);
    remove(path.c_str());
    closeWindow(w);
}

TEST_F(RecorderTest, AnEndingProgramCompletesTheMovieWithoutWaitingForReadBackOrTheMainThread) {
    // A recording whose writer still writes, and one whose writes failed (a file size limit; signal ignored as
    // above) before the program ends. Read-back is held up for good, as in GL on a lost display, and the main
    // thread isn't served meanwhile.
    const struct {
        const char *name;
        rlim_t limit; // 0: none
        int frames;   // appended
        int status;   // the writer's, once the movie is complete
    } cases[] = {{"still writing", 0, 15, 2}, {"writing failed", 1 << 20, 400, 3}};
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    sighandler_t signalBefore = signal(SIGXFSZ, SIG_IGN);
    Scene scene;
    ZelGraphicsWindow *w = makeWindowToRecord(scene);
    ASSERT_NE(w, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.limit && before.rlim_max != RLIM_INFINITY && before.rlim_max < c.limit)
            continue;
        LogCapture log;
        std::string path = testFolder() + "/ending";
        ZelWindowRecorder *recorder = ZelWindowRecorder::initWithWindow(w, path.c_str());
        ASSERT_NE(recorder, nullptr);
        ZelRetain(recorder);
        if (c.limit) {
            struct rlimit limited = before;
            limited.rlim_cur = c.limit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        appendNoise(w, recorder, c.frames);
        setrlimit(RLIMIT_FSIZE, &before);

        ZelDispatchSemaphore blocked = ZelDispatchSemaphore_create(0), unblock = ZelDispatchSemaphore_create(0),
                             completed = ZelDispatchSemaphore_create(0);
        ZelDispatch_async(recorder->queue, [blocked, unblock] {
            ZelDispatchSemaphore_signal(blocked);
            ZelDispatchSemaphore_wait(unblock, ZEL_DISPATCH_FOREVER);
        });
        ASSERT_TRUE(ZelDispatchSemaphore_wait(blocked, 20));
        // A frame waiting behind the stuck read-back is dropped once it gets its turn.
        std::vector<unsigned char> frame(320 * 240 * 4);
        ZelDispatch_async(recorder->queue, [recorder, &frame] { recorder->appendBuffer(frame.data(), 320, 240); });
        std::thread ender([&] {
            recorder->completeAfterFailure();
            ZelDispatchSemaphore_signal(completed);
        });
        bool returned = ZelDispatchSemaphore_wait(completed, 30);
        EXPECT_TRUE(returned) << "completeAfterFailure waited for the recorder's queue or the main thread";
        if (returned) {
            EXPECT_EQ(recorder->writerStatus(), c.status);
            EXPECT_EQ(decodingErrors(path), "");
            std::map<std::string, std::string> movie = probeMovie(path);
            EXPECT_EQ(movie["codec_name"], "h264");
            // Still writing, every frame is there, the ones of the last fragment too.
            int frames = std::atoi(movie["nb_read_frames"].c_str());
            if (c.status == 2)
                EXPECT_GE(frames, c.frames);
            else
                EXPECT_GE(frames, 10);
        }
        off_t complete = fileSize(path);
        ZelDispatchSemaphore_signal(unblock);
        ender.join();

        // What follows leaves the file as it is, and says nothing more.
        ZelDispatch_sync(recorder->queue, [] {});
        recorder->finish();
        recorder->completeAfterFailure();
        EXPECT_EQ(recorder->writerStatus(), c.status);
        EXPECT_EQ(fileSize(path), complete);
        ZelRelease(recorder);
        EXPECT_TRUE(pumpUntil([&] { return !ZelHeap_isLive(recorder); }));
        log.stop();
        EXPECT_EQ(log.count("Error"), c.status == 3 ? 1u : 0u);
        EXPECT_EQ(log.count("Couldn't write a frame: "), c.status == 3 ? 1u : 0u);
        ZelDispatchSemaphore_release(blocked);
        ZelDispatchSemaphore_release(unblock);
        ZelDispatchSemaphore_release(completed);
        remove(path.c_str());
    }
    signal(SIGXFSZ, signalBefore);
    w->resignMainWindow();
    closeWindow(w);
}

} // namespace
