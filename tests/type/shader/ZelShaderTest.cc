// The shader object, its uniforms and activation, and the built-in shaders, headless on Mesa's surfaceless EGL.
#include "type/ZelShader.h"
#include "type/ZelShader_internal.h"

#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"
#include "tests/type/shader/ZelShaderTestGl.h"
#include "type/list/ZelList_ZelColor.h"
#include "type/list/ZelList_ZelReal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zelShaderTest;

namespace {

// Retains the shader when made and releases it at the end of the enclosing scope. Its conversions
// let a Held be passed wherever a ZelShader is taken and its members be read through ->.
struct Held {
    ZelShader shader;
    explicit Held(ZelShader s) : shader(s) { ZelShader_retain(shader); }
    ~Held() { ZelShader_release(shader); }
    operator ZelShader() const { return shader; }
    ZelShader operator->() const { return shader; }
};

// A small fragment source that compiles and links. It is used wherever a test needs some working
// program, and it reads the fragmentTextureCoordinate varying.
const char *const flatFragment = "#version 120\nvarying vec2 fragmentTextureCoordinate;\n"
                                 "void main() { gl_FragColor = vec4(fragmentTextureCoordinate, 0., 1.); }\n";

// --- Making, sources and value-type operations --------------------------------------------------------------------

TEST(ZelShader, MakeSetsTheDocumentedDefaults) {
    Held shader(ZelShader_make("Plain"));
    EXPECT_STREQ(shader->name, "Plain");
    EXPECT_EQ(shader->boundsScale, 1.f);
    EXPECT_FALSE(shader->isTransparent);
    EXPECT_FALSE(shader->alphaToCoverage);
    EXPECT_EQ(shader->frameIndex, 0);
    // Every assembly method starts with an expected output count of 1 and is not flagged as able
    // to change that count.
    for (ZelMesh_ElementAssemblyMethod method : {ZelMesh_Points, ZelMesh_IndividualLines, ZelMesh_TriangleFan}) {
        EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(shader, method), 1);
        EXPECT_FALSE(ZelShader_getMayChangeOutputPrimitiveCount(shader, method));
    }
    // Set through LineStrip but read back through IndividualLines, so these two methods share one
    // stored count.
    ZelShader_setExpectedOutputPrimitiveCount(shader, ZelMesh_LineStrip, 3);
    EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(shader, ZelMesh_IndividualLines), 3);
    // A null shader reads as 0, not as the default of 1.
    EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(nullptr, ZelMesh_Points), 0);
    EXPECT_TRUE(ZelShader_isPopulated(shader));
    EXPECT_FALSE(ZelShader_isPopulated(nullptr));
}

TEST(ZelShader, EmptyVertexSourcesTakeTheBuiltInDefault) {
    Held shader(ZelShader_make("Defaults"));
    // An empty vertex source counts as missing, just like null, and is replaced by a built-in
    // default. For this triangle call the default is defaultVertexColor.vs. For the points call
    // below it is defaultPlain.vs.
    ZelShader_addSource(shader, ZelMesh_TriangleStrip, "", nullptr,
                        "varying vec4 fragmentVertexColor; void main() { gl_FragColor = fragmentVertexColor; }");
    EXPECT_STREQ(shader->triangleProgram.vertexSource, ZelShaderShaders_get("defaultVertexColor.vs"));
    EXPECT_EQ(shader->triangleProgram.geometrySource, nullptr);
    ZelShader_addSource(shader, ZelMesh_Points, nullptr, nullptr, nullptr);
    EXPECT_STREQ(shader->pointProgram.vertexSource, ZelShaderShaders_get("defaultPlain.vs"));
    EXPECT_EQ(shader->pointProgram.fragmentSource, nullptr);
    // Adding sources for triangles and for points leaves the line program untouched.
    EXPECT_EQ(shader->lineProgram.vertexSource, nullptr);
}

TEST(ZelShader, JsonAndSummary) {
    Held shader(ZelShader_make("Round trip"));
    // The text form names the live object, so parsing it back yields the same pointer rather than
    // a new shader.
    char *text = ZelShader_getString(shader);
    EXPECT_EQ(ZelShader_makeFromString(text), shader.shader);
    free(text);
    json_object *withoutPointer = json_object_new_object();
    // JSON with no "pointer" field falls back to the shared default checkerboard shader, which
    // reports itself as not populated.
    ZelShader fallback = ZelShader_makeFromJson(withoutPointer);
    json_object_put(withoutPointer);
    EXPECT_EQ(fallback, ZelShader_makeDefaultShader());
    EXPECT_FALSE(ZelShader_isPopulated(fallback));
    EXPECT_EQ(ZelShader_make_ZelShader(nullptr), fallback);
    EXPECT_EQ(ZelShader_makeFromJson(nullptr), nullptr);
    EXPECT_EQ(ZelShader_getJson(nullptr), nullptr);

    // Summaries are heap strings that the caller frees. A null shader gets the fixed text "No
    // shader".
    char *summary = ZelShader_getSummary(nullptr);
    EXPECT_STREQ(summary, "No shader");
    free(summary);
    summary = ZelShader_getSummary(shader);
    EXPECT_STREQ(summary, "Round trip");
    free(summary);
    EXPECT_STREQ(fallback->name, "Default Shader (Checkerboard)");
}

TEST(ZelShader, JsonNamingNoLiveShaderGivesNull) {
    ZelTestLog log;
    int notAShader = 0;
    char *text = nullptr;
    // Writes the address of a local int as the pointer field. That address names no live shader,
    // so parsing returns null and logs an error.
    asprintf(&text, "{\"pointer\":%lld}", static_cast<long long>(reinterpret_cast<intptr_t>(&notAShader)));
    EXPECT_EQ(ZelShader_makeFromString(text), nullptr);
    free(text);
    EXPECT_TRUE(log.contains("Error: "));
}

