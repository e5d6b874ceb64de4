// The end of the process after a failure: it removes the files registered for it (only while they are still the
// same files), runs the cleanups in the order they were registered (not the removed ones), logs the failure once and
// exits with status 1; cleanups that don't return don't keep the process alive. Each end runs in a child process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/heap/ZelFailureEnd.h"
#include "tests/support/ZelTestFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct FailureEndTest : ::testing::Test {
    void SetUp() override {
        // The child is forked from this process as it is: the registrations are made there, not re-made in a new one.
        GTEST_FLAG_SET(death_test_style, "fast");
        ASSERT_FALSE(folder.empty()) << "no folder for the test";
    }

    std::string path(const char *name) const { return folder + "/" + name; }
    static void touch(const std::string &path) { std::ofstream(path) << "x"; }
    static bool exists(const std::string &path) {
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    }
    static std::string read(const std::string &path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    zeltest::TemporaryFolder temporary{"zel-failure-end"};
    const std::string &folder = temporary.path();
};

struct Note {
    std::string path;
    char mark;
};

void appendMark(void *context) {
    auto *note = static_cast<Note *>(context);
    std::ofstream(note->path, std::ios::app) << note->mark;
}

size_t occurrences(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(FailureEndTest, RemovesItsFilesRunsItsCleanupsInOrderAndExitsWithStatusOne) {
    for (const char *name : {"socket", "forgotten", "replaced"})
        touch(path(name));
    const std::string marks = path("marks");
    auto fail = [&] {
        ZelFailureEnd_prepare();
        ZelFailureEnd_addFile(path("socket").c_str());
        ZelFailureEnd_removeFile(ZelFailureEnd_addFile(path("forgotten").c_str()));
        ZelFailureEnd_addFile(path("replaced").c_str());
        // Someone else's file at the path now: not ours to remove.
        touch(path("new"));
        rename(path("new").c_str(), path("replaced").c_str());
        static Note first{marks, '1'}, removed{marks, 'x'}, second{marks, '2'};
        ZelFailureEnd_addCleanup(appendMark, &first);
        ZelFailureEnd_removeCleanup(ZelFailureEnd_addCleanup(appendMark, &removed));
        ZelFailureEnd_addCleanup(appendMark, &second);
        // Two threads fail at once; the second adds nothing.
        std::thread([] { ZelFailureEnd_begin("Error: The thing failed."); }).join();
        ZelFailureEnd_begin("Error: The other thing failed.");
        EXPECT_FALSE(ZelFailureEnd_removeCleanup(1)) << "a cleanup removed once the end had begun";
        ZelFailureEnd_holdThread();
    };
    EXPECT_EXIT(fail(), ::testing::ExitedWithCode(1), ::testing::Truly([](const std::string &errors) {
                    return occurrences(errors, "Error: The thing failed.") == 1 &&
                           occurrences(errors, "The other thing") == 0;
                }));
    EXPECT_FALSE(exists(path("socket")));
    EXPECT_TRUE(exists(path("forgotten")));
    EXPECT_TRUE(exists(path("replaced")));
    EXPECT_EQ(read(marks), "12");
}

TEST_F(FailureEndTest, ACleanupThatNeverReturnsDoesntKeepTheProcess) {
    touch(path("socket"));
    auto fail = [&] {
        ZelFailureEnd_addFile(path("socket").c_str());
        ZelFailureEnd_addCleanup([](void *) { ZelFailureEnd_holdThread(); }, nullptr);
        // Unprepared: the first failure makes the ending thread itself.
        ZelFailureEnd_begin("Error: The thing failed.");
        ZelFailureEnd_holdThread();
    };
    EXPECT_EXIT(fail(), ::testing::ExitedWithCode(1), "wasn't completed within 10 seconds");
    EXPECT_FALSE(exists(path("socket")));
}

TEST_F(FailureEndTest, RefusesWhatItCantRemoveOrRun) {
    EXPECT_EQ(ZelFailureEnd_addFile(nullptr), 0);
    EXPECT_EQ(ZelFailureEnd_addFile(""), 0);
    EXPECT_EQ(ZelFailureEnd_addFile(path("not-there").c_str()), 0);
    EXPECT_EQ(ZelFailureEnd_addFile(std::string(5000, 'a').c_str()), 0);
    EXPECT_EQ(ZelFailureEnd_addCleanup(nullptr, nullptr), 0);
    EXPECT_FALSE(ZelFailureEnd_removeCleanup(12345));
    ZelFailureEnd_removeFile(0);
    ZelFailureEnd_removeFile(99);
    // Eight files at most: the ninth is refused, and a freed slot is taken again.
    touch(path("f"));
    int ids[8];
    for (int &id : ids) {
        id = ZelFailureEnd_addFile(path("f").c_str());
        EXPECT_GT(id, 0);
    }
    EXPECT_EQ(ZelFailureEnd_addFile(path("f").c_str()), 0);
    ZelFailureEnd_removeFile(ids[3]);
    EXPECT_EQ(ZelFailureEnd_addFile(path("f").c_str()), ids[3]);
    for (int id : ids)
        ZelFailureEnd_removeFile(id);
    EXPECT_FALSE(ZelFailureEnd_hasBegun());
}

} // namespace
