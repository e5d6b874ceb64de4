// The scene renderer, headless on Mesa's software renderer: small scenes rendered at small sizes, pixels sampled.
#include "library/ZelPreferences.h"
#include "library/ZelSceneRenderer_internal.h"
#include "library/qor/ZelSceneRendererQor.h"
#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"
#include "type/ZelTransform.h"
#include "type/list/ZelList_ZelSceneObject.h"

#if __has_include("library/ZelSceneText.h")
#include "library/ZelSceneText.h"
#endif

#if __has_include("type/ZelLayer.h")
#include "type/ZelLayer.h"
#include "type/list/ZelList_ZelLayer.h"
// Set only when the layer headers exist; it gates the layer test at the end of the file.
#define ZEL_TEST_HAS_LAYER 1
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// ---- Helpers ----------------------------------------------------------------------------------------------------

struct Rgba {
    // Components are 0–1. All four are −1 when the buffer could not be read, which fails any
    // comparison against a real colour.
    double r, g, b, a;
};

/// The pixel at (x, y), y counted from the bottom row, as 0-1 components (premultiplied, as rendered).
Rgba pixelAt(ZelImage image, unsigned long x, unsigned long y) {
    // Null when the image's pixels cannot be fetched as RGBA bytes.
    const unsigned char *buffer = ZelImage_getBuffer(image, GL_RGBA);
    if (!buffer)
        return Rgba{-1, -1, -1, -1};
    // Rows are stored bottom first with 4 bytes per pixel. For example, (8, 8) in a 16-wide image
    // starts at byte (8 × 16 + 8) × 4 = 544.
    const unsigned char *p = buffer + (y * image->pixelsWide + x) * 4;
    return Rgba{p[0] / 255., p[1] / 255., p[2] / 255., p[3] / 255.};
}

void expectPixel(const Rgba &actual, const Rgba &expected, const char *what) {
    // Three 8-bit levels absorb rounding and multisample resolve differences.
    const double tolerance = 3. / 255.;
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
}

/// A group of the objects (in drawing order), unretained.
ZelSceneObject group(std::initializer_list<ZelSceneObject> objects) {
    // The list is new for each call and is handed to the group with the objects in the given
    // order.
    ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
    for (ZelSceneObject object : objects)
        ZelListAppendValue_ZelSceneObject(children, object);
    return ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity());
}

// The quad is centred on the z axis at depth z, unrotated, with an unlit shader of one colour.
ZelSceneObject colorQuad(ZelColor color, float z, float width, float height) {
    return ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(color), ZelPoint3d_make(0, 0, z),
                                   ZelPoint3d_make(0, 0, 0), width, height);
}

/// An orthographic camera at the origin looking down −z, `width` units across.
ZelSceneObject orthographicCamera(float width) {
    // The depth range is 0.1 to 10 units in front of the camera.
    return ZelSceneObject_makeOrthographicCamera(ZelText_make("ortho"), ZelTransform_makeIdentity(), width, 0.1f, 10);
}

// Uses the same 0.1 to 10 depth range as the orthographic helper.
ZelSceneObject perspectiveCamera(float fieldOfView) {
    return ZelSceneObject_makePerspectiveCamera(ZelText_make("perspective"), ZelTransform_makeIdentity(), fieldOfView,
                                                0.1f, 10);
}

/// Renders `root` at width × height and returns the (retained) image; release it with ZelImage_release.
ZelImage render(ZelSceneObject root, unsigned int width, unsigned int height, ZelMultisample multisample = 0,
                ZelImageColorDepth depth = ZelImageColorDepth_8) {
    // The renderer lives only for this one render; the image is retained before the renderer is
    // released.
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRenderer_setRootSceneObject(renderer, root);
    // The projection is regenerated for this size before rendering, since the render takes its
    // size from it.
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, width, height);
    ZelImage image = NULL;
    // Requests no depth image and no inversion. The image comes back through the pointer and is
    // null when the render fails.
    ZelSceneRenderer_renderToImage(renderer, &image, depth, multisample, NULL, false);
    ZelImage_retain(image);
    ZelRelease(renderer);
    return image;
}

// Exposes the renderer's internal fields (camera, matrices, render lists) for tests that inspect
// them.
ZelSceneRendererInternal *internalOf(ZelSceneRenderer renderer) {
    return static_cast<ZelSceneRendererInternal *>(renderer);
}

// ---- The depth attachment choice (first: it is made once per process, at the first render) ------------------

TEST(ZelSceneRenderer, Force2DDepthWithoutAPreferenceOnMesa) {
    // An empty configuration directory: no preference file, so the GPU decides, and Mesa is none of the two GPUs that
    // attach depth to rectangle targets.
    char pattern[] = "/tmp/zel-scenerenderer-XXXXXX";
    // mkdtemp replaces the X's in pattern in place and returns null on failure.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Points the preference lookup at the empty directory, so no preference file is found.
    setenv("XDG_CONFIG_HOME", pattern, 1);
    ZelImage image = render(colorQuad(ZelColor_makeWithRGBA(1, 1, 1, 1), -1, 2, 2), 4, 4);
    ZelImage_release(image);
    // The choice was made during the render just above. This is why this test must be the first in
    // the program to render.
    EXPECT_TRUE(ZelSceneRenderer_getForce2DDepth());
    unsetenv("XDG_CONFIG_HOME");
    // The directory is still empty, so rmdir can remove it.
    rmdir(pattern);
}

// ---- Blend modes ------------------------------------------------------------------------------------------------

TEST(ZelSceneRenderer, OneQuadPerBlendMode) {
    // Expected colours follow from background 0.5 and foreground (0.8, 0.2, 0.4). Multiply gives
    // 0.5 × 0.8 = 0.4, darker and lighter take the smaller and larger component, and linear dodge
    // adds with clamping (0.5 + 0.8 → 1). Subtract takes the foreground from the background with
    // clamping: 0.5 − 0.8 → 0, and 0.5 − 0.2 = 0.3.
    const ZelColor background = ZelColor_makeWithRGBA(0.5f, 0.5f, 0.5f, 1);
    const ZelColor foreground = ZelColor_makeWithRGBA(0.8f, 0.2f, 0.4f, 1);
    struct Case {
        ZelBlendMode mode;
        Rgba expected;
    } cases[] = {
        {ZelBlendMode_Normal, {0.8, 0.2, 0.4, 1}},
        {ZelBlendMode_Multiply, {0.4, 0.1, 0.2, 1}},
        {ZelBlendMode_DarkerComponents, {0.5, 0.2, 0.4, 1}},
        {ZelBlendMode_LighterComponents, {0.8, 0.5, 0.5, 1}},
        {ZelBlendMode_LinearDodge, {1, 0.7, 0.9, 1}},
        {ZelBlendMode_Subtract, {0, 0.3, 0.1, 1}},
        // Modes without blend state of their own keep the previous object's (here the background's "over").
        {ZelBlendMode_Screen, {0.8, 0.2, 0.4, 1}},
    };
    for (const Case &c : cases) {
        // Each mode is checked both without multisampling and with 4 samples.
        for (ZelMultisample samples : {ZelMultisample_Off, ZelMultisample_4}) {
            // A 1×1 quad in a camera 2 units across covers pixels 4–11 of 16, so (8, 8) lies
            // inside and (1, 1) outside.
            ZelSceneObject front = colorQuad(foreground, -1, 1, 1);
            ZelSceneObject_setBlendMode(front, c.mode);
            // The front quad comes last in the tree, so it is drawn over the background.
            ZelSceneObject root = group({orthographicCamera(2), colorQuad(background, -1, 2, 2), front});
            ZelImage image = render(root, 16, 16, samples);
            ASSERT_NE(image, nullptr);
            std::string what = "blend mode " + std::to_string(c.mode) + ", samples " + std::to_string(samples);
            expectPixel(pixelAt(image, 8, 8), c.expected, what.c_str());
            // Outside the front quad: the background alone.
            expectPixel(pixelAt(image, 1, 1), Rgba{0.5, 0.5, 0.5, 1}, what.c_str());
            ZelImage_release(image);
        }
    }
}