TEST(ZelShader, MakeFromFileSetsTheTriangleProgram) {
    // Empty vertex and geometry sources. The fragment's #include is expanded when the shader is
    // made, which the search for a function from the included file confirms.
    ZelShaderFile file("From file", "", "", "#version 120\n#include \"ZelGlslAlpha.glsl\"\nvoid main() {}\n");
    Held shader(ZelShader_makeFromFile(&file));
    EXPECT_STREQ(shader->name, "From file");
    EXPECT_STREQ(shader->triangleProgram.vertexSource, ZelShaderShaders_get("defaultPlain.vs"));
    EXPECT_NE(strstr(shader->triangleProgram.fragmentSource, "ZelGlsl_discardInvisible"), nullptr); // expanded
    EXPECT_EQ(shader->triangleProgram.geometrySource, nullptr);
    EXPECT_EQ(shader->pointProgram.vertexSource, nullptr);
    EXPECT_EQ(ZelShader_makeFromFile(nullptr), nullptr);
}

TEST(ZelShader, StripsFansAndTrianglesShareOneProgram) {
    Held shader(ZelShader_make("Shared"));
    ZelShader_addSource(shader, ZelMesh_TriangleStrip, nullptr, nullptr, flatFragment);
    GLuint names[3] = {0, 0, 0};
    int i = 0;
    // Sources were added for TriangleStrip only, yet all three triangle methods activate, and they
    // activate the same program name.
    for (ZelMesh_ElementAssemblyMethod method :
         {ZelMesh_IndividualTriangles, ZelMesh_TriangleFan, ZelMesh_TriangleStrip})
        ZelGlContext_perform([&](CGLContextObj context) {
            ZelGlProgram program{0, nullptr};
            ASSERT_TRUE(ZelShader_activate(shader, method, context, &program));
            names[i++] = program.programName;
            ZelShader_deactivate(shader, method, context);
        });
    EXPECT_NE(names[0], 0u);
    EXPECT_EQ(names[0], names[1]);
    EXPECT_EQ(names[0], names[2]);
    // Starts as true so that the false checked below must come from upload itself. No source was
    // ever added for lines.
    bool lines = true;
    ZelGlContext_perform(
        [&](CGLContextObj context) { lines = ZelShader_upload(shader, ZelMesh_LineStrip, context, nullptr); });
    EXPECT_FALSE(lines);
}

// --- Uniform values -----------------------------------------------------------------------------------------------

TEST(ZelShader, SettingANameAgainKeepsItsPlaceAndTakesTheNewType) {
    Held shader(ZelShader_make("Uniforms"));
    ZelShader_setUniform_ZelReal(shader, "first", 1);
    ZelShader_setUniform_ZelReal(shader, "second", 2);
    // Setting "first" again changes its type and value but keeps its slot, so the count stays 2.
    ZelShader_setUniform_ZelColor(shader, "first", ZelColor_makeWithRGBA(1, 0, 0, 0.5));
    ASSERT_EQ(shader->uniformCount, 2u);
    EXPECT_STREQ(shader->uniforms[0].name, "first");
    EXPECT_STREQ(shader->uniforms[0].type, "ZelColor");
    // The stored colour is premultiplied: red 1 × alpha 0.5 gives 0.5 in slot 0, and the alpha 0.5
    // stays in slot 3.
    EXPECT_FLOAT_EQ(shader->uniforms[0].value.floats[0], 0.5f);
    EXPECT_FLOAT_EQ(shader->uniforms[0].value.floats[3], 0.5f);

    // A reference-holding value is retained, and released when replaced by a plain one.
    ZelList_ZelColor colors = ZelListCreate_ZelColor();
    ZelListAppendValue_ZelColor(colors, ZelColor_makeWithRGBA(0, 1, 0, 0.5));
    ZelShader_setUniform_ZelList_ZelColor(shader, "second", colors);
    EXPECT_FLOAT_EQ(ZelListGetValue_ZelColor(colors, 1).g, 1.f); // the caller's list is unchanged
    // The stored list is a separate object from the caller's. It holds green premultiplied as 1 ×
    // 0.5 = 0.5.
    auto *stored = static_cast<ZelList_ZelColor>(uniformNamed(shader, "second")->value.list);
    EXPECT_NE(stored, colors);
    EXPECT_FLOAT_EQ(ZelListGetValue_ZelColor(stored, 1).g, 0.5f);
    // Retaining and then releasing ends the test's use of the list it created.
    ZelRetain(colors);
    ZelRelease(colors);
}

