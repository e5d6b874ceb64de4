// The inter-process image form: an image sent by a child process and received here, pixel for pixel; received JSON
// that names no surface, or a surface of another size; the sender's surface kept from reuse until it is signalled.
#include "platform/glpool/ZelGlPool.h"
#include "platform/surface/ZelSurface.h"
#include "tests/library/ZelImageProcessingTestSupport.h"
#include "tests/support/ZelTestLog.h"
#include "type/ZelImage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <json-c/json.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace zeltest;

namespace {

// The child writes the image's JSON on this descriptor and waits on the other for the parent to be done.
constexpr int childJsonDescriptor = 3;
constexpr int childDoneDescriptor = 4;
constexpr unsigned long sentWide = 7, sentHigh = 5;

IOSurfaceID surfaceIdOf(const std::string &jsonText) {
    json_object *json = json_tokener_parse(jsonText.c_str());
    json_object *id = nullptr;
    IOSurfaceID result = 0;
    if (json && json_object_object_get_ex(json, "ioSurface", &id))
        result = static_cast<IOSurfaceID>(json_object_get_int64(id));
    json_object_put(json);
    return result;
}

std::string takeText(char *text) {
    std::string s = text ? text : "";
    free(text);
    return s;
}

// Run by the test below in a second process: sends the pattern, then, once the parent is done, checks that the
// parent's signal reached the surface it sent.
TEST(ZelImageInterprocessChild, SendsAnImage) {
    if (!getenv("ZEL_IMAGE_IPC_CHILD"))
        GTEST_SKIP() << "run by ZelImageInterprocess.AnImageFromAnotherProcessArrivesPixelForPixel";
    ZelImage image = makeImage(makePattern(sentWide, sentHigh, false));
    ASSERT_NE(image, nullptr);
    image->scaleFactor = 2;
    std::string text = takeText(ZelImage_getInterprocessString(image)) + "\n";
    ASSERT_EQ(write(childJsonDescriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(childJsonDescriptor);
    char done = 0;
    ASSERT_EQ(read(childDoneDescriptor, &done, 1), 1);
    IOSurfaceRef surface = IOSurfaceLookup(surfaceIdOf(text));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(ZelSurface_isReceiverDone(surface)) << "the receiving process signalled";
    CFRelease(surface);
    ZelRelease(image);
}

TEST(ZelImageInterprocess, AnImageFromAnotherProcessArrivesPixelForPixel) {
    // Every end starts out above the descriptors that the child is given, and closes itself in the child unless it
    // is one of those, so that no renumbering in the child can close or overwrite another.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe2(toParent, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(toChild, O_CLOEXEC), 0);
    for (int *end : {&toParent[0], &toParent[1], &toChild[0], &toChild[1]}) {
        int high = fcntl(*end, F_DUPFD_CLOEXEC, 10);
        ASSERT_GE(high, 10);
        close(*end);
        *end = high;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toParent[1], childJsonDescriptor);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], childDoneDescriptor);
    std::vector<char *> environment;
    for (char **e = environ; *e; ++e)
        environment.push_back(*e);
    char childVariable[] = "ZEL_IMAGE_IPC_CHILD=1";
    environment.push_back(childVariable);
    environment.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=ZelImageInterprocessChild.*";
    char *arguments[] = {self, filter, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self, &actions, nullptr, arguments, environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(toParent[1]);
    close(toChild[0]);

    std::string text;
    char c = 0;
    while (read(toParent[0], &c, 1) == 1 && c != '\n')
        text += c;
    close(toParent[0]);
    EXPECT_EQ(text.rfind("{\"ioSurface\":", 0), 0u) << text;

    ZelImage received = ZelImage_makeFromString(text.c_str());
    ZelRetain(received);
    json_object *json = json_tokener_parse(text.c_str());
    ZelImage larger = ZelImage_makeFromJsonWithDimensions(json, 2 * sentWide, 2 * sentHigh);
    ZelRetain(larger);
    json_object_put(json);

    // Let the child check the signal and end.
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    close(toChild[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sending process failed";

    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->pixelsWide, sentWide);
    EXPECT_EQ(received->pixelsHigh, sentHigh);
    EXPECT_FLOAT_EQ(received->scaleFactor, 2);
    EXPECT_TRUE(picturesMatch(readBack(received), makePattern(sentWide, sentHigh, false), 0));
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(larger->pixelsWide, 2 * sentWide);
    EXPECT_EQ(larger->pixelsHigh, 2 * sentHigh);
    ZelRelease(larger);
    ZelRelease(received);
}

TEST(ZelImageInterprocess, ASurfaceIdThatNamesNothingGivesNull) {
    ZelTestLog log;
    EXPECT_EQ(ZelImage_makeFromString("{\"ioSurface\":2147483000,\"pixelsWide\":4,\"pixelsHigh\":4,\"scaleFactor\":1}"),
              nullptr);
    EXPECT_TRUE(log.contains("Error: IOSurfaceLookup(2147483000) failed."));
}

TEST(ZelImageInterprocess, ASurfaceOfAnotherSizeGivesNull) {
    ZelImage image = makeImage(makePattern(6, 4, true));
    std::string text = takeText(ZelImage_getInterprocessString(image));
    IOSurfaceID id = surfaceIdOf(text);
    ASSERT_NE(id, 0u);
    const std::pair<int, int> wrongSizes[] = {{7, 4}, {6, 3}, {4, 6}, {600, 400}};
    for (auto [wide, high] : wrongSizes) {
        SCOPED_TRACE(testing::Message() << wide << "x" << high);
        ZelTestLog log;
        std::string wrong = "{\"ioSurface\":" + std::to_string(id) + ",\"pixelsWide\":" + std::to_string(wide) +
                            ",\"pixelsHigh\":" + std::to_string(high) + ",\"scaleFactor\":1}";
        EXPECT_EQ(ZelImage_makeFromString(wrong.c_str()), nullptr);
        EXPECT_TRUE(log.contains("Error:"));
    }
    // The surface itself is still good to receive.
    ZelImage received = ZelImage_makeFromString(text.c_str());
    ASSERT_NE(received, nullptr);
    ZelRetain(received);
    EXPECT_TRUE(ZelImage_areEqual(received, image));
    ZelRelease(received);
    ZelRelease(image);
}

TEST(ZelImageInterprocess, ASentSurfaceIsNotReusedUntilItsReceiverSignals) {
    ZelImage image = makeImage(makePattern(9, 2, false));
    std::string first = takeText(ZelImage_getInterprocessString(image));
    std::string second = takeText(ZelImage_getInterprocessString(image));
    ASSERT_NE(surfaceIdOf(first), 0u);
    EXPECT_NE(surfaceIdOf(first), surfaceIdOf(second)) << "the first surface is quarantined: nobody received it";

    // Receiving signals the sender's surface, which the next send of that size may take again.
    ZelImage received = ZelImage_makeFromString(first.c_str());
    ASSERT_NE(received, nullptr);
    ZelRetain(received);
    ZelImage receivedSecond = ZelImage_makeFromString(second.c_str());
    ASSERT_NE(receivedSecond, nullptr);
    ZelRetain(receivedSecond);
    std::string third = takeText(ZelImage_getInterprocessString(image));
    EXPECT_TRUE(surfaceIdOf(third) == surfaceIdOf(first) || surfaceIdOf(third) == surfaceIdOf(second)) << third;
    // Once reused, the surface holds the new send; what was received before stays as it was.
    EXPECT_TRUE(ZelImage_areEqual(received, image));
    ZelRelease(receivedSecond);
    ZelRelease(received);
    ZelRelease(image);
}

// A receiver that never signals (it ended, or dropped the id) holds a surface only for the quarantine's time.
TEST(ZelImageInterprocess, AnUnsignalledSurfaceIsReclaimedAfterItsQuarantine) {
    ZelImage image = makeImage(makePattern(3, 11, true));
    std::string first = takeText(ZelImage_getInterprocessString(image));
    ASSERT_NE(surfaceIdOf(first), 0u);
    // Longer than the quarantine (5 s) and shorter than twice the idle time after which idle surfaces go.
    usleep(6 * 1000 * 1000);
    std::string second = takeText(ZelImage_getInterprocessString(image));
    EXPECT_EQ(surfaceIdOf(second), surfaceIdOf(first)) << "the unsignalled surface is in use again";
    ZelImage received = ZelImage_makeFromString(second.c_str());
    ASSERT_NE(received, nullptr);
    ZelRetain(received);
    EXPECT_TRUE(ZelImage_areEqual(received, image));
    ZelRelease(received);
    ZelRelease(image);
}

} // namespace