// ---- Cameras ----------------------------------------------------------------------------------------------------

TEST(ZelSceneRenderer, OrthographicCameraShowsItsWidth) {
    // 4 units across: a quad 2 wide covers the middle half of the width, all of the height of a 2:1 viewport.
    ZelSceneObject root = group({orthographicCamera(4), colorQuad(ZelColor_makeWithRGBA(0, 1, 0, 1), -1, 2, 2)});
    // At 32 pixels for 4 units there are 8 pixels per unit. The 2-unit quad covers x = 8–23, and
    // the 16-pixel height is 2 units, all of it covered.
    ZelImage image = render(root, 32, 16);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelsWide, 32u);
    EXPECT_EQ(image->pixelsHigh, 16u);
    expectPixel(pixelAt(image, 16, 8), Rgba{0, 1, 0, 1}, "centre");
    expectPixel(pixelAt(image, 9, 1), Rgba{0, 1, 0, 1}, "inside, near the bottom");
    expectPixel(pixelAt(image, 6, 8), Rgba{0, 0, 0, 0}, "left of the quad");
    expectPixel(pixelAt(image, 26, 8), Rgba{0, 0, 0, 0}, "right of the quad");
    ZelImage_release(image);
}

TEST(ZelSceneRenderer, DefaultCameraLooksFromOneUnitAway) {
    // No camera in the tree: the default camera at (0, 0, 1) with a 90° field of view sees exactly 2 units across at
    // z = 0, so a quad 1 wide at z = 0 covers the middle half.
    ZelSceneObject root = group({colorQuad(ZelColor_makeWithRGBA(0, 0, 1, 1), 0, 1, 1)});
    // At 32 pixels for 2 units there are 16 pixels per unit, so the 1-unit quad covers x = 8–23.
    // Pixel 10 lies inside and pixel 5 outside.
    ZelImage image = render(root, 32, 32);
    ASSERT_NE(image, nullptr);
    expectPixel(pixelAt(image, 16, 16), Rgba{0, 0, 1, 1}, "centre");
    expectPixel(pixelAt(image, 10, 16), Rgba{0, 0, 1, 1}, "inside the left edge");
    expectPixel(pixelAt(image, 5, 16), Rgba{0, 0, 0, 0}, "outside the left edge");
    ZelImage_release(image);
}

TEST(ZelSceneRenderer, LitCube) {
    ZelShader shader =
        ZelShader_makeLitColorShader(ZelColor_makeWithRGBA(1, 0, 0, 1), ZelColor_makeWithRGBA(1, 1, 1, 1), 0.1);
    ZelShader_retain(shader); // shared by both scenes, each of which is freed after its render
    // The cube sits 3 units in front of the camera, turned about x and y so that several faces
    // show.
    ZelTransform cubeTransform =
        ZelTransform_makeEuler(ZelPoint3d_make(0, 0, -3), ZelPoint3d_make(0.4f, 0.6f, 0), ZelPoint3d_make(1, 1, 1));
    // Each call builds a fresh tree around the shared shader, with or without the point light.
    auto makeScene = [&](bool withPointLight) {
        ZelSceneObject cube = ZelSceneObject_makeCube1(shader, cubeTransform);
        ZelSceneObject ambient = ZelSceneObject_makeAmbientLight(ZelColor_makeWithRGBA(0.1f, 0.1f, 0.1f, 1), 1);
        if (!withPointLight)
            return group({perspectiveCamera(60), ambient, cube});
        ZelSceneObject light =
            ZelSceneObject_makePointLight(ZelColor_makeWithRGBA(1, 1, 1, 1), 1, ZelPoint3d_make(0, 0, 0), 0, 1);
        return group({perspectiveCamera(60), ambient, light, cube});
    };

    ZelImage lit = render(makeScene(true), 24, 24, ZelMultisample_4);
    ZelImage dim = render(makeScene(false), 24, 24, ZelMultisample_4);
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(dim, nullptr);
    Rgba centre = pixelAt(lit, 12, 12);
    EXPECT_NEAR(centre.a, 1, 0.01);
    // A red material under white light must stay red-dominated at the centre.
    EXPECT_GT(centre.r, 0.2);
    EXPECT_GT(centre.r, centre.g);
    EXPECT_GT(centre.r, centre.b);
    Rgba dimCentre = pixelAt(dim, 12, 12);
    EXPECT_NEAR(dimCentre.a, 1, 0.01);
    // The only difference between the scenes is the point light, so the lit centre must be clearly
    // brighter than the dim one.
    EXPECT_GT(centre.r, dimCentre.r + 0.1) << "the point light brightens the faces it faces";
    // The cube does not reach the corners.
    expectPixel(pixelAt(lit, 0, 0), Rgba{0, 0, 0, 0}, "corner");
    ZelImage_release(lit);
    ZelImage_release(dim);
    ZelShader_release(shader);
}