TEST(ZelShader, OpacityFollowsTheUniforms) {
    const float opaqueRed[4] = {1, 0, 0, 1};
    // Both images are opaque red, so any difference in opacity comes from whether the internal
    // format has an alpha channel, not from the pixel values.
    ZelImage withAlpha = makeSolidImage(GL_TEXTURE_2D, GL_RGBA8, 2, 2, opaqueRed);
    ZelImage withoutAlpha = makeSolidImage(GL_TEXTURE_2D, GL_RGB8, 2, 2, opaqueRed);
    ZelImage_retain(withAlpha);
    ZelImage_retain(withoutAlpha);
    // Each case applies one setting to a fresh shader and states what ZelShader_isOpaque must
    // return. Only a real uniform named "alpha" below 1 counts. An empty colour list or an image
    // whose format has alpha makes the shader non-opaque.
    struct Case {
        const char *description;
        std::function<void(ZelShader)> set;
        bool opaque;
    } cases[] = {
        {"nothing", [](ZelShader) {}, true},
        {"alpha 0.5", [](ZelShader s) { ZelShader_setUniform_ZelReal(s, "alpha", 0.5); }, false},
        {"alpha 1", [](ZelShader s) { ZelShader_setUniform_ZelReal(s, "alpha", 1); }, true},
        {"another real below 1", [](ZelShader s) { ZelShader_setUniform_ZelReal(s, "other", 0.5); }, true},
        {"translucent colour",
         [](ZelShader s) { ZelShader_setUniform_ZelColor(s, "c", ZelColor_makeWithRGBA(1, 1, 1, 0.9)); }, false},
        {"empty colour list",
         [](ZelShader s) { ZelShader_setUniform_ZelList_ZelColor(s, "l", ZelListCreate_ZelColor()); }, false},
        {"image with alpha", [&](ZelShader s) { ZelShader_setUniform_ZelImage(s, "i", withAlpha); }, false},
        {"image without alpha", [&](ZelShader s) { ZelShader_setUniform_ZelImage(s, "i", withoutAlpha); }, true},
        {"transparent", [](ZelShader s) { ZelShader_setTransparent(s, true); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        Held shader(ZelShader_make("Opacity"));
        c.set(shader);
        EXPECT_EQ(ZelShader_isOpaque(shader), c.opaque);
    }
    // A null shader counts as opaque.
    EXPECT_TRUE(ZelShader_isOpaque(nullptr));
    ZelImage_release(withAlpha);
    ZelImage_release(withoutAlpha);
}

TEST(ZelShader, CoordinateConversions) {
    // Halves the size: 1.5 gives 0.75.
    EXPECT_DOUBLE_EQ(ZelShader_samplerSizeFromZelSize(1.5), 0.75);
    const float white[4] = {1, 1, 1, 1};
    ZelImage image = makeSolidImage(GL_TEXTURE_2D, GL_RGBA8, 200, 100, white);
    ZelImage_retain(image);
    // For the 200×100 image, x stays 1 and y is flipped to 1 − 0.25 = 0.75.
    ZelPoint2d p = ZelShader_samplerCoordinatesFromZelCoordinates(image, ZelPoint2d_make(1, 0.25));
    EXPECT_FLOAT_EQ(p.x, 1.f);
    EXPECT_FLOAT_EQ(p.y, 0.75f);
    ZelImage_release(image);
    // Scales by the texture size in texels: (0.5 × 640, 0.25 × 480) = (320, 120).
    ZelPoint2d r = ZelShader_samplerRectCoordinatesFromNormalizedCoordinates(ZelPoint2d_make(0.5, 0.25), 640, 480);
    EXPECT_FLOAT_EQ(r.x, 320.f);
    EXPECT_FLOAT_EQ(r.y, 120.f);
}

// --- Compilation and activation -----------------------------------------------------------------------------------

TEST(ZelShader, AShaderWithoutSourcesHasNoProgram) {
    ZelTestLog log;
    Held shader(ZelShader_make("Empty"));
    bool activated = true, uploaded = true;
    ZelGlContext_perform([&](CGLContextObj context) {
        ZelGlProgram program{0, nullptr};
        activated = ZelShader_activate(shader, ZelMesh_IndividualTriangles, context, &program);
        // Both activate and upload fail for a shader with no sources, and each returns false
        // without throwing.
        uploaded = ZelShader_upload(shader, ZelMesh_Points, context, nullptr);
    });
    EXPECT_FALSE(activated);
    EXPECT_FALSE(uploaded);
    // The log message names the shader and the input primitive mode that has no program.
    EXPECT_TRUE(log.contains("Error: 'Empty' doesn't have a program for inputPrimitiveMode 'individualTriangles'."));
    // The lock was given back: a locking operation does not wait.
    EXPECT_TRUE(ZelShader_isOpaque(shader));
}

TEST(ZelShader, AFailedCompilationIsTriedOnce) {
    Held shader(ZelShader_make("Broken"));
    // The source is added through TriangleFan but uploaded below as individual triangles and as a
    // strip. All three share one program, so both uploads hit the same failed compile.
    ZelShader_addSource(shader, ZelMesh_TriangleFan, nullptr, nullptr, "#version 120\nvoid main() { nonsense; }\n");
    ZelShaderIssues first, second;
    bool firstResult = true, secondResult = true;
    ZelGlContext_perform([&](CGLContextObj context) {
        firstResult = ZelShader_upload(shader, ZelMesh_IndividualTriangles, context, &first);
        secondResult = ZelShader_upload(shader, ZelMesh_TriangleStrip, context, &second);
    });
    EXPECT_FALSE(firstResult);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(secondResult);
    // The second upload returns false straight away and adds no issues, so the failed compile is
    // remembered and not retried.
    EXPECT_TRUE(second.isEmpty()); // not compiled again
}

TEST(ZelShader, AttributeLocations) {
    Held shader(ZelShader_make("Attributes"));
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, flatFragment);
    bool found = false;
    // The value −2 is never a GL location, so any output left unwritten would show up as −2.
    GLint position = -2, normal = -2, textureCoordinate = -2;
    ZelGlContext_perform([&](CGLContextObj context) {
        found = ZelShader_getAttributeLocations(shader, ZelMesh_IndividualTriangles, context, &position, &normal,
                                                &textureCoordinate, nullptr);
    });
    ASSERT_TRUE(found);
    // The position attribute is at location 0. The normal comes back as −1 because the program
    // does not use one, while the texture coordinate is found.
    EXPECT_EQ(position, 0);
    EXPECT_EQ(normal, -1);
    EXPECT_GE(textureCoordinate, 0);
    EXPECT_FALSE(ZelShader_isTransformFeedback(shader));
}

/// Activates `shader` for triangles, runs `check` with the program, deactivates.
void withActivation(ZelShader shader, const std::function<void(CGLContextObj, ZelGlProgram)> &check) {
    ZelGlContext_perform([&](CGLContextObj context) {
        ZelGlProgram program{0, nullptr};
        ASSERT_TRUE(ZelShader_activate(shader, ZelMesh_IndividualTriangles, context, &program));
        check(context, program);
        ZelShader_deactivate(shader, ZelMesh_IndividualTriangles, context);
    });
}

GLint uniformInteger(ZelGlProgram program, const char *name) {
    // The value −100 marks a result that glGetUniformiv never wrote, for example when the location
    // is −1.
    GLint value = -100;
    GLint at = ZelGlProgram_getUniformLocation(program, name);
    EXPECT_NE(at, -1) << name;
    glGetUniformiv(program.programName, at, &value);
    return value;
}

std::vector<GLfloat> uniformFloats(ZelGlProgram program, const char *name, size_t count) {
    // Reads up to 16 floats, enough for a mat4, into a buffer prefilled with −100, then keeps only
    // the first `count`.
    std::vector<GLfloat> values(16, -100.f);
    GLint at = ZelGlProgram_getUniformLocation(program, name);
    EXPECT_NE(at, -1) << name;
    glGetUniformfv(program.programName, at, values.data());
    values.resize(count);
    return values;
}

TEST(ZelShader, TextureUnitsFollowUniformOrderThenNoiseTextures) {
    Held shader(ZelShader_make("Units"));
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr,
                        "#version 120\nuniform sampler2D a; uniform sampler2D b; uniform sampler2D perlinTexture;\n"
                        "uniform sampler2D gradTexture; varying vec2 fragmentTextureCoordinate;\n"
                        "void main() { vec2 t = fragmentTextureCoordinate; gl_FragColor = texture2D(a, t) + "
                        "texture2D(b, t) + texture2D(perlinTexture, t) + texture2D(gradTexture, t); }\n");
    const float red[4] = {1, 0, 0, 1};
    // "unused" does not appear in the program, so it gets no unit. "a" then takes unit 0, "b"
    // takes unit 1 even with a null image, and the two noise samplers take units 2 and 3.
    ZelShader_setUniform_ZelImage(shader, "unused", makeSolidImage(GL_TEXTURE_2D, GL_RGBA8, 2, 2, red));
    ZelShader_setUniform_ZelImage(shader, "a", makeSolidImage(GL_TEXTURE_2D, GL_RGBA8, 2, 2, red));
    ZelShader_setUniform_ZelImage(shader, "b", nullptr);
    withActivation(shader, [&](CGLContextObj, ZelGlProgram program) {
        EXPECT_EQ(uniformInteger(program, "a"), 0);
        EXPECT_EQ(uniformInteger(program, "b"), 1);
        EXPECT_EQ(uniformInteger(program, "perlinTexture"), 2);
        EXPECT_EQ(uniformInteger(program, "gradTexture"), 3);
        GLint bound = 0;
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // Unit 0 holds the texture of "a"'s image, and unit 2 holds the shared perlin texture.
        EXPECT_EQ(static_cast<GLuint>(bound), uniformNamed(shader, "a")->value.image->glTextureName);
        glActiveTexture(GL_TEXTURE2);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), ZelShader_perlinTexture);
        glActiveTexture(GL_TEXTURE0);
    });
    // Deactivation unbinds what activation bound.
    ZelGlContext_perform([&](CGLContextObj) {
        // Unit 1 is not checked because "b" holds no image, so nothing was bound there.
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE2, GL_TEXTURE3}) {
            GLint bound = -1;
            glActiveTexture(unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(bound, 0);
        }
        glActiveTexture(GL_TEXTURE0);
    });
}

