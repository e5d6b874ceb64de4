/*
 * Tests a cubemap of six images, one for each face. It checks face getters, an HTML size summary,
 * and a JSON text form that refers to the images instead of copying them. The round trip through
 * text must give back the same image objects, and the cubemaps' references must keep the faces
 * alive until the last cubemap goes. Null faces, a null cubemap and unreadable JSON are checked
 * too; unreadable JSON yields an empty cubemap rather than null.
 */
#include "type/ZelCubemap.h"

#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Takes ownership of a malloc'd C string and frees it. A null result becomes "(null)" so a failing
// call shows up as a mismatch instead of a crash.
std::string takeText(char *text) {
    std::string result = text ? text : "(null)";
    free(text);
    return result;
}

// A wide × high BGRA image at 8 bits, filled with 0x80. The pixels are copied into a malloc'd
// buffer, which the image frees with free.
ZelImage makeImage(unsigned long wide, unsigned long high) {
    std::vector<unsigned char> pixels(wide * high * 4, 0x80);
    void *buffer = malloc(pixels.size());
    memcpy(buffer, pixels.data(), pixels.size());
    return ZelImage_makeFromBuffer(buffer, GL_BGRA, wide, high, ZelImageColorDepth_8, free);
}

// Face i is (i + 1) × 2, so the summary tells the six faces apart by width.
TEST(ZelCubemap, SixImagesKeepTheirFacesThroughJson) {
    ZelImage faces[6];
    for (int i = 0; i < 6; ++i)
        faces[i] = makeImage(i + 1, 2);
    ZelCubemap cubemap = ZelCubemap_makeFromImages(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    ASSERT_NE(cubemap, nullptr);
    ZelCubemap_retain(cubemap);
    // Getters in the maker's argument order, so getters[i] should give faces[i].
    ZelImage (*getters[6])(ZelCubemap) = {ZelCubemap_getFront, ZelCubemap_getLeft, ZelCubemap_getRight,
                                          ZelCubemap_getBack,  ZelCubemap_getTop,  ZelCubemap_getBottom};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(getters[i](cubemap), faces[i]) << i;

    EXPECT_EQ(takeText(ZelCubemap_getSummary(cubemap)),
              "<table><tr><th>Front</th><td>1×2</td></tr><tr><th>Left</th><td>2×2</td></tr><tr><th>Right</th>"
              "<td>3×2</td></tr><tr><th>Back</th><td>4×2</td></tr><tr><th>Top</th><td>5×2</td></tr><tr><th>Bottom"
              "</th><td>6×2</td></tr>");

    char *text = ZelCubemap_getString(cubemap);
    std::string json = text;
    // The JSON keys follow the same face order.
    EXPECT_LT(json.find("\"front\""), json.find("\"left\""));
    EXPECT_LT(json.find("\"back\""), json.find("\"top\""));
    EXPECT_LT(json.find("\"top\""), json.find("\"bottom\""));
    // Reading the text back yields the very same image objects, not copies.
    ZelCubemap read = ZelCubemap_makeFromString(text);
    free(text);
    ASSERT_NE(read, nullptr);
    ZelCubemap_retain(read);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(getters[i](read), faces[i]) << i;

    // The cubemaps hold the faces: they stay live until the last cubemap goes.
    ZelCubemap_release(cubemap);
    // The faces were never retained by the test, so their lives rest on the cubemaps' references.
    // After the first release, the second cubemap still holds them.
    for (ZelImage face : faces)
        EXPECT_TRUE(ZelHeap_isLive(face));
    unsigned long live = ZelHeap_getLiveCount();
    ZelCubemap_release(read);
    // Releasing the last cubemap frees 7 objects: itself and its six faces.
    EXPECT_EQ(ZelHeap_getLiveCount(), live - 7);
}

TEST(ZelCubemap, NullFaces) {
    ZelCubemap cubemap = ZelCubemap_makeFromImages(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ZelCubemap_retain(cubemap);
    const std::string zeros = "<table><tr><th>Front</th><td>0×0</td></tr><tr><th>Left</th><td>0×0</td></tr><tr><th>"
                              "Right</th><td>0×0</td></tr><tr><th>Back</th><td>0×0</td></tr><tr><th>Top</th><td>0×0"
                              "</td></tr><tr><th>Bottom</th><td>0×0</td></tr>";
    // Missing faces show as 0×0 in the summary.
    EXPECT_EQ(takeText(ZelCubemap_getSummary(cubemap)), zeros);
    EXPECT_EQ(takeText(ZelCubemap_getString(cubemap)),
              "{\"front\":null,\"left\":null,\"right\":null,\"back\":null,\"top\":null,\"bottom\":null}");
    ZelCubemap_release(cubemap);

    // A null cubemap summarises like one with no faces, but it has no JSON and no faces.
    EXPECT_EQ(takeText(ZelCubemap_getSummary(nullptr)), zeros);
    EXPECT_EQ(ZelCubemap_getJson(nullptr), nullptr);
    EXPECT_EQ(ZelCubemap_getFront(nullptr), nullptr);
    // Text that is not an object with face keys still yields a cubemap, with every face null.
    for (const char *text : {"null", "{}", "[1]", "not json"}) {
        ZelCubemap empty = ZelCubemap_makeFromString(text);
        ASSERT_NE(empty, nullptr) << text;
        EXPECT_EQ(ZelCubemap_getBottom(empty), nullptr) << text;
        ZelCubemap_retain(empty);
        ZelCubemap_release(empty);
    }

    ZelImage top = makeImage(2, 2);
    // The test keeps its own reference so the image outlives the cubemap read from the text.
    ZelImage_retain(top);
    std::string partial = "{\"top\":" + std::to_string(reinterpret_cast<intptr_t>(top)) + "}";
    // A face is given in the image's own text form, {"pointer": address}; absent keys such as
    // "front" stay null.
    partial = "{\"top\":{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(top)) + "}}";
    ZelCubemap some = ZelCubemap_makeFromString(partial.c_str());
    ZelCubemap_retain(some);
    EXPECT_EQ(ZelCubemap_getTop(some), top);
    EXPECT_EQ(ZelCubemap_getFront(some), nullptr);
    ZelCubemap_release(some);
    ZelImage_release(top);
}

} // namespace