TEST(ZelSceneRenderer, FisheyeCameraAndVignette) {
    // The same 180° fisheye and sharpness in both scenes; only the vignette width differs, 1
    // versus 6.
    auto makeScene = [](float vignetteWidth) {
        ZelSceneObject camera = ZelSceneObject_makeFisheyeCamera(ZelText_make("fisheye"), ZelTransform_makeIdentity(),
                                                                 180, vignetteWidth, 0.5f);
        // A quad 100 units across, 1 unit in front, covers almost all of the forward half of the
        // view.
        return group({camera, colorQuad(ZelColor_makeWithRGBA(1, 1, 1, 1), -1, 100, 100)});
    };
    ZelImage narrow = render(makeScene(1), 32, 32);
    ZelImage wide = render(makeScene(6), 32, 32);
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);

    expectPixel(pixelAt(narrow, 16, 16), Rgba{1, 1, 1, 1}, "centre, inside the inner radius");
    expectPixel(pixelAt(wide, 16, 16), Rgba{1, 1, 1, 1}, "centre");
    // About 83° off the axis: still on the quad, and between the radii of the narrow vignette.
    Rgba darkened = pixelAt(narrow, 26, 26);
    EXPECT_NEAR(darkened.a, 1, 0.01);
    EXPECT_LT(darkened.r, 0.8);
    EXPECT_GT(darkened.r, 0.3);
    expectPixel(pixelAt(wide, 26, 26), Rgba{1, 1, 1, 1}, "a vignette radius of 2 darkens nothing");
    // The corner is beyond a half turn of the field of view: nothing but the vignette's black.
    EXPECT_GT(pixelAt(narrow, 0, 0).a, 0.9);
    EXPECT_LT(pixelAt(narrow, 0, 0).r, 0.01);
    expectPixel(pixelAt(wide, 0, 0), Rgba{0, 0, 0, 0}, "corner without vignette");
    ZelImage_release(narrow);
    ZelImage_release(wide);
}

TEST(ZelSceneRenderer, VignetteRadii) {
    // Each row reads: width, sharpness, expected inner radius, expected outer radius. The rows
    // include a sharpness above 1, a negative sharpness and a negative width.
    struct Case {
        double width, sharpness, inner, outer;
    } cases[] = {
        {1, 0.5, 0.25, 0.75}, {6, 0.5, 1, 3}, {1, 2, 0.5, 0.5}, {1, -1, 0, 1}, {-3, 0.5, 0, 0},
    };
    for (const Case &c : cases) {
        // Both outputs are preset to −1, so a call that writes neither fails the checks.
        double inner = -1, outer = -1;
        ZelSceneRendererQor_getVignetteRadii(c.width, c.sharpness, &inner, &outer);
        EXPECT_DOUBLE_EQ(inner, c.inner) << c.width << " " << c.sharpness;
        EXPECT_DOUBLE_EQ(outer, c.outer) << c.width << " " << c.sharpness;
    }
}

// The matrices are column-major, so [11] is −1 for perspective and [14] holds the depth
// translation. With near 0.1 and far 10, [10] is (n + f)/(n − f) and [14] is 2nf/(n − f).
TEST(ZelSceneRenderer, ProjectionMatrices) {
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRendererInternal *internal = internalOf(renderer);

    // The default camera before any tree: 90° → 1/t = 1.
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, 64, 32);
    EXPECT_EQ(ZelSceneObject_getType(internal->camera), ZelSceneObjectSubType_PerspectiveCamera);
    // The 90° field of view spans the width, so m[0] is 1, and the 2:1 viewport makes m[5] twice
    // that.
    EXPECT_NEAR(internal->projectionMatrix[0], 1, 1e-5);
    EXPECT_NEAR(internal->projectionMatrix[5], 2, 1e-5);
    EXPECT_FLOAT_EQ(internal->projectionMatrix[11], -1);
    EXPECT_NEAR(internal->projectionMatrix[10], (0.1f + 10.f) / (0.1f - 10.f), 1e-5);
    EXPECT_NEAR(internal->projectionMatrix[14], 0.1f * 20.f / (0.1f - 10.f), 1e-5);
    // Its inverse camera matrix moves the scene 1 unit away.
    EXPECT_NEAR(internal->cameraMatrixInverse[14], -1, 1e-6);

    struct Case {
        ZelSceneObject camera;
        const char *name;
        ZelBoolean left;
        std::vector<std::pair<int, float>> elements;
    };
    // With distances 1 and 5 the fisheye's depth is linear. That gives −2/(5 − 1) = −0.5 in [10],
    // −(5 + 1)/(5 − 1) = −1.5 in [14], and [15] = 1 with [11] = 0.
    ZelSceneObject fisheye =
        ZelSceneObject_makeFisheyeCamera(ZelText_make("fish"), ZelTransform_makeIdentity(), 180, 1, 0.5f);
    ZelSceneObject_setCameraDistanceMin(fisheye, 1);
    ZelSceneObject_setCameraDistanceMax(fisheye, 5);
    ZelSceneObject stereo =
        ZelSceneObject_makeStereoCamera(ZelText_make("stereo"), ZelTransform_makeIdentity(), 90, 1, 11, 2, 0.5f);
    // The orthographic camera is 4 units wide with depth range 1 to 3. At 64×32 that gives [0] =
    // 2/4 = 0.5 and [5] = 2/2 = 1, [10] = −2/(3 − 1) = −1, and [14] = −(3 + 1)/(3 − 1) = −2.
    ZelSceneObject ortho =
        ZelSceneObject_makeOrthographicCamera(ZelText_make("ortho"), ZelTransform_makeIdentity(), 4, 1, 3);
    Case cases[] = {
        {fisheye, "fish", false, {{0, 1}, {5, 2}, {10, -0.5f}, {14, -1.5f}, {15, 1}, {11, 0}}},
        // Right eye: the shift is negative; s = 1 × 0.25 / 2.
        {stereo, "stereo", false, {{0, 1}, {5, 2}, {8, 2 * -0.125f / 2}, {12, -0.25f}, {11, -1}}},
        {stereo, "stereo", true, {{8, 2 * 0.125f / 2}, {12, 0.25f}}},
        {ortho, "ortho", false, {{0, 0.5f}, {5, 1}, {10, -1}, {14, -2}, {15, 1}}},
    };
    for (const Case &c : cases) {
        // A new group is made for each case around the same camera object.
        ZelSceneObject root = group({c.camera});
        ZelSceneRenderer_setRootSceneObject(renderer, root);
        ZelSceneRenderer_setCameraName(renderer, ZelText_make(c.name), c.left);
        ZelImage image = NULL;
        ZelSceneRenderer_regenerateProjectionMatrix(renderer, 64, 32);
        // The render takes in the new tree and camera name. Regenerating afterwards builds the
        // matrix from the camera found there.
        ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, NULL, false);
        // Retained and released at once, which frees the image.
        ZelImage_retain(image);
        ZelImage_release(image);
        ZelSceneRenderer_regenerateProjectionMatrix(renderer, 64, 32);
        EXPECT_EQ(ZelSceneObject_getType(internal->camera), ZelSceneObject_getType(c.camera)) << c.name;
        for (auto &[index, value] : c.elements)
            EXPECT_NEAR(internal->projectionMatrix[index], value, 1e-5) << c.name << " m[" << index << "]";
    }
    ZelRelease(renderer);
}