TEST(ZelShader, NoiseTexturesHoldGradientsAsBytes) {
    Held shader(ZelShader_make("Noise"));
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr,
                        "#version 120\nuniform sampler2D perlinTexture; uniform sampler2D gradTexture;\n"
                        "varying vec2 fragmentTextureCoordinate;\nvoid main() { gl_FragColor = "
                        "texture2D(perlinTexture, fragmentTextureCoordinate) + texture2D(gradTexture, "
                        "fragmentTextureCoordinate); }\n");
    // An empty activation is enough to make the shader set up both noise textures before they are
    // read back.
    withActivation(shader, [](CGLContextObj, ZelGlProgram) {});
    // Sixteen integer 3-vectors. The loop below expects the perlin texel's RGB to encode the row
    // chosen by its alpha byte mod 16.
    static const int g3[16][3] = {{0, 1, 1},  {0, 1, -1},  {0, -1, 1}, {0, -1, -1}, {1, 0, 1},  {1, 0, -1},
                                  {-1, 0, 1}, {-1, 0, -1}, {1, 1, 0},  {1, -1, 0},  {-1, 1, 0}, {-1, -1, 0},
                                  {1, 0, -1}, {-1, 0, -1}, {0, -1, 1}, {0, 1, 1}};
    std::vector<unsigned char> perlin(256 * 256 * 4), grad(256 * 256 * 4);
    ZelGlContext_perform([&](CGLContextObj) {
        glBindTexture(GL_TEXTURE_2D, ZelShader_perlinTexture);
        // With GL_BGRA and 8_8_8_8_REV, each texel lies in memory as B, G, R, A. So byte 3 is
        // alpha and byte 2 is red.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, perlin.data());
        glBindTexture(GL_TEXTURE_2D, ZelShader_gradTexture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, grad.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    });
    // Row 0, column 0: v = P[P[0]] = P[151] = 17 in the reference permutation.
    EXPECT_EQ(perlin[3], 17);
    std::vector<int> seen(256, 0);
    for (size_t texel = 0; texel < 256 * 256; ++texel) {
        const unsigned char *p = &perlin[texel * 4];
        const int *g = g3[p[3] % 16];
        // Each component −1, 0 or 1 is stored as 64·g + 64, giving 0, 64 or 128. For example, row
        // {0, 1, −1} gives R=64, G=128, B=0.
        ASSERT_EQ(p[2], 64 * g[0] + 64);
        ASSERT_EQ(p[1], 64 * g[1] + 64);
        ASSERT_EQ(p[0], 64 * g[2] + 64);
        if (texel < 256)
            ++seen[p[3]]; // each row holds every value once: a permutation
        const unsigned char *q = &grad[texel * 4];
        int zeros = 0;
        for (int c = 0; c < 4; ++c) {
            // Gradient texels use only 0, 64 and 128, with exactly one 64 per texel, which means
            // exactly one zero component.
            ASSERT_TRUE(q[c] == 0 || q[c] == 64 || q[c] == 128);
            zeros += q[c] == 64;
        }
        ASSERT_EQ(zeros, 1);
    }
    for (int count : seen)
        EXPECT_EQ(count, 1);
}

