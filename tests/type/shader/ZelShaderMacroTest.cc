// Image macros in shader sources: input text → output text, with the problems they report.
#include "type/ZelShader.h"

#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void keepTexture(ZelGlTextureRecord *) {}

// Images over made-up texture names: the macros only read their targets, so no GL is needed.
ZelImage rectangleImage(GLuint name) {
    // Wraps the made-up texture `name` as a 640×480 RGBA8 image on the rectangle target. Its
    // release callback does nothing, so the fake name is never handed back to GL.
    return ZelImage_makeClientOwnedGlTextureRectangle(name, GL_RGBA8, 640, 480, keepTexture, nullptr);
}
// Same size, format and do-nothing callback as rectangleImage. The second test shows that this
// maker yields an image whose compiled target is GL_TEXTURE_2D.
ZelImage flatImage(GLuint name) { return ZelImage_makeClientOwned(name, GL_RGBA8, 640, 480, keepTexture, nullptr); }

// One table row: the source given to ZelShader_replaceImageMacros, the text it must be rewritten
// to, and the issue messages it must report.
struct MacroCase {
    const char *description;
    // Only a row that names an image here gets that uniform set. Every other row runs on a shader
    // with no image uniforms at all.
    const char *rectangleImageName; // an image uniform holding a rectangle texture, or NULL
    const char *input;
    const char *output;
    // Messages are expected in the order they are reported. An empty list means the expansion must
    // report nothing.
    std::vector<std::string> issues;
};

// A "//uniform ZelImage name;" placeholder becomes a real sampler declaration once a macro uses
// that name. A malformed macro call is left as it is and reported, and the argument to a
// well-formed one is kept as written.
const MacroCase macroCases[] = {
    {"no macro",
     nullptr,
     "void main() { gl_FragColor = vec4(1.); }\n",
     "void main() { gl_FragColor = vec4(1.); }\n",
     {}},
    {"pixel",
     nullptr,
     "//uniform ZelImage img;\nvec4 c = IMG_PIXEL(img, coord);\n",
     "uniform sampler2D img;\nvec4 c = VVSAMPLER_2DBYPIXEL(img, _img_imgRect, _img_imgSize, _img_flip, coord);\n",
     {}},
    {"normalised pixel",
     nullptr,
     "//uniform ZelImage img;\nvec4 c = IMG_NORM_PIXEL(img, coord);\n",
     "uniform sampler2D img;\nvec4 c = VVSAMPLER_2DBYNORM(img, _img_imgRect, _img_imgSize, _img_flip, coord);\n",
     {}},
    {"this pixel",
     nullptr,
     "//uniform ZelImage img;\nvec4 c = IMG_THIS_PIXEL(img);\n",
     "uniform sampler2D img;\nvec4 c = texture2D(img, isf_FragNormCoord);\n",
     {}},
    {"this normalised pixel",
     nullptr,
     "//uniform ZelImage img;\nvec4 c = IMG_THIS_NORM_PIXEL(img);\n",
     "uniform sampler2D img;\nvec4 c = texture2D(img, isf_FragNormCoord);\n",
     {}},
    {"space before the parenthesis",
     nullptr,
     "//uniform ZelImage img;\nIMG_PIXEL (img, c)",
     "uniform sampler2D img;\nVVSAMPLER_2DBYPIXEL (img, _img_imgRect, _img_imgSize, _img_flip, c)",
     {}},
    {"size and list length",
     nullptr,
     "vec2 s = IMG_SIZE(img); int n = LIST_LENGTH(values);",
     "vec2 s = _img_imgSize; int n = _values_length;",
     {}},
    {"size macro needs the parenthesis right after it",
     nullptr,
     "vec2 s = IMG_SIZE (img);",
     "vec2 s = IMG_SIZE (img);",
     {}},
    {"missing parenthesis",
     nullptr,
     "vec4 c = IMG_PIXEL img;",
     "vec4 c = IMG_PIXEL img;",
     {"Syntax error in IMG_PIXEL: expected '('."}},
    {"one declaration for two macros",
     nullptr,
     "//uniform ZelImage img;\nvec4 a = IMG_PIXEL(img, p);\nvec4 b = IMG_THIS_PIXEL(img);\n",
     "uniform sampler2D img;\nvec4 a = VVSAMPLER_2DBYPIXEL(img, _img_imgRect, _img_imgSize, _img_flip, p);\n"
     "vec4 b = texture2D(img, isf_FragNormCoord);\n",
     {}},
    {"rectangle texture",
     "img",
     "//uniform ZelImage img;\nvec4 a = IMG_NORM_PIXEL(img, p);\nvec4 b = IMG_THIS_PIXEL(img);\n",
     "uniform sampler2DRect img;\nvec4 a = VVSAMPLER_2DRECTBYNORM(img, _img_imgRect, _img_imgSize, _img_flip, p);\n"
     "vec4 b = texture2DRect(img, isf_FragNormCoord);\n",
     {}},
    {"placeholder missing",
     nullptr,
     "vec4 c = IMG_THIS_PIXEL(img);",
     "vec4 c = texture2D(img, isf_FragNormCoord);",
     {"Unknown image \"img\"."}},
    {"the first placeholder that starts with the name",
     "texture",
     "//uniform ZelImage texture;\n//uniform ZelImage tex;\nvec4 a = IMG_THIS_PIXEL(tex);\nvec4 b = "
     "IMG_THIS_PIXEL(texture);\n",
     "uniform sampler2D texture;\n//uniform ZelImage tex;\nvec4 a = texture2D(tex, isf_FragNormCoord);\n"
     "vec4 b = texture2DRect(texture, isf_FragNormCoord);\n",
     {"Unknown image \"texture\"."}},
    {"no terminator before the end",
     nullptr,
     "vec4 c = IMG_PIXEL(img",
     "vec4 c = IMG_PIXEL(img",
     {"Syntax error in IMG_PIXEL: expected ','."}},
    {"no closing parenthesis before the end",
     nullptr,
     "vec4 c = IMG_THIS_PIXEL(img",
     "vec4 c = IMG_THIS_PIXEL(img",
     {"Syntax error in IMG_THIS_PIXEL: expected ')'."}},
    {"unfinished size macro", nullptr, "vec2 s = IMG_SIZE(img", "vec2 s = IMG_SIZE(img", {}},
};