// The first camera in the tree is orthographic and the second is perspective, so the chosen
// camera's type shows which one was picked.
TEST(ZelSceneRenderer, CameraChoice) {
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRendererInternal *internal = internalOf(renderer);
    ZelSceneObject first =
        ZelSceneObject_makeOrthographicCamera(ZelText_make("first"), ZelTransform_makeIdentity(), 2, 0.1f, 10);
    ZelSceneObject second =
        ZelSceneObject_makePerspectiveCamera(ZelText_make("second"), ZelTransform_makeIdentity(), 60, 0.1f, 10);
    ZelSceneRenderer_setRootSceneObject(renderer, group({first, second}));
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, 8, 8);
    ZelImage image = NULL;
    // Rendering once takes in the tree before the names are tried.
    ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, NULL, false);
    ZelImage_retain(image);
    ZelImage_release(image);

    struct Case {
        const char *name; ///< NULL: no name
        ZelSceneObjectSubType expected;
    } cases[] = {
        {"second", ZelSceneObjectSubType_PerspectiveCamera},
        {"sec", ZelSceneObjectSubType_PerspectiveCamera},
        {"nothing like it", ZelSceneObjectSubType_OrthographicCamera},
        {"", ZelSceneObjectSubType_OrthographicCamera},
        {NULL, ZelSceneObjectSubType_OrthographicCamera},
    };
    for (const Case &c : cases) {
        ZelSceneRenderer_setCameraName(renderer, c.name ? ZelText_make(c.name) : NULL, false);
        ZelSceneRenderer_regenerateProjectionMatrix(renderer, 8, 8);
        EXPECT_EQ(ZelSceneObject_getType(internal->camera), c.expected) << (c.name ? c.name : "(NULL)");
    }

    // A tree without a camera: the default one.
    ZelSceneRenderer_setRootSceneObject(renderer, group({colorQuad(ZelColor_makeWithRGBA(1, 1, 1, 1), 0, 1, 1)}));
    ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, NULL, false);
    ZelImage_retain(image);
    ZelImage_release(image);
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, 8, 8);
    EXPECT_EQ(ZelSceneObject_getType(internal->camera), ZelSceneObjectSubType_PerspectiveCamera);
    EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(internal->camera).z, 1);
    bool valid = false;
    // The root getter reports through valid whether a root is set.
    EXPECT_NE(ZelSceneRenderer_getRootSceneObject(renderer, &valid), nullptr);
    EXPECT_TRUE(valid);
    ZelRelease(renderer);
}

// ---- Determinism, depth, surfaces ---------------------------------------------------------------------------------

TEST(ZelSceneRenderer, SameSceneTwiceGivesTheSamePixels) {
    ZelShader shader =
        ZelShader_makeLitColorShader(ZelColor_makeWithRGBA(0.2f, 0.6f, 1, 1), ZelColor_makeWithRGBA(1, 1, 1, 1), 0.5);
    ZelSceneObject cube = ZelSceneObject_makeCube1(shader, ZelTransform_makeEuler(ZelPoint3d_make(0.2f, 0, -3),
                                                                                  ZelPoint3d_make(0.3f, 0.7f, 0.1f),
                                                                                  ZelPoint3d_make(1, 1, 1)));
    ZelSceneObject light =
        ZelSceneObject_makePointLight(ZelColor_makeWithRGBA(1, 1, 1, 1), 1, ZelPoint3d_make(1, 1, 0), 0, 1);
    ZelSceneObject root =
        group({perspectiveCamera(60), light, cube, colorQuad(ZelColor_makeWithRGBA(1, 0, 0, 0.5f), -2, 1, 1)});
    // The root is retained because it goes to two renderers, each of which is released.
    ZelSceneObject_retain(root);

    // Two renderers, and one renderer twice (the second render reuses the uploaded lists).
    ZelImage a = render(root, 20, 16, ZelMultisample_4);
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRenderer_setRootSceneObject(renderer, root);
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, 20, 16);
    ZelImage b = NULL, c = NULL;
    // The same renderer renders twice, so the second render reuses what the first uploaded.
    ZelSceneRenderer_renderToImage(renderer, &b, ZelImageColorDepth_8, ZelMultisample_4, NULL, false);
    ZelImage_retain(b);
    ZelSceneRenderer_renderToImage(renderer, &c, ZelImageColorDepth_8, ZelMultisample_4, NULL, false);
    ZelImage_retain(c);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    const unsigned char *pa = ZelImage_getBuffer(a, GL_RGBA);
    const unsigned char *pb = ZelImage_getBuffer(b, GL_RGBA);
    const unsigned char *pc = ZelImage_getBuffer(c, GL_RGBA);
    ASSERT_TRUE(pa && pb && pc);
    // The whole 20×16 RGBA buffers must be byte-identical.
    EXPECT_EQ(memcmp(pa, pb, 20 * 16 * 4), 0);
    EXPECT_EQ(memcmp(pb, pc, 20 * 16 * 4), 0);
    // Ensures the scene actually drew something, so the equality is not between two empty images.
    EXPECT_FALSE(ZelImage_isBlackOrTransparent(a, 10));
    ZelImage_release(a);
    ZelImage_release(b);
    ZelImage_release(c);
    ZelRelease(renderer);
    ZelSceneObject_release(root);
}

TEST(ZelSceneRenderer, DepthImagesNormalAndInverted) {
    ZelSceneObject root = group({perspectiveCamera(90), colorQuad(ZelColor_makeWithRGBA(1, 1, 1, 1), -2, 2, 2)});
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRenderer_setRootSceneObject(renderer, root);
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, 16, 16);

    for (ZelMultisample samples : {ZelMultisample_Off, ZelMultisample_4}) {
        double centre[2], corner[2];
        for (int inverted = 0; inverted < 2; ++inverted) {
            ZelImage image = NULL, depth = NULL;
            // inverted runs 0 then 1, so both depth images of one setting are kept in centre[] and
            // corner[] for comparison.
            ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, samples, &depth, inverted);
            ASSERT_NE(image, nullptr);
            ASSERT_NE(depth, nullptr);
            ZelImage_retain(image);
            ZelImage_retain(depth);
            EXPECT_EQ(depth->glInternalFormat, (GLuint)GL_DEPTH_COMPONENT);
            // Depth is read as 16-bit unsigned values and normalised by 65535.
            const unsigned short *values = (const unsigned short *)ZelImage_getBuffer(depth, GL_DEPTH_COMPONENT16);
            ASSERT_NE(values, nullptr);
            // Pixel (8, 8) of the 16-wide depth image.
            centre[inverted] = values[8 * 16 + 8] / 65535.;
            corner[inverted] = values[0] / 65535.;
            ZelImage_release(image);
            ZelImage_release(depth);
        }
        // The quad 2 units away: between the planes; nothing at the corner: the cleared depth.
        EXPECT_GT(centre[0], 0.5);
        EXPECT_LT(centre[0], 1);
        EXPECT_NEAR(corner[0], 1, 1e-4);
        // Inverted depth clears to 0 and stores 1 − d, so centre[1] must be the complement of
        // centre[0].
        EXPECT_NEAR(corner[1], 0, 1e-4);
        EXPECT_NEAR(centre[1], 1 - centre[0], 2e-4);
    }
    ZelRelease(renderer);
}