TEST(ZelShader, ImageSizeUniformsFollowTheTarget) {
    const float white[4] = {1, 1, 1, 1};
    struct Case {
        GLenum target;
        const char *sampler;
        const char *sample;
        std::vector<GLfloat> rect;
    } cases[] = {
        {GL_TEXTURE_RECTANGLE, "sampler2DRect", "texture2DRect(tex, fragmentTextureCoordinate)", {0, 0, 640, 480}},
        {GL_TEXTURE_2D, "sampler2D", "texture2D(tex, fragmentTextureCoordinate)", {0, 0, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sampler);
        Held shader(ZelShader_make("Sizes"));
        std::string fragment = std::string("#version 120\n#extension GL_ARB_texture_rectangle : enable\nuniform ") +
                               c.sampler +
                               " tex;\nuniform vec4 _tex_imgRect; uniform vec2 _tex_imgSize; uniform int "
                               "_tex_flip;\nvarying vec2 fragmentTextureCoordinate;\nvoid main() { gl_FragColor = " +
                               c.sample + " + _tex_imgRect + vec4(_tex_imgSize, float(_tex_flip), 0.); }\n";
        ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragment.c_str());
        ZelShader_setUniform_ZelImage(shader, "tex", makeSolidImage(c.target, GL_RGBA8, 640, 480, white));
        withActivation(shader, [&](CGLContextObj, ZelGlProgram program) {
            EXPECT_EQ(uniformFloats(program, "_tex_imgRect", 4), c.rect);
            EXPECT_EQ(uniformFloats(program, "_tex_imgSize", 2), (std::vector<GLfloat>{640, 480}));
            EXPECT_EQ(uniformInteger(program, "_tex_flip"), 0);
        });
    }
}

TEST(ZelShader, ValuesListsAndCountersReachTheProgram) {
    Held shader(ZelShader_make("Values"));
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr,
                        "#version 120\nuniform vec4 color; uniform float weights[3]; uniform int _weights_length;\n"
                        "uniform int FRAMEINDEX; uniform float TIMEDELTA; uniform vec4 DATE; uniform bool flag;\n"
                        "uniform int count; uniform vec3 p3; uniform mat2 m;\n"
                        "void main() { gl_FragColor = color + vec4(weights[0] + weights[1] + weights[2]) + "
                        "vec4(float(_weights_length + FRAMEINDEX + count) + TIMEDELTA) + DATE + vec4(flag ? 1. : "
                        "0.) + vec4(p3, m[1][0]); }\n");
    ZelShader_setUniform_ZelColor(shader, "color", ZelColor_makeWithRGBA(1, 0, 0, 0.5));
    ZelList_ZelReal weights = ZelListCreate_ZelReal();
    for (double w : {0.25, 0.5, 0.75})
        ZelListAppendValue_ZelReal(weights, w);
    ZelShader_setUniform_ZelList_ZelReal(shader, "weights", weights);
    ZelShader_setUniform_ZelBoolean(shader, "flag", 1);
    // 2³² + 7 reaches the program as 7, since only the low 32 bits survive.
    ZelShader_setUniform_ZelInteger(shader, "count", (int64_t{1} << 32) + 7); // the low 32 bits
    ZelShader_setUniform_ZelPoint3d(shader, "p3", ZelPoint3d_make(1, 2, 3));
    auto *matrix = static_cast<float *>(malloc(sizeof(float) * 4));
    const float m[4] = {1, 2, 3, 4};
    memcpy(matrix, m, sizeof m);
    // Registered with free as its destructor, so the reference system can dispose of the malloc'd
    // matrix.
    ZelRegister(matrix, free);
    ZelShader_setUniform_mat2(shader, "m", matrix);
    // Set but not declared in the program, so activation skips it without failing.
    ZelShader_setUniform_ZelReal(shader, "notInTheProgram", 1); // skipped

    withActivation(shader, [&](CGLContextObj, ZelGlProgram program) {
        // The colour arrives premultiplied: (1, 0, 0, 0.5) becomes (0.5, 0, 0, 0.5).
        EXPECT_EQ(uniformFloats(program, "color", 4), (std::vector<GLfloat>{0.5f, 0, 0, 0.5f}));
        EXPECT_EQ(uniformFloats(program, "weights[2]", 1), (std::vector<GLfloat>{0.75f}));
        // A list uniform also sets _<name>_length, here 3.
        EXPECT_EQ(uniformInteger(program, "_weights_length"), 3);
        EXPECT_EQ(uniformInteger(program, "FRAMEINDEX"), 0);
        EXPECT_GT(uniformFloats(program, "TIMEDELTA", 1)[0], 1000.f); // since the log clock's origin
        std::vector<GLfloat> date = uniformFloats(program, "DATE", 4);
        EXPECT_GE(date[0], 2000.f);
        EXPECT_GE(date[1], 1.f);
        EXPECT_LE(date[1], 12.f);
        EXPECT_LT(date[3], 86400.f);
        EXPECT_EQ(uniformInteger(program, "flag"), 1);
        EXPECT_EQ(uniformInteger(program, "count"), 7);
        EXPECT_EQ(uniformFloats(program, "p3", 3), (std::vector<GLfloat>{1, 2, 3}));
        EXPECT_EQ(uniformFloats(program, "m", 4), (std::vector<GLfloat>{1, 2, 3, 4}));
    });
    withActivation(shader, [&](CGLContextObj, ZelGlProgram program) {
        // FRAMEINDEX was 0 on the first activation and is 1 now, and frameIndex ends at 2. So each
        // activation sends the current index and then increments it.
        EXPECT_EQ(uniformInteger(program, "FRAMEINDEX"), 1);
        // On the second activation TIMEDELTA is small, unlike the large first value, which is
        // measured from the log clock's origin.
        EXPECT_LT(uniformFloats(program, "TIMEDELTA", 1)[0], 100.f);
    });
    EXPECT_EQ(shader->frameIndex, 2);
}