// Each row gets a fresh shader, so an image uniform or target recorded for one row cannot leak
// into the next.
TEST(ZelShaderMacro, ExpandsSourcesForTheTargetsOfTheirImages) {
    for (const MacroCase &c : macroCases) {
        SCOPED_TRACE(c.description);
        ZelShader shader = ZelShader_make("Macros");
        // Balanced by the ZelShader_release at the end of the row, so each row's shader is given
        // back before the next one is made.
        ZelShader_retain(shader);
        // With no rectangle image held, every sampling macro expands to its 2D form (sampler2D,
        // texture2D, VVSAMPLER_2DBY...).
        if (c.rectangleImageName)
            ZelShader_setUniform_ZelImage(shader, c.rectangleImageName, rectangleImage(1001));
        std::string source = c.input;
        ZelShaderIssues issues;
        // The expansion rewrites `source` in place and adds each problem to `issues` instead of
        // logging it.
        ZelShader_replaceImageMacros(shader, source, ZelShaderFile::Fragment, &issues);
        EXPECT_EQ(source, c.output);
        std::vector<std::string> messages;
        // Issues from macro expansion take the stage passed in and carry NoLine, because they come
        // from the text as a whole.
        for (const ZelShaderIssues::Issue &issue : issues.issues()) {
            EXPECT_EQ(issue.stage, ZelShaderFile::Fragment);
            EXPECT_EQ(issue.lineNumber, ZelShaderIssues::NoLine);
            messages.push_back(issue.message);
        }
        EXPECT_EQ(messages, c.issues);
        ZelShader_release(shader);
    }
}