TEST(ZelSceneRenderer, DepthBufferOrdersOpaqueBeforeTransparent) {
    // With a depth buffer the opaque near quad hides the far one whatever the tree order; without one, tree order.
    ZelSceneObject nearQuad = colorQuad(ZelColor_makeWithRGBA(0, 1, 0, 1), -1, 1, 1);
    ZelSceneObject farQuad = colorQuad(ZelColor_makeWithRGBA(1, 0, 0, 1), -2, 4, 4);
    ZelSceneObject_retain(nearQuad); // in two trees, the first of which is freed before the second is made
    ZelSceneObject_retain(farQuad);
    ZelSceneObject root = group({orthographicCamera(2), nearQuad, farQuad});
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRenderer_setRootSceneObject(renderer, root);
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, 16, 16);
    ZelImage image = NULL, depth = NULL;
    // Passing a depth pointer asks for a depth image, and with it a depth buffer during the
    // render.
    ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, &depth, false);
    ZelImage_retain(image);
    ZelImage_retain(depth);
    // The near green quad is 1 unit wide, drawn first, and still wins at the centre. The red far
    // quad is 4 wide and shows around it.
    expectPixel(pixelAt(image, 8, 8), Rgba{0, 1, 0, 1}, "near quad in front");
    expectPixel(pixelAt(image, 1, 1), Rgba{1, 0, 0, 1}, "far quad around it");
    ZelImage_release(image);
    ZelImage_release(depth);
    ZelRelease(renderer);

    // Without a depth pointer there is no depth buffer, so the later red quad covers the green
    // one.
    ZelImage flat = render(group({orthographicCamera(2), nearQuad, farQuad}), 16, 16);
    expectPixel(pixelAt(flat, 8, 8), Rgba{1, 0, 0, 1}, "no depth buffer: the later object covers");
    ZelImage_release(flat);
    ZelSceneObject_release(nearQuad);
    ZelSceneObject_release(farQuad);
}

TEST(ZelSceneRenderer, RenderToSurface) {
    // A colour of its own for each case: the pool hands the same surface out again, so a render that failed to
    // reach it would leave the previous case's pixels.
    ZelSceneRenderer renderer = ZelSceneRenderer_make(2);
    ZelRetain(renderer);
    int round = 0;
    for (ZelImageColorDepth colorDepth : {ZelImageColorDepth_8, ZelImageColorDepth_16}) {
        for (ZelMultisample samples : {ZelMultisample_Off, ZelMultisample_4}) {
            for (bool depth : {false, true}) {
                // Green rises by 0.125 over the eight combinations, from 0 to 0.875, so each case
                // expects a different colour.
                const float green = 0.125f * round++;
                ZelSceneRenderer_setRootSceneObject(
                    renderer,
                    group({orthographicCamera(2), colorQuad(ZelColor_makeWithRGBA(1, green, 0, 1), -1, 1, 2)}));
                ZelSceneRenderer_regenerateProjectionMatrix(renderer, 12, 6);
                // The arguments are colour depth, sample count, and whether a depth attachment is
                // used.
                ZelIoSurface surface = ZelSceneRenderer_renderToIOSurface(renderer, colorDepth, samples, depth);
                ASSERT_NE(surface, nullptr);
                EXPECT_EQ(ZelIoSurfacePool_getWidth(surface), 12);
                EXPECT_EQ(ZelIoSurfacePool_getHeight(surface), 6);
                std::vector<unsigned char> pixels(12 * 6 * 4);
                // The surface's rectangle texture is read back inside the shared GL context as
                // 8-bit RGBA.
                ZelGlContext_perform([&](CGLContextObj) {
                    glBindTexture(GL_TEXTURE_RECTANGLE, ZelIoSurfacePool_getTexture(surface));
                    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
                });
                // At 6 pixels per unit, the 1×2 quad covers x = 3–8 across the full 6-pixel
                // height. Pixel (6, 3) lies inside, and pixel (0, 0) stays clear.
                const unsigned char *centre = &pixels[(3 * 12 + 6) * 4];
                EXPECT_NEAR(centre[0], 255, 3);
                EXPECT_NEAR(centre[1], green * 255, 3)
                    << "colour depth " << colorDepth << ", samples " << samples << ", depth " << depth;
                EXPECT_NEAR(centre[2], 0, 3);
                EXPECT_NEAR(centre[3], 255, 3);
                EXPECT_EQ(pixels[3], 0) << "the corner stays clear";
                // Returns the surface to the pool, from which the next case may get it again.
                ZelIoSurfacePool_disuse(surface, false);
            }
        }
    }
    ZelRelease(renderer);
}

TEST(ZelSceneRenderer, ReleasingTheRendererReleasesEverything) {
    // Each cycle makes a renderer, renders two different trees with depth and 4 samples, and
    // releases everything.
    auto cycle = [] {
        ZelSceneObject light =
            ZelSceneObject_makePointLight(ZelColor_makeWithRGBA(1, 1, 1, 1), 1, ZelPoint3d_make(0, 0, 0), 0, 1);
        ZelSceneObject cube = ZelSceneObject_makeCube1(
            ZelShader_makeLitColorShader(ZelColor_makeWithRGBA(1, 0, 0, 1), ZelColor_makeWithRGBA(1, 1, 1, 1), 0.5),
            ZelTransform_makeEuler(ZelPoint3d_make(0, 0, -3), ZelPoint3d_make(0.5f, 0.5f, 0),
                                   ZelPoint3d_make(1, 1, 1)));
        ZelSceneObject fisheye =
            ZelSceneObject_makeFisheyeCamera(ZelText_make("fisheye"), ZelTransform_makeIdentity(), 120, 1, 0.5f);
        ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
        ZelRetain(renderer);
        // Two trees in turn: the second render discards the first upload.
        ZelSceneRenderer_setRootSceneObject(renderer, group({perspectiveCamera(60), light, cube}));
        // The name matches the perspective helper's camera in the first tree.
        ZelSceneRenderer_setCameraName(renderer, ZelText_make("perspective"), false);
        ZelSceneRenderer_regenerateProjectionMatrix(renderer, 8, 8);
        for (int i = 0; i < 2; ++i) {
            ZelImage image = NULL, depth = NULL;
            ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, ZelMultisample_4, &depth, false);
            ZelImage_retain(image);
            ZelImage_retain(depth);
            ZelImage_release(image);
            ZelImage_release(depth);
            // The tree is replaced after each render, so the next render must drop the previous
            // upload.
            ZelSceneRenderer_setRootSceneObject(
                renderer, group({fisheye, colorQuad(ZelColor_makeWithRGBA(1, 1, 1, 1), -1, 1, 1)}));
        }
        ZelRelease(renderer);
    };
    cycle(); // shared shapes, default shaders and pools are made once
    // The first cycle has already run, so anything it made once stays out of this count.
    int before = ZelHeap_getLiveCount();
    cycle();
    EXPECT_EQ(ZelHeap_getLiveCount(), before);
}