TEST(ZelShader, TheContextRemembersItsCurrentProgram) {
    Held shader(ZelShader_make("Current"));
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, flatFragment);
    GLuint programName = 0;
    withActivation(shader, [&](CGLContextObj context, ZelGlProgram program) {
        programName = program.programName;
        EXPECT_EQ(ZelShaderContextMap.at(context), programName);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), programName);
    });
    ZelGlContext_perform([&](CGLContextObj context) {
        // Resetting clears both the map entry and GL's current program. The next activation then
        // makes the same program current again.
        ZelShader_resetContext(context);
        EXPECT_EQ(ZelShaderContextMap.at(context), 0u);
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0);
    });
    withActivation(shader, [&](CGLContextObj, ZelGlProgram) {
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), programName);
    });
}

TEST(ZelShader, CopiesOfTheFramebufferWithoutAFramebufferAreNoGlError) {
    Held shader(ZelShader_make("Copies"));
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr,
                        "#version 120\nuniform sampler2D colorBuffer; uniform sampler2D depthBuffer;\n"
                        "varying vec2 fragmentTextureCoordinate;\nvoid main() { gl_FragColor = "
                        "texture2D(colorBuffer, fragmentTextureCoordinate) + texture2D(depthBuffer, "
                        "fragmentTextureCoordinate); }\n");
    ZelGlContext_perform([&](CGLContextObj context) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 8, 8);
        // Drains earlier errors, so the checks below see only errors raised by activation and
        // deactivation.
        while (glGetError() != GL_NO_ERROR) {
        }
        ZelGlProgram program{0, nullptr};
        ASSERT_TRUE(ZelShader_activate(shader, ZelMesh_IndividualTriangles, context, &program));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        ASSERT_NE(shader->colorBuffer, nullptr);
        ASSERT_NE(shader->depthBuffer, nullptr);
        // The colour copy takes the 8-pixel width of the viewport.
        EXPECT_EQ(shader->colorBuffer->pixelsWide, 8u);
        EXPECT_EQ(uniformInteger(program, "colorBuffer"), 0);
        // The framebuffer copies take units 0 and 1 in the order colour, then depth.
        EXPECT_EQ(uniformInteger(program, "depthBuffer"), 1);
        ZelShader_deactivate(shader, ZelMesh_IndividualTriangles, context);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    });
    // Deactivation drops both copies again.
    EXPECT_EQ(shader->colorBuffer, nullptr);
    EXPECT_EQ(shader->depthBuffer, nullptr);
}

TEST(ZelShader, AnImageUniformNamedColorBufferSuppliesTheColourItself) {
    Held shader(ZelShader_make("Given colour"));
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr,
                        "#version 120\nuniform sampler2D colorBuffer; varying vec2 fragmentTextureCoordinate;\n"
                        "void main() { gl_FragColor = texture2D(colorBuffer, fragmentTextureCoordinate); }\n");
    const float red[4] = {1, 0, 0, 1};
    ZelShader_setUniform_ZelImage(shader, "colorBuffer", makeSolidImage(GL_TEXTURE_2D, GL_RGBA8, 2, 2, red));
    // An image uniform named colorBuffer is used as the colour source, so no copy of the
    // framebuffer is made.
    withActivation(shader, [&](CGLContextObj, ZelGlProgram) { EXPECT_EQ(shader->colorBuffer, nullptr); });
}

// --- Built-in shaders ---------------------------------------------------------------------------------------------

struct BuiltIn {
    // The name the maker must give the shader, the maker itself, the assembly methods to upload,
    // and the expected boundsScale.
    const char *name;
    std::function<ZelShader()> make;
    std::vector<ZelMesh_ElementAssemblyMethod> methods;
    float boundsScale;
};

std::vector<BuiltIn> builtIns() {
    const float red[4] = {1, 0, 0, 1};
    ZelImage image = makeSolidImage(GL_TEXTURE_2D, GL_RGBA8, 4, 4, red);
    ZelImage rectangle = makeSolidImage(GL_TEXTURE_RECTANGLE, GL_RGBA8, 4, 4, red);
    // Held for the test program's life: every shader made from them retains and releases them.
    ZelImage_retain(image);
    ZelImage_retain(rectangle);
    ZelColor blue = ZelColor_makeWithRGBA(0, 0, 1, 1);
    const std::vector<ZelMesh_ElementAssemblyMethod> all{ZelMesh_Points, ZelMesh_IndividualLines,
                                                         ZelMesh_IndividualTriangles};
    const std::vector<ZelMesh_ElementAssemblyMethod> triangles{ZelMesh_IndividualTriangles};
    // The circle and the two rounded-rectangle shaders expect a boundsScale of 0.5. The
    // alpha-passthru, rectangle-target, checkmark and gradient shaders are uploaded for triangles
    // only.
    return {
        {"Default Shader (Checkerboard)", [] { return ZelShader_makeDefaultShaderInternal(); }, all, 1},
        {"Color Shader (Lit)", [=] { return ZelShader_make_ZelColor(blue); }, all, 1},
        {"Image Shader (Lit)", [=] { return ZelShader_make_ZelImage(image); }, all, 1},
        {"Image Details Shader (Lit)", [=] { return ZelShader_makeLitImageDetailsShader(image, 1, image, image); }, all,
         1},
        {"Image Shader (Unlit)", [=] { return ZelShader_makeUnlitImageShader(image, 1); }, all, 1},
        {"Image Shader (Unlit, AlphaPassthru)",
         [=] { return ZelShader_makeUnlitAlphaPassthruImageShader(image, true); }, triangles, 1},
        {"Image Shader (GL_TEXTURE_RECTANGLE)", [=] { return ZelShader_makeGlTextureRectangleShader(rectangle, 1); },
         triangles, 1},
        {"Image Shader (GL_TEXTURE_RECTANGLE, AlphaPassthru)",
         [=] { return ZelShader_makeGlTextureRectangleAlphaPassthruShader(rectangle, false); }, triangles, 1},
        {"Color Shader (Unlit)", [=] { return ZelShader_makeUnlitColorShader(blue); }, all, 1},
        {"Circle Shader", [=] { return ZelShader_makeUnlitCircleShader(blue, 2); }, all, 0.5},
        {"Checkmark Shader", [=] { return ZelShader_makeUnlitCheckmarkShader(blue, blue, 0.1f); }, triangles, 1},
        {"Rounded Rectangle Shader", [=] { return ZelShader_makeUnlitRoundedRectangleShader(blue, 1, 0.5, 1); },
         triangles, 0.5},
        {"Rounded Rectangle Track Shader",
         [=] { return ZelShader_makeUnlitRoundedRectangleTrackShader(blue, blue, 1, 0.5, 1, true, 0.5); }, triangles,
         0.5},
        {"Linear Gradient Shader", [] { return ZelShader_makeLinearGradientShader(); }, triangles, 1},
        {"Radial Gradient Shader", [] { return ZelShader_makeRadialGradientShader(); }, triangles, 1},
        {"Frosted Glass Shader", [] { return ZelShader_makeFrostedGlassShader(); }, all, 1},
    };
}