TEST(ZelShaderMacro, RecordsTheTargetCompiledForOnlyWhenAnImageIsHeld) {
    ZelShader shader = ZelShader_make("Targets");
    ZelShader_retain(shader);
    ZelShader_setUniform_ZelImage(shader, "rect", rectangleImage(1002));
    ZelShader_setUniform_ZelImage(shader, "flat", flatImage(1003));
    // Setting a null image still creates the "none" uniform. Its placeholder becomes sampler2D,
    // but its compiledTarget stays 0, as the last check shows.
    ZelShader_setUniform_ZelImage(shader, "none", nullptr);
    std::string source = "//uniform ZelImage rect;\n//uniform ZelImage flat;\n//uniform ZelImage none;\n"
                         "IMG_THIS_PIXEL(rect) IMG_THIS_PIXEL(flat) IMG_THIS_PIXEL(none)";
    ZelShader_replaceImageMacros(shader, source, ZelShaderFile::Fragment, nullptr);
    EXPECT_EQ(source, "uniform sampler2DRect rect;\nuniform sampler2D flat;\nuniform sampler2D none;\n"
                      "texture2DRect(rect, isf_FragNormCoord) texture2D(flat, isf_FragNormCoord) "
                      "texture2D(none, isf_FragNormCoord)");
    // Uniforms keep the order in which they were first set, here rect, flat, none. So indexes 0 to
    // 2 match the three calls above.
    EXPECT_EQ(shader->uniforms[0].compiledTarget, static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(shader->uniforms[1].compiledTarget, static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_EQ(shader->uniforms[2].compiledTarget, 0u);
    ZelShader_release(shader);
}

TEST(ZelShaderMacro, WithoutAnIssuesObjectProblemsAreLogged) {
    ZelTestLog log;
    std::string source = "IMG_PIXEL img; IMG_THIS_PIXEL(other)";
    // With neither a shader nor an issues object, both problems go to the log. The malformed
    // IMG_PIXEL is left untouched while the valid macro after it is still expanded. The Vertex
    // stage still yields isf_FragNormCoord.
    ZelShader_replaceImageMacros(nullptr, source, ZelShaderFile::Vertex, nullptr);
    EXPECT_EQ(source, "IMG_PIXEL img; texture2D(other, isf_FragNormCoord)");
    EXPECT_EQ(log.count("Syntax error in IMG_PIXEL: expected '('."), 1u);
    EXPECT_EQ(log.count("Unknown image \"other\"."), 1u);
}

TEST(ZelShaderMacro, OneSamplingPassKeepsTheFirstTargetOfEachName) {
    ZelShader shader = ZelShader_make("Pass");
    ZelShader_retain(shader);
    // `images` maps each name to a target and is updated by the pass. "img" starts as rectangle,
    // and "other" is absent.
    std::map<std::string, GLenum> images{{"img", GL_TEXTURE_RECTANGLE}};
    std::string source = "IMG_PIXEL(img, a) IMG_PIXEL(other, b)";
    // Called directly with the macro name, a flag set to false, and the replacement names for the
    // 2D and rectangle targets. Both calls here produce the 2D name "TWO_D", each with the name's
    // own _imgRect, _imgSize and _flip uniforms added.
    ZelShader_replaceImageMacro(shader, source, images, "IMG_PIXEL", false, "TWO_D", "RECT", ZelShaderFile::Fragment,
                                nullptr);
    EXPECT_EQ(source, "TWO_D(img, _img_imgRect, _img_imgSize, _img_flip, a) "
                      "TWO_D(other, _other_imgRect, _other_imgSize, _other_flip, b)");
    // After the pass, "img" keeps the target it already had, and "other" is added with
    // GL_TEXTURE_2D.
    EXPECT_EQ(images.at("img"), static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(images.at("other"), static_cast<GLenum>(GL_TEXTURE_2D));

    std::string sizes = "IMG_SIZE(a) + IMG_SIZE(b)";
    // The size pass builds "_<argument>_<suffix>". For example, IMG_SIZE(a) with suffix "imgSize"
    // becomes _a_imgSize.
    ZelShader_replaceSizeMacro(shader, sizes, "IMG_SIZE", "imgSize");
    EXPECT_EQ(sizes, "_a_imgSize + _b_imgSize");
    ZelShader_release(shader);
}

} // namespace
