// The preference file that the scene renderer reads its depth attachment choice from. A program of its own: the
// choice is made once per process, at the first render.
#include "library/ZelPreferences.h"
#include "library/ZelSceneRenderer_internal.h"
#include "platform/heap/ZelHeap.h"
#include "type/list/ZelList_ZelSceneObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

/// Renders a white quad over the whole of a 4 × 4 surface (with a depth texture or not) and gives the alpha of its
/// centre pixel (0-255), or -1 when nothing was rendered.
int renderCentreAlpha(bool includeDepthBuffer) {
    ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
    ZelListAppendValue_ZelSceneObject(
        children, ZelSceneObject_makeOrthographicCamera(NULL, ZelTransform_makeIdentity(), 2, 0.1f, 10));
    ZelListAppendValue_ZelSceneObject(
        children, ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(ZelColor_makeWithRGBA(1, 1, 1, 1)),
                                          ZelPoint3d_make(0, 0, -1), ZelPoint3d_make(0, 0, 0), 2, 2));
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRenderer_setRootSceneObject(renderer, ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity()));
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, 4, 4);
    ZelIoSurface surface = ZelSceneRenderer_renderToIOSurface(renderer, ZelImageColorDepth_8, 0, includeDepthBuffer);
    int alpha = -1;
    if (surface) {
        std::vector<unsigned char> pixels(4 * 4 * 4);
        ZelGlContext_perform([&](CGLContextObj) {
            glBindTexture(GL_TEXTURE_RECTANGLE, ZelIoSurfacePool_getTexture(surface));
            glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        });
        alpha = pixels[(2 * 4 + 2) * 4 + 3];
        ZelIoSurfacePool_disuse(surface, false);
    }
    ZelRelease(renderer);
    return alpha;
}

class Preferences : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        unlink((directory() + "/org.zel.Editor.json").c_str());
        rmdir(directory().c_str());
    }
    static std::string directory() {
        static std::string d = [] {
            char pattern[] = "/tmp/zel-scenerenderer-XXXXXX";
            const char *made = mkdtemp(pattern);
            return std::string(made ? made : "/tmp");
        }();
        return d;
    }
    static void write(const char *text) {
        std::string path = directory() + "/org.zel.Editor.json";
        FILE *file = fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fputs(text, file);
        fclose(file);
    }
};

TEST_F(Preferences, IntegerValuesAndMalformedFiles) {
    setenv("XDG_CONFIG_HOME", directory().c_str(), 1);
    struct Case {
        const char *file; ///< NULL: no file
        bool valid;
        int64_t value;
    } cases[] = {
        {NULL, false, 0},
        {"{\"force2DDepth\": 0}", true, 0},
        {"{\"force2DDepth\": 7}", true, 7},
        {"{\"force2DDepth\": true}", true, 1},
        {"{\"force2DDepth\": \"12\"}", true, 12},
        {"{\"force2DDepth\": 2.0}", true, 2},
        {"{\"force2DDepth\": 2.5}", false, 0},
        {"{\"force2DDepth\": \"twelve\"}", false, 0},
        {"{\"force2DDepth\": [1]}", false, 0},
        {"{\"other\": 1}", false, 0},
        {"[1, 2]", false, 0},
        {"{ not json", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        std::string path = directory() + "/org.zel.Editor.json";
        if (c.file)
            write(c.file);
        else
            unlink(path.c_str());
        bool valid = !c.valid;
        int64_t value = ZelPreferences_getAppIntegerValue("force2DDepth", "org.zel.Editor", &valid);
        EXPECT_EQ(valid, c.valid) << (c.file ? c.file : "(no file)");
        EXPECT_EQ(value, c.value) << (c.file ? c.file : "(no file)");
    }
    char *path = ZelPreferences_copyPath("org.zel.Editor");
    EXPECT_EQ(std::string(path), directory() + "/org.zel.Editor.json");
    free(path);
}

TEST_F(Preferences, Force2DDepthIsReadOnceFromTheEditorDomain) {
    // This program's first render: the choice is made here, from the file.
    setenv("XDG_CONFIG_HOME", directory().c_str(), 1);
    write("{\"force2DDepth\": 0}");
    EXPECT_EQ(renderCentreAlpha(false), 255);
    EXPECT_FALSE(ZelSceneRenderer_getForce2DDepth());

    // Computed once: a later change of the file does not count.
    write("{\"force2DDepth\": 1}");
    EXPECT_EQ(renderCentreAlpha(false), 255);
    EXPECT_FALSE(ZelSceneRenderer_getForce2DDepth());

    // Depth textures of surface renders are now attached as rectangle textures, which Mesa refuses; the render still
    // gives its colour.
    EXPECT_EQ(renderCentreAlpha(true), 255);
    unsetenv("XDG_CONFIG_HOME");
}
} // namespace