TEST(ZelShaderBuiltIn, EveryProgramCompilesAndLinks) {
    for (const BuiltIn &builtIn : builtIns()) {
        SCOPED_TRACE(builtIn.name);
        Held shader(builtIn.make());
        ASSERT_NE(shader.shader, nullptr);
        EXPECT_STREQ(shader->name, builtIn.name);
        EXPECT_EQ(shader->boundsScale, builtIn.boundsScale);
        for (ZelMesh_ElementAssemblyMethod method : builtIn.methods) {
            SCOPED_TRACE(ZelMesh_cStringForElementAssemblyMethod(method));
            ZelShaderIssues issues;
            bool uploaded = false;
            ZelGlContext_perform(
                [&](CGLContextObj context) { uploaded = ZelShader_upload(shader, method, context, &issues); });
            EXPECT_TRUE(uploaded);
            for (const ZelShaderIssues::Issue &issue : issues.issues())
                ADD_FAILURE() << issue.stage << ":" << issue.lineNumber << ": " << issue.message;
            // For points and lines, the test expects each built-in to set an expected output
            // primitive count of 2.
            if (method != ZelMesh_IndividualTriangles) {
                EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(shader, method), 2);
            }
        }
    }
}

TEST(ZelShaderBuiltIn, MakersRefuseMissingImages) {
    const float red[4] = {1, 0, 0, 1};
    ZelImage image = makeSolidImage(GL_TEXTURE_2D, GL_RGBA8, 4, 4, red);
    ZelImage_retain(image);
    ZelColor white = ZelColor_makeWithRGBA(1, 1, 1, 1);
    // Makers that need an image return null when given a missing one.
    EXPECT_EQ(ZelShader_makeLitImageShader(nullptr, 1, white, 0.9), nullptr);
    EXPECT_EQ(ZelShader_makeGlTextureRectangleShader(nullptr, 1), nullptr);
    EXPECT_EQ(ZelShader_makeGlTextureRectangleAlphaPassthruShader(nullptr, false), nullptr);
    EXPECT_EQ(ZelShader_makeLitImageDetailsShader(image, 1, nullptr, image), nullptr);
    EXPECT_EQ(ZelShader_makeLitImageDetailsShader(image, 1, image, nullptr), nullptr);
    // The unlit image maker alone still returns a shader when given a null image.
    Held unlit(ZelShader_makeUnlitImageShader(nullptr, 1));
    EXPECT_NE(unlit.shader, nullptr);
    ZelImage_release(image);
}