// ---- Memory and bad sizes -----------------------------------------------------------------------------------------

TEST(ZelSceneRenderer, RequiredBytes) {
    // The expected values follow w × h × (colour bytes + depth bytes) × (1 + samples × factor).
    // For example, 4 samples at factor 2.5 give 1 + 10 = 11.
    struct Case {
        unsigned int width, height, bytesPerPixel, depthBytesPerPixel;
        int samples;
        double factor;
        uint64_t expected;
    } cases[] = {
        {1920, 1080, 4, 0, 4, 1.0, 1920ull * 1080 * 4 * 5},
        {1920, 1080, 4, 0, 4, 2.5, 1920ull * 1080 * 4 * 11},
        {1920, 1080, 4, 0, 0, 1.0, 1920ull * 1080 * 4},
        {1920, 1080, 4, 4, 1, 1.0, 1920ull * 1080 * 8 * 2},
        // Sizes whose products leave 32 bits.
        {16384, 16384, 16, 0, 0, 1.0, 16384ull * 16384 * 16},
        {65535, 65535, 16, 4, 8, 1.0, 65535ull * 65535 * 20 * 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZelSceneRenderer_getRequiredBytes(c.width, c.height, c.bytesPerPixel, c.depthBytesPerPixel, c.samples,
                                                    c.factor),
                  c.expected)
            << c.width << "x" << c.height;
}

TEST(ZelSceneRenderer, TooLittleMemoryIsReportedAndGivesNoImage) {
    // 32768² pixels of 16 bytes are 16 GiB, which 32-bit arithmetic would take for 0 bytes.
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRenderer_setRootSceneObject(renderer, group({colorQuad(ZelColor_makeWithRGBA(1, 1, 1, 1), 0, 1, 1)}));
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, 32768, 32768);
    ZelTestLog log;
    // Both outputs are preset to a non-null value, so the test shows that the call writes null
    // into them.
    ZelImage image = (ZelImage)1, depth = (ZelImage)1;
    // 32-bit colour at 8 samples with a depth image is far beyond what is available at 32768².
    ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_32, ZelMultisample_8, &depth, false);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(depth, nullptr);
    EXPECT_TRUE(log.contains("Not enough graphics memory for a 32768x32768 (16 bytes/pixel * "));
    EXPECT_TRUE(log.contains(" render with depth buffer.  Requires "));
    // The surface render of the same size fails in the same way.
    EXPECT_EQ(ZelSceneRenderer_renderToIOSurface(renderer, ZelImageColorDepth_32, ZelMultisample_8, true), nullptr);
    ZelRelease(renderer);
}

TEST(ZelSceneRenderer, UnsupportedSizesGiveNoImage) {
    struct Case {
        unsigned int width, height;
    } cases[] = {{0, 0}, {0, 10}, {70000, 4}, {4, 1u << 20}};
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRenderer_setRootSceneObject(renderer, group({colorQuad(ZelColor_makeWithRGBA(1, 1, 1, 1), 0, 1, 1)}));
    for (const Case &c : cases) {
        ZelSceneRenderer_regenerateProjectionMatrix(renderer, c.width, c.height);
        // The image is preset to non-null, so the refusal must write null.
        ZelImage image = (ZelImage)1;
        ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, NULL, false);
        EXPECT_EQ(image, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(ZelSceneRenderer_renderToIOSurface(renderer, ZelImageColorDepth_8, 0, false), nullptr);
    }
    ZelRelease(renderer);
}

TEST(ZelSceneRenderer, NothingHandedOverDrawsTransparent) {
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    ZelSceneRenderer_regenerateProjectionMatrix(renderer, 8, 8);
    ZelImage image = NULL;
    // With no root set, the render still gives an image, an empty one.
    ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, NULL, false);
    ASSERT_NE(image, nullptr);
    ZelImage_retain(image);
    EXPECT_TRUE(ZelImage_isEmpty(image));
    bool valid = true;
    // With no root, the getter gives null and clears valid.
    EXPECT_EQ(ZelSceneRenderer_getRootSceneObject(renderer, &valid), nullptr);
    EXPECT_FALSE(valid);
    ZelImage_release(image);
    ZelRelease(renderer);
}

// ---- State cache, lock order -------------------------------------------------------------------------------------

TEST(ZelSceneRenderer, ContextStateMatchesTheCacheAfterADraw) {
    // Leave the shared context in a state that differs from the cache's reset state in every field.
    ZelGlContext_perform([](CGLContextObj) {
        // Each call sets one field of the shared context's state away from the cache's reset
        // state, so that any field the cache fails to restore shows.
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
        glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_FUNC_SUBTRACT);
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    });
    // A translucent quad over an opaque one only looks right when blending really is on with "over" factors.
    ZelSceneObject root = group({orthographicCamera(2), colorQuad(ZelColor_makeWithRGBA(0, 0, 1, 1), -1, 2, 2),
                                 colorQuad(ZelColor_makeWithRGBA(1, 0, 0, 0.5f), -1, 2, 2)});
    // Half-transparent red over opaque blue with premultiplied "over": 0.5 × red + (1 − 0.5) ×
    // blue gives (0.5, 0, 0.5, 1).
    ZelImage image = render(root, 8, 8);
    ASSERT_NE(image, nullptr);
    expectPixel(pixelAt(image, 4, 4), Rgba{0.5, 0, 0.5, 1}, "half red over blue");
    ZelImage_release(image);

    ZelGlContext_perform([](CGLContextObj) {
        GLboolean depthMask = GL_FALSE;
        // After the draw the context must match the reset state: depth writes on, depth test off,
        // back-face culling, premultiplied "over" blending with add, and both alpha-to-coverage
        // modes off.
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_TRUE(depthMask);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint value = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &value);
        EXPECT_EQ(value, GL_BACK);
        glGetIntegerv(GL_BLEND_SRC_RGB, &value);
        EXPECT_EQ(value, GL_ONE);
        glGetIntegerv(GL_BLEND_DST_RGB, &value);
        EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &value);
        EXPECT_EQ(value, GL_ONE);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
        EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &value);
        EXPECT_EQ(value, GL_FUNC_ADD);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &value);
        EXPECT_EQ(value, GL_FUNC_ADD);
        EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE));
        EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_ONE));
    });
}

TEST(ZelSceneRenderer, DestroyWaitsForTheContextBeforeTakingTheLock) {
    // While this thread holds the GL context, another thread lets the last reference go. Destruction must wait for
    // the context first, as a render pass does, so the renderer's lock stays free meanwhile: a pass holding the
    // context could otherwise wait for the lock while destruction waits for the context.
    ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
    ZelRetain(renderer);
    // The semaphore is fetched before the renderer is handed to the other thread, which frees it.
    ZelDispatchSemaphore semaphore = internalOf(renderer)->semaphore;
    bool lockWasFree = false;
    std::thread releasing;
    ZelGlContext_perform([&](CGLContextObj) {
        // The other thread drops the last reference while this thread holds the context.
        releasing = std::thread([renderer] { ZelRelease(renderer); });
        // Give the releasing thread time to block; the record lives until it gets the context, which this thread
        // holds.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // A timeout of 0 only tries the lock. If it was taken, it is given straight back so the
        // destruction can take it later.
        lockWasFree = ZelDispatchSemaphore_wait(semaphore, 0);
        if (lockWasFree)
            ZelDispatchSemaphore_signal(semaphore);
    });
    // Joining ends the test only after the destruction, which could run only once this thread left
    // the context.
    releasing.join();
    EXPECT_TRUE(lockWasFree);
}