TEST(ZelShaderBuiltIn, UniformValuesOfTheMakers) {
    ZelColor white = ZelColor_makeWithRGBA(1, 1, 1, 1);
    {
        Held lit(ZelShader_makeLitColorShader(white, white, 0.9));
        // Shininess 0.9 gives a specularPower of about 9.99, and 1 gives 10000.
        EXPECT_NEAR(uniformNamed(lit, "specularPower")->value.real, 9.99, 0.01);
        Held shiny(ZelShader_makeLitColorShader(white, white, 1));
        EXPECT_NEAR(uniformNamed(shiny, "specularPower")->value.real, 10000, 0.01);
    }
    {
        Held circle(ZelShader_makeUnlitCircleShader(white, 3));
        // The circle shader is given 3 and stores a sharpness of 1.
        EXPECT_EQ(uniformNamed(circle, "sharpness")->value.real, 1);
        // Given −1, 2 and 1.5 among its arguments, the track shader stores sharpness 0 and
        // roundness 1. The 1 passed for isHorizontal is stored as a ZelBoolean.
        Held track(ZelShader_makeUnlitRoundedRectangleTrackShader(white, white, -1, 2, 1.5, 1, 0.25));
        EXPECT_EQ(uniformNamed(track, "sharpness")->value.real, 0);
        EXPECT_EQ(uniformNamed(track, "roundness")->value.real, 1);
        EXPECT_STREQ(uniformNamed(track, "isHorizontal")->type, "ZelBoolean");
    }
    {
        Held frost(ZelShader_makeFrostedGlassShader());
        EXPECT_TRUE(frost->isTransparent);
        EXPECT_FALSE(ZelShader_isOpaque(frost));
        // Colour (1, 0.5, 0, 0.5) with 2 comes back as 2 and 1 in the first two slots, with alpha
        // 0.5 kept. The stored type is ZelPoint4d, not ZelColor.
        ZelShader_setFrostedGlassShaderValues(frost, ZelColor_makeWithRGBA(1, 0.5, 0, 0.5), 2, ZelPoint2d_make(0, 1), 3,
                                              -3, 0, 5, 0, 0.5, 2, 0, 2);
        const float *color = uniformNamed(frost, "color")->value.floats;
        EXPECT_STREQ(uniformNamed(frost, "color")->type, "ZelPoint4d");
        EXPECT_FLOAT_EQ(color[0], 2);
        EXPECT_FLOAT_EQ(color[1], 1);
        EXPECT_FLOAT_EQ(color[3], 0.5);
        EXPECT_FLOAT_EQ(uniformNamed(frost, "noisePosition")->value.floats[1], 2);
        EXPECT_EQ(uniformNamed(frost, "noiseAmount")->value.real, 0);
        // The values passed here are stored as noiseAmount 0, noiseScale about 10⁶,
        // chromaticAberration 2, and iterations and levels of 1.
        EXPECT_NEAR(uniformNamed(frost, "noiseScale")->value.real, 1e6, 1);
        EXPECT_EQ(uniformNamed(frost, "chromaticAberration")->value.real, 2);
        EXPECT_EQ(uniformNamed(frost, "iterations")->value.integer, 1);
        EXPECT_EQ(uniformNamed(frost, "levels")->value.integer, 1);
    }
    {
        Held linear(ZelShader_makeLinearGradientShader());
        // Start (−1, 0) is stored with y 0.5, and end (1, 1) with x 1. The 2 becomes aspect 0.5,
        // and noiseAmount reads 0.1.
        ZelShader_setLinearGradientShaderValues(linear, nullptr, ZelPoint2d_make(-1, 0), ZelPoint2d_make(1, 1), 2, 1);
        EXPECT_FLOAT_EQ(uniformNamed(linear, "start")->value.floats[1], 0.5);
        EXPECT_FLOAT_EQ(uniformNamed(linear, "end")->value.floats[0], 1);
        EXPECT_EQ(uniformNamed(linear, "aspect")->value.real, 0.5);
        EXPECT_NEAR(uniformNamed(linear, "noiseAmount")->value.real, 0.1, 1e-12);
        Held radial(ZelShader_makeRadialGradientShader());
        // A radius of −1 is stored as 0. The 200 by 100 size gives a y scale of 100/200 = 0.5.
        ZelShader_setRadialGradientShaderValues(radial, nullptr, ZelPoint2d_make(0, 0), -1, 200, 100, 0);
        EXPECT_EQ(uniformNamed(radial, "radius")->value.real, 0);
        EXPECT_FLOAT_EQ(uniformNamed(radial, "scale")->value.floats[1], 0.5);
    }
}

TEST(ZelShaderBuiltIn, GradientStrips) {
    struct Case {
        const char *description;
        std::vector<ZelColor> colors;
        unsigned long width;
        // Holds a truth value despite its GLenum type, and is compared as a bool below.
        GLenum internalFormatHasAlpha;
        double inputColorCount;
    } cases[] = {
        {"none", {}, 1, true, 0},
        {"one", {ZelColor_makeWithRGBA(0, 1, 0, 1)}, 1, false, 1},
        {"red and blue", {ZelColor_makeWithRGBA(1, 0, 0, 1), ZelColor_makeWithRGBA(0, 0, 1, 1)}, 17, false, 2},
        {"translucent", {ZelColor_makeWithRGBA(1, 0, 0, 0.5), ZelColor_makeWithRGBA(0, 0, 1, 1)}, 17, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        ZelList_ZelColor colors = ZelListCreate_ZelColor();
        for (ZelColor color : c.colors)
            ZelListAppendValue_ZelColor(colors, color);
        Held shader(ZelShader_makeLinearGradientShader());
        // Builds the strip image from the colours and sets the gradientStrip, inputColorCount and
        // stripColorCount uniforms. Zero or one colour gives a 1-texel strip, and two colours give
        // 17.
        ZelShader_setGradientStrip(shader, colors);
        ZelImage strip = ZelShader_getUniform_ZelImage(shader, "gradientStrip");
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->pixelsWide, c.width);
        EXPECT_EQ(strip->pixelsHigh, 1u);
        EXPECT_EQ(ZelGlTexture_formatHasAlphaChannel(strip->glInternalFormat),
                  static_cast<bool>(c.internalFormatHasAlpha));
        EXPECT_EQ(uniformNamed(shader, "inputColorCount")->value.real, c.inputColorCount);
        EXPECT_EQ(uniformNamed(shader, "stripColorCount")->value.real, static_cast<double>(c.width));

        const unsigned char *bgra = ZelImage_getBuffer(strip, GL_BGRA);
        ASSERT_NE(bgra, nullptr);
        if (c.colors.size() == 2) {
            // In the 17-texel strip at 4 bytes each, texels 0, 8 and 16 are the first, middle and
            // last.
            const unsigned char *first = bgra, *middle = bgra + 8 * 4, *last = bgra + 16 * 4;
            EXPECT_EQ(last[0], 255);
            EXPECT_EQ(last[2], 0);
            if (c.internalFormatHasAlpha) {
                EXPECT_EQ(first[2], 127); // premultiplied: 0.5 × 1 × 255
                EXPECT_EQ(first[3], 127);
            } else {
                EXPECT_EQ(first[2], 255);
                EXPECT_EQ(middle[2], 127);
                // Halfway from red to blue, both red and blue read 127 with full alpha.
                EXPECT_EQ(middle[0], 127);
                EXPECT_EQ(middle[3], 255);
            }
        } else if (c.colors.empty()) {
            // An empty list yields a first texel with alpha 0.
            EXPECT_EQ(bgra[3], 0);
        } else {
            EXPECT_EQ(bgra[1], 255);
        }
        ZelRetain(colors);
        ZelRelease(colors);
    }
}

} // namespace