TEST(ZelSceneRenderer, DestroyTakesTheContextBeforeTheLock) {
    // The last release can come from inside a GL block (a node's block) as well as from outside one, while other
    // renderers render on other threads; neither may deadlock.
    std::atomic<bool> stop{false};
    // A background thread keeps rendering with its own short-lived renderers until stop is set, so
    // the renderers below are destroyed while other renders are running.
    std::thread renderingThread([&] {
        ZelSceneObject root = group({orthographicCamera(2), colorQuad(ZelColor_makeWithRGBA(1, 1, 1, 1), -1, 1, 1)});
        ZelSceneObject_retain(root);
        while (!stop) {
            ZelImage image = render(root, 8, 8);
            ZelImage_release(image);
        }
        ZelSceneObject_release(root);
    });
    for (int i = 0; i < 20; ++i) {
        ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
        ZelRetain(renderer);
        ZelSceneRenderer_setRootSceneObject(renderer, group({colorQuad(ZelColor_makeWithRGBA(1, 1, 1, 1), 0, 1, 1)}));
        ZelSceneRenderer_regenerateProjectionMatrix(renderer, 4, 4);
        ZelImage image = NULL;
        ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, NULL, false);
        ZelImage_retain(image);
        ZelImage_release(image);
        // Odd rounds drop the last reference from inside a GL context block and even rounds from
        // outside one.
        if (i % 2)
            ZelGlContext_perform([&](CGLContextObj) { ZelRelease(renderer); });
        else
            ZelRelease(renderer);
    }
    stop = true;
    renderingThread.join();
}

// ---- Upload: shared vertex arrays, render lists, text ------------------------------------------------------------

TEST(ZelSceneRenderer, VertexArraysAreSharedPerMeshAndShader) {
    ZelShader red = ZelShader_makeUnlitColorShader(ZelColor_makeWithRGBA(1, 0, 0, 1));
    ZelShader blue = ZelShader_makeUnlitColorShader(ZelColor_makeWithRGBA(0, 0, 1, 1));
    // Small quads 0.2 units square, all sharing the quad mesh and differing only in shader and x
    // position.
    auto quad = [](ZelShader shader, float x) {
        return ZelSceneObject_makeQuad(shader, ZelPoint3d_make(x, 0, -1), ZelPoint3d_make(0, 0, 0), 0.2f, 0.2f);
    };
    struct Case {
        std::vector<ZelSceneObject> objects;
        size_t vertexArrays;
        size_t drawn;
    };
    std::vector<Case> cases;
    // The rows read: one shader gives 1 vertex array for 2 quads, two shaders give 2, and three
    // quads over two shaders give 2 arrays with 3 drawn.
    cases.push_back({{quad(red, -0.5f), quad(red, 0.5f)}, 1, 2});
    cases.push_back({{quad(red, -0.5f), quad(blue, 0.5f)}, 2, 2});
    cases.push_back({{quad(red, -0.5f), quad(blue, 0), quad(red, 0.5f)}, 2, 3});
    // Objects without a mesh are not drawn; their children are.
    cases.push_back({{ZelSceneObject_makeEmpty(), group({quad(blue, 0)})}, 1, 1});
    for (const Case &c : cases) {
        ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
        ZelListAppendValue_ZelSceneObject(children, orthographicCamera(2));
        for (ZelSceneObject object : c.objects)
            ZelListAppendValue_ZelSceneObject(children, object);
        ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
        ZelRetain(renderer);
        ZelSceneRenderer_setRootSceneObject(renderer, ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity()));
        ZelSceneRenderer_regenerateProjectionMatrix(renderer, 8, 8);
        ZelImage image = NULL;
        ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, NULL, false);
        ASSERT_NE(image, nullptr);
        ZelImage_retain(image);
        ZelImage_release(image);
        ZelSceneRendererInternal *internal = internalOf(renderer);
        // meshShaderItems holds one entry per mesh and shader pair; opaqueObjects holds the drawn
        // objects.
        EXPECT_EQ(internal->meshShaderItems.size(), c.vertexArrays);
        EXPECT_EQ(internal->opaqueObjects.size(), c.drawn);
        // No depth image is asked for, so nothing goes to the transparent list.
        EXPECT_TRUE(internal->transparentObjects.empty());
        ZelRelease(renderer);
    }
}

TEST(ZelSceneRenderer, RenderListsWithAndWithoutDepth) {
    // Tree order: a far transparent quad, a near opaque one, a far opaque one.
    ZelSceneObject farTransparent = colorQuad(ZelColor_makeWithRGBA(1, 0, 0, 0.5f), -3, 1, 1);
    ZelSceneObject nearOpaque = colorQuad(ZelColor_makeWithRGBA(0, 1, 0, 1), -1, 1, 1);
    ZelSceneObject farOpaque = colorQuad(ZelColor_makeWithRGBA(0, 0, 1, 1), -2, 1, 1);
    ZelSceneObject root = group({orthographicCamera(2), farTransparent, nearOpaque, farOpaque});
    ZelSceneObject_retain(root);
    for (bool withDepth : {true, false}) {
        ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
        ZelRetain(renderer);
        ZelSceneRenderer_setRootSceneObject(renderer, root);
        ZelSceneRenderer_regenerateProjectionMatrix(renderer, 8, 8);
        ZelImage image = NULL, depth = NULL;
        // A depth pointer is passed only in the depth round, and with it a depth buffer is used.
        ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, withDepth ? &depth : NULL, false);
        ZelImage_retain(image);
        ZelImage_retain(depth);
        ZelSceneRendererInternal *internal = internalOf(renderer);
        std::vector<ZelSceneObject> opaque, transparent;
        for (auto &entry : internal->opaqueObjects)
            opaque.push_back(entry.sceneObject);
        for (auto &entry : internal->transparentObjects)
            transparent.push_back(entry.sceneObject);
        if (withDepth) {
            // With depth, opaque objects are sorted nearest first (z = −1 before −2), and the
            // transparent quad goes in a list of its own.
            EXPECT_EQ(opaque, (std::vector<ZelSceneObject>{nearOpaque, farOpaque})) << "nearest first";
            EXPECT_EQ(transparent, (std::vector<ZelSceneObject>{farTransparent}));
            // The transparent quad is drawn after the opaque ones and lies behind them: hidden.
            expectPixel(pixelAt(image, 4, 4), Rgba{0, 1, 0, 1}, "with depth");
        } else {
            // Without depth, every object, even the half-transparent one, lands in the opaque list
            // in tree order.
            EXPECT_EQ(opaque, (std::vector<ZelSceneObject>{farTransparent, nearOpaque, farOpaque})) << "tree order";
            EXPECT_TRUE(transparent.empty());
            // The blue far quad comes last in the tree and covers the others.
            expectPixel(pixelAt(image, 4, 4), Rgba{0, 0, 1, 1}, "without depth: the last object covers");
        }
        ZelImage_release(image);
        ZelImage_release(depth);
        ZelRelease(renderer);
    }
    ZelSceneObject_release(root);
}

TEST(ZelSceneRenderer, UniformSuffixes) {
    struct Case {
        int index;
        const char *suffix;
        const char *expected;
    } cases[] = {
        {0, "].color", "pointLights[0].color"},   {9, "].brightness", "pointLights[9].brightness"},
        {10, "].color", "pointLights[10].color"}, {11, "].sharpness", "pointLights[11].sharpness"},
        {123, "].cone", "pointLights[123].cone"},
    };
    for (const Case &c : cases) {
        // The buffer already holds the prefix, and the call writes the digits and the suffix right
        // after it. Indices of one, two and three digits are all checked.
        char name[64] = "pointLights[";
        ZelSceneRenderer_addUniformSuffix(name + strlen("pointLights["), c.index, c.suffix);
        EXPECT_STREQ(name, c.expected);
    }
}

#if __has_include("library/ZelSceneText.h")
TEST(ZelSceneRenderer, TextObjects) {
    ZelFont font = ZelFont_makeDefault();
    // 24 points gives glyphs large enough to show in the 128×64 image.
    font.pointSize = 24;
    ZelSceneObject text = ZelSceneText_make(ZelText_make("Zel"), font, false, ZelAnchor_makeCentered(), INFINITY);
    ZelSceneObject empty = ZelSceneText_make(ZelText_make(""), font, false, ZelAnchor_makeCentered(), INFINITY);
    // An orthographic camera at the origin reaching z = 0 frames the scene as the default camera does.
    ZelSceneObject camera = ZelSceneObject_makeOrthographicCamera(NULL, ZelTransform_makeIdentity(), 2, -1, 10);
    ZelSceneObject_retain(camera); // in both trees

    struct Case {
        ZelSceneObject object;
        bool drawn;
    } cases[] = {{text, true}, {empty, false}};
    for (const Case &c : cases) {
        ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
        ZelRetain(renderer);
        ZelSceneObject root = group({camera, c.object});
        ZelSceneRenderer_setRootSceneObject(renderer, root);
        ZelSceneRenderer_regenerateProjectionMatrix(renderer, 128, 64);
        ZelImage image = NULL;
        ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, NULL, false);
        ASSERT_NE(image, nullptr);
        ZelImage_retain(image);
        ZelSceneRendererInternal *internal = internalOf(renderer);
        // The text shader exists only after text was drawn. The empty string never creates it.
        EXPECT_EQ(internal->textShader != NULL, c.drawn);
        EXPECT_EQ(!ZelImage_isBlackOrTransparent(image, 100), c.drawn);
        if (c.drawn) {
            // White glyphs around the centre, nothing at the edges.
            double brightest = 0;
            // Looks for a bright pixel in the central 48×24 region, where the centred text lies.
            for (unsigned long y = 20; y < 44; ++y)
                for (unsigned long x = 40; x < 88; ++x)
                    brightest = std::max(brightest, pixelAt(image, x, y).r);
            EXPECT_GT(brightest, 0.9);
            expectPixel(pixelAt(image, 2, 2), Rgba{0, 0, 0, 0}, "corner");
            expectPixel(pixelAt(image, 125, 61), Rgba{0, 0, 0, 0}, "corner");
        }
        ZelImage_release(image);
        ZelRelease(renderer);
    }
    ZelSceneObject_release(camera);
}
#endif

// ---- Layers, as the render-layers-to-image node draws them ----------------------------------------------------

#ifdef ZEL_TEST_HAS_LAYER
TEST(ZelSceneRenderer, OvalLayerListLikeTheComposition) {
    // As the render-layers-to-image node draws a layer list: one group of the layers, the default camera. A second
    // round adds an orthographic camera at the origin whose depth range reaches z = 0, which frames the layers the
    // same way without moving the scene.
    for (int round = 0; round < 2; ++round) {
        ZelList_ZelLayer layers = ZelListCreate_ZelLayer();
        // The list is retained while filled and released once the group has been made from it.
        ZelList_ZelLayer_retain(layers);
        if (round == 1)
            ZelListAppendValue_ZelLayer(
                layers, ZelSceneObject_makeOrthographicCamera(NULL, ZelTransform_makeIdentity(), 2, -1, 10));
        // An orange oval 1 unit wide at the centre, and a small blue one to its right, turned.
        ZelListAppendValue_ZelLayer(
            layers, ZelLayer_makeOval(NULL, ZelColor_makeWithRGBA(1, 0.5f, 0, 1), ZelPoint2d_make(0, 0), 0, 1, 1, 1));
        ZelListAppendValue_ZelLayer(layers, ZelLayer_makeOval(NULL, ZelColor_makeWithRGBA(0, 0, 1, 1),
                                                              ZelPoint2d_make(0.75f, 0), 45, 0.25f, 0.25f, 1));
        ZelLayer root = ZelLayer_makeGroup(layers, ZelTransform2d_makeIdentity());
        ZelList_ZelLayer_release(layers);

        // 64 × 48 pixels: 2 units across, so the oval's radius of 0.5 units is 16 pixels.
        ZelImage image = render(root, 64, 48);
        ASSERT_NE(image, nullptr);
        std::string what = round ? " (orthographic camera)" : " (default camera)";
        expectPixel(pixelAt(image, 32, 24), Rgba{1, 0.5, 0, 1}, ("oval centre" + what).c_str());
        expectPixel(pixelAt(image, 32 + 10, 24), Rgba{1, 0.5, 0, 1}, ("inside the oval" + what).c_str());
        expectPixel(pixelAt(image, 32, 24 + 10), Rgba{1, 0.5, 0, 1}, ("inside, above the centre" + what).c_str());
        // (53, 45) is about 30 pixels from the centre, outside the 16-pixel orange oval and away
        // from the blue one.
        expectPixel(pixelAt(image, 32 + 21, 24 + 21), Rgba{0, 0, 0, 0}, ("outside both ovals" + what).c_str());
        expectPixel(pixelAt(image, 56, 24), Rgba{0, 0, 1, 1}, ("the small blue oval at x = 0.75" + what).c_str());
        expectPixel(pixelAt(image, 2, 2), Rgba{0, 0, 0, 0}, ("corner" + what).c_str());
        ZelImage_release(image);
    }
}
#endif

} // namespace
