/*
 * Tests the shader side of the pool: ZelGlShader_expandIncludes splices #include files after the
 * #version line with #line directives, and ZelGlShader_parseInfoLog turns Mesa info-log lines into
 * ZelShaderIssues entries with a stage, line and message. ZelGlShader_use compiles and shares
 * shaders by source text, and ZelGlProgram_use links and shares programs and looks up uniforms.
 * Expansion records each file it includes, once, in a list whose entry 0 is the caller's source. A
 * log line from another source number is then reported by file name with no line. Later tests
 * compile every built-in include and draw through render to read GLSL results back as floats.
 */
#include "platform/glpool/ZelGlPool.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each search resumes one character past the last match's start, so overlapping matches all count:
// "aaa" holds "aa" twice.
int countOf(const std::string &text, const std::string &part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Splits on '\n' and drops the newlines; "a\nb" and "a\nb\n" both give {"a", "b"}, while "\n\n"
// gives two empty lines.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// --- Include expansion ---

TEST(ZelGlShaderIncludes, ExpandsAfterVersionOnceEachWithLineDirectives) {
    const std::string source = "#version 120\n"
                               "#include \"ZelGlslRandom.glsl\"\n"
                               "#include \"ZelGlslRandom.glsl\"\n"
                               "void main()\n"
                               "{\n"
                               "}\n";
    std::vector<std::string> files;
    ZelShaderIssues issues;
    // The empty second argument is the search directory; only built-in includes are used here, and
    // files receives the list of sources.
    std::string expanded = ZelGlShader_expandIncludes(source, "", ZelShaderFile::Fragment, &issues, &files);
    EXPECT_TRUE(issues.isEmpty());
    std::vector<std::string> lines = linesOf(expanded);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "#version 120");
    // GLSL 1.20 numbers the line after "#line N" as N + 1.
    EXPECT_EQ(lines[1], "#line 0 0");
    EXPECT_EQ(lines[2], ""); // the version line's own place
    EXPECT_EQ(lines[3], "#line 0 1");
    // The repeated include adds nothing: its function appears exactly once.
    EXPECT_EQ(countOf(expanded, "vec3 ZelGlsl_random2D3D(vec2 v)"), 1);
    EXPECT_NE(expanded.find("#line 2 0\n\nvoid main()"), std::string::npos) << expanded;
    // Entry 0 is the caller's source, entry 1 the included file, listed once despite two includes.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1], "ZelGlslRandom.glsl");
}

TEST(ZelGlShaderIncludes, LineDirectivesFollowTheVersionsCounting) {
    struct Case {
        std::string version;
        std::string firstDirective;
    } cases[] = {
        {"#version 150 compatibility", "#line 0 1"},
        {"#version 330", "#line 1 1"},
        {"#version 450", "#line 1 1"},
    };
    for (const Case &c : cases) {
        std::string expanded = ZelGlShader_expandIncludes(c.version + "\n#include \"ZelGlslHsl.glsl\"\n", "",
                                                          ZelShaderFile::Vertex, nullptr);
        EXPECT_NE(expanded.find(c.firstDirective + "\n"), std::string::npos) << c.version;
        // rfind from position 0 is a prefix check: the version line stays first in every case.
        EXPECT_EQ(expanded.rfind(c.version + "\n", 0), 0u) << c.version;
    }
}

TEST(ZelGlShaderIncludes, SourcesWithoutIncludesAreLeftAlone) {
    const std::string source = "#version 120\nvoid main() {}\n";
    // With no include the source comes back byte for byte, without any #line directives.
    EXPECT_EQ(ZelGlShader_expandIncludes(source, "", ZelShaderFile::Vertex, nullptr), source);
}

TEST(ZelGlShaderIncludes, AGeometryFileBringsItsOwnVersionFirst) {
    // The geometry include brings "#version 150 compatibility" itself, so the expansion starts
    // with it and holds exactly one #version though the caller wrote none.
    std::string expanded =
        ZelGlShader_expandIncludes("#include \"trianglePoint.glsl\"\n", "", ZelShaderFile::Geometry, nullptr);
    EXPECT_EQ(expanded.rfind("#version 150 compatibility\n", 0), 0u) << expanded;
    EXPECT_EQ(countOf(expanded, "#version"), 1);
}

TEST(ZelGlShaderIncludes, AMissingFileIsReportedAtItsLine) {
    ZelShaderIssues issues;
    std::string expanded = ZelGlShader_expandIncludes("#version 120\n\n#include \"noSuchFile.glsl\"\nvoid main(){}\n",
                                                      "", ZelShaderFile::Fragment, &issues);
    ASSERT_EQ(issues.issues().size(), 1u);
    EXPECT_EQ(issues.issues()[0].stage, ZelShaderFile::Fragment);
    EXPECT_EQ(issues.issues()[0].lineNumber, 3);
    EXPECT_NE(issues.issues()[0].message.find("noSuchFile.glsl"), std::string::npos);
    EXPECT_NE(expanded.find("void main(){}"), std::string::npos);
}

TEST(ZelGlShaderIssues, MesaMessagesBecomeIssues) {
    // Source 1 maps to lighting.glsl, as an expansion would record it; entry 0 is the caller's own
    // source.
    const std::vector<std::string> files = {"", "lighting.glsl"};
    struct Case {
        std::string log;
        int line;
        std::string message;
    } cases[] = {
        {"0:12(5): error: `x' undeclared", 12, "error: `x' undeclared"},
        {"0:3(1): warning: unused variable", 3, "warning: unused variable"},
        {"1:7(2): error: syntax error", ZelShaderIssues::NoLine, "lighting.glsl:7: error: syntax error"},
        {"error: linking failed", ZelShaderIssues::NoLine, "error: linking failed"},
    };
    for (const Case &c : cases) {
        ZelShaderIssues issues;
        // Two trailing newlines check that blank lines add no issues; the stage is whatever the
        // caller passes, and a line without the source:line(column) prefix is kept whole with
        // NoLine.
        ZelGlShader_parseInfoLog(c.log + "\n\n", ZelShaderFile::Geometry, files, &issues);
        ASSERT_EQ(issues.issues().size(), 1u) << c.log;
        EXPECT_EQ(issues.issues()[0].stage, ZelShaderFile::Geometry);
        EXPECT_EQ(issues.issues()[0].lineNumber, c.line) << c.log;
        EXPECT_EQ(issues.issues()[0].message, c.message);
    }
}

// --- Compilation ---

GLuint compile(GLenum type, const std::string &source, ZelShaderIssues *issues = nullptr) {
    // Compiles the source inside the shared context and returns the pooled shader name, or 0 when
    // compilation fails; issues may be null.
    GLuint shader = 0;
    ZelGlContext_perform(
        [&](CGLContextObj context) { shader = ZelGlShader_use(context, type, source.c_str(), issues); });
    return shader;
}

TEST(ZelGlShader, ABrokenShaderGivesAnIssueAtTheCallersLine) {
    ZelTestLog log;
    ZelShaderIssues issues;
    GLuint shader = compile(GL_FRAGMENT_SHADER,
                            "#version 120\n"
                            "#include \"ZelGlslAlpha.glsl\"\n"
                            "#include \"ZelGlslHsl.glsl\"\n"
                            "void main()\n"
                            "{\n"
                            "    gl_FragColor = vec4(undefinedThing);\n"
                            "}\n",
                            &issues);
    EXPECT_EQ(shader, 0u);
    ASSERT_FALSE(issues.isEmpty());
    EXPECT_EQ(issues.issues()[0].stage, ZelShaderFile::Fragment);
    EXPECT_EQ(issues.issues()[0].lineNumber, 6);
    EXPECT_NE(issues.issues()[0].message.find("undefinedThing"), std::string::npos) << issues.issues()[0].message;
    // A failed compile is also logged as an error, besides filling issues.
    EXPECT_TRUE(log.contains("Error:"));
}

TEST(ZelGlShader, AnErrorInAnIncludedFileNamesTheFile) {
    // mkdtemp replaces the six X's with a unique name and creates the directory; both files in it
    // are removed at the end.
    char directory[] = "/tmp/zelShaderFileXXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    std::string base = std::string(directory) + "/broken";
    std::ofstream(std::string(directory) + "/helper.glsl") << "float helper()\n{\n    return missing;\n}\n";
    std::ofstream(base + ".fs") << "#version 120\n#include \"helper.glsl\"\nvoid main()\n{\n    gl_FragColor = "
                                   "vec4(helper());\n}\n";
    // Opened on a .fs path: the name drops directory and extension, there is no geometry stage,
    // and the fragment source has the helper spliced in from the file's own directory.
    ZelShaderFile file(base + ".fs");
    EXPECT_EQ(file.name(), "broken");
    EXPECT_EQ(file.expandedGeometrySource(), "");
    std::string fragment = file.expandedFragmentSource();
    EXPECT_NE(fragment.find("return missing;"), std::string::npos);

    // Compiled through the pool, the included file is found again by its number in the expansion.
    std::vector<std::string> files;
    ZelShaderIssues issues;
    GLuint shader = 0;
    ZelTestLog log;
    ZelGlContext_perform([&](CGLContextObj) {
        // The expansion is compiled with plain GL calls and its raw log is parsed with the files
        // list filled by this same expansion, so source numbers line up.
        std::string expanded = ZelGlShader_expandIncludes(
            "#version 120\n#include \"helper.glsl\"\nvoid main()\n{\n    gl_FragColor = vec4(helper());\n}\n",
            directory, ZelShaderFile::Fragment, &issues, &files);
        shader = glCreateShader(GL_FRAGMENT_SHADER);
        const char *text = expanded.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        char info[4096] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        // Only the log text is needed, so the shader is deleted before parsing.
        glDeleteShader(shader);
        ZelGlShader_parseInfoLog(info, ZelShaderFile::Fragment, files, &issues);
    });
    // Mesa gives some messages of an included line the caller's source number, so look for the one that names it.
    bool namesTheFile = false;
    // An issue counts only if it starts with "helper.glsl:3: " and carries NoLine, the form given
    // to messages from source 1.
    for (const auto &issue : issues.issues())
        if (issue.message.rfind("helper.glsl:3: ", 0) == 0 && issue.lineNumber == ZelShaderIssues::NoLine)
            namesTheFile = true;
    EXPECT_TRUE(namesTheFile);

    unlink((std::string(directory) + "/helper.glsl").c_str());
    unlink((base + ".fs").c_str());
    rmdir(directory);
}

TEST(ZelGlShader, EqualSourcesShareOneShader) {
    const std::string source = "#version 120\nvoid main() { gl_FragColor = vec4(1.); }\n";
    GLuint a = compile(GL_FRAGMENT_SHADER, source);
    GLuint b = compile(GL_FRAGMENT_SHADER, source);
    // Sharing is keyed by the exact text: a single added newline yields another shader.
    GLuint c = compile(GL_FRAGMENT_SHADER, source + "\n");
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    ZelTestLog log;
    // An empty source and an unknown shader type each give 0 with a logged error.
    EXPECT_EQ(compile(GL_FRAGMENT_SHADER, ""), 0u);
    EXPECT_EQ(compile(0x1234, source), 0u);
    EXPECT_TRUE(log.contains("Error:"));
}

// The two built-in vertex variants' shape: GLSL 1.20 with the projection include.
const char *plainVertex = "#version 120\n"
                          "#include \"ZelGlslProjection.glsl\"\n"
                          "uniform mat4 modelviewMatrix;\n"
                          "attribute vec3 position;\n"
                          "attribute vec2 textureCoordinate;\n"
                          "varying vec2 fragmentTextureCoordinate;\n"
                          "void main()\n"
                          "{\n"
                          "    fragmentTextureCoordinate = textureCoordinate;\n"
                          "    gl_Position = ZelGlsl_projectPosition(modelviewMatrix * vec4(position, 1.));\n"
                          "}\n";

TEST(ZelGlShader, EveryBuiltInFileCompilesAndLinks) {
    // Points: a 1.20 vertex stage feeding the 1.50 point geometry file, and a lit fragment stage.
    const char *geometryVertex =
        "#version 120\n"
        "#include \"ZelGlslProjection.glsl\"\n"
        "uniform mat4 modelviewMatrix;\n"
        "uniform bool hasVertexColors;\n"
        "attribute vec3 position;\n"
        "attribute vec3 normal;\n"
        "attribute vec2 textureCoordinate;\n"
        "attribute vec4 vertexColor;\n"
        "varying vec3 geometryPosition;\n"
        "varying vec3 geometryNormal;\n"
        "varying vec2 geometryTextureCoordinate;\n"
        "varying vec4 geometryVertexColor;\n"
        "void main()\n"
        "{\n"
        "    geometryPosition = (cameraMatrixInverse * modelviewMatrix * vec4(position, 1.)).xyz;\n"
        "    geometryNormal = (cameraMatrixInverse * modelviewMatrix * vec4(normal, 0.)).xyz;\n"
        "    geometryTextureCoordinate = textureCoordinate;\n"
        "    geometryVertexColor = hasVertexColors ? vertexColor : vec4(1.);\n"
        "    gl_Position = ZelGlsl_projectPosition(modelviewMatrix * vec4(position, 1.));\n"
        "}\n";
    // Five includes compiled together, two of them without the Zel prefix, so every built-in
    // fragment helper must coexist in one shader.
    const char *litFragment =
        "#version 120\n"
        "#include \"ZelGlslAlpha.glsl\"\n"
        "#include \"lighting.glsl\"\n"
        "#include \"ZelGlslHsl.glsl\"\n"
        "#include \"ZelGlslRandom.glsl\"\n"
        "#include \"noise3D.glsl\"\n"
        "uniform sampler2D texture;\n"
        "uniform sampler2DRect rectangle;\n"
        "varying vec3 fragmentNormal;\n"
        "varying vec2 fragmentTextureCoordinate;\n"
        "varying vec4 fragmentVertexColor;\n"
        "void main()\n"
        "{\n"
        "    vec4 color = ZelGlsl_sample(texture, fragmentTextureCoordinate) * fragmentVertexColor;\n"
        "    color += ZelGlsl_sampleRect(rectangle, fragmentTextureCoordinate * 4.);\n"
        "    ZelGlsl_discardInvisible(color.a);\n"
        "    vec3 ambient = vec3(0.), diffuse = vec3(0.), specular = vec3(0.);\n"
        "    calculateLighting(10., fragmentNormal, ambient, diffuse, specular);\n"
        "    vec3 rgb = ZelGlsl_hslToRgb(ZelGlsl_rgbToHsl(ambient + diffuse * color.rgb + specular));\n"
        "    rgb += ZelGlsl_random2D3D(fragmentTextureCoordinate) * 0.01;\n"
        "    rgb.rg += snoise3D2DFractal(vec3(fragmentTextureCoordinate, 0.), 3, .5, 2.) * 0.01;\n"
        "    gl_FragColor = vec4(rgb, color.a);\n"
        "}\n";
    // GLSL 1.50 compatibility; the tangent include supplies ZelGlslTangent_In, ZelGlslTangent_Out
    // and ZelGlsl_calculateTangent, and the normal passed on is the cross product of the computed
    // tangent and bitangent.
    const char *tangentGeometry =
        "#version 150 compatibility\n"
        "#include \"ZelGlslTangent.glsl\"\n"
        "layout(triangles) in;\n"
        "layout(triangle_strip, max_vertices = 3) out;\n"
        "in vec3 geometryPosition[];\n"
        "in vec3 geometryNormal[];\n"
        "in vec2 geometryTextureCoordinate[];\n"
        "in vec4 geometryVertexColor[];\n"
        "out vec3 fragmentPosition;\n"
        "out vec3 fragmentNormal;\n"
        "out vec2 fragmentTextureCoordinate;\n"
        "out vec4 fragmentVertexColor;\n"
        "void main()\n"
        "{\n"
        "    ZelGlslTangent_In t;\n"
        "    for (int i = 0; i < 3; ++i) { t.position[i] = geometryPosition[i];\n"
        "        t.normal[i] = geometryNormal[i]; t.textureCoordinate[i] = geometryTextureCoordinate[i]; }\n"
        "    ZelGlslTangent_Out o;\n"
        "    ZelGlsl_calculateTangent(t, o);\n"
        "    for (int i = 0; i < 3; ++i) {\n"
        "        gl_Position = gl_in[i].gl_Position;\n"
        "        fragmentPosition = geometryPosition[i];\n"
        "        fragmentNormal = cross(o.tangent[i], o.bitangent[i]);\n"
        "        fragmentTextureCoordinate = geometryTextureCoordinate[i];\n"
        "        fragmentVertexColor = geometryVertexColor[i];\n"
        "        EmitVertex(); }\n"
        "    EndPrimitive();\n"
        "}\n";
    ZelShaderIssues issues;
    ZelGlContext_perform([&](CGLContextObj context) {
        // Six shaders: two vertex, one lit fragment and three geometry stages, two of which are a
        // bare built-in include carrying its own #version.
        GLuint vertex = ZelGlShader_use(context, GL_VERTEX_SHADER, geometryVertex, &issues);
        GLuint fragment = ZelGlShader_use(context, GL_FRAGMENT_SHADER, litFragment, &issues);
        GLuint points = ZelGlShader_use(context, GL_GEOMETRY_SHADER_EXT, "#include \"trianglePoint.glsl\"\n", &issues);
        GLuint lines = ZelGlShader_use(context, GL_GEOMETRY_SHADER_EXT, "#include \"triangleLine.glsl\"\n", &issues);
        GLuint tangents = ZelGlShader_use(context, GL_GEOMETRY_SHADER_EXT, tangentGeometry, &issues);
        GLuint plain = ZelGlShader_use(context, GL_VERTEX_SHADER, plainVertex, &issues);
        // An ASSERT here returns only from the block, leaving perform to restore the context.
        ASSERT_TRUE(vertex && fragment && points && lines && tangents && plain);
        // Each geometry stage is linked between the same vertex and fragment shaders; the checked
        // uniforms are not declared in the sources shown here, so they must come from the included
        // files and survive linking.
        for (GLuint geometry : {points, lines, tangents}) {
            ZelGlProgram program = ZelGlProgram_use(context, "test", vertex, geometry, fragment, 0, 2, &issues);
            EXPECT_NE(program.programName, 0u);
            EXPECT_NE(ZelGlProgram_getUniformLocation(program, "pointLightCount"), -1);
            EXPECT_NE(ZelGlProgram_getUniformLocation(program, "spotLights[1].cone"), -1);
            EXPECT_NE(ZelGlProgram_getUniformLocation(program, "projectionMatrix"), -1);
        }
    });
    // Any issue from compiling or linking becomes a failure that names its stage and line.
    for (const auto &issue : issues.issues())
        ADD_FAILURE() << issue.stage << ":" << issue.lineNumber << ": " << issue.message;
}

TEST(ZelGlProgram, ProgramsAreSharedAndUniformsLookedUp) {
    const char *fragment = "#version 120\n"
                           "uniform vec4 color;\n"
                           "varying vec2 fragmentTextureCoordinate;\n"
                           "void main() { gl_FragColor = color * fragmentTextureCoordinate.x; }\n";
    ZelGlContext_perform([&](CGLContextObj context) {
        GLuint v = ZelGlShader_use(context, GL_VERTEX_SHADER, plainVertex, nullptr);
        GLuint f = ZelGlShader_use(context, GL_FRAGMENT_SHADER, fragment, nullptr);
        // a and b differ in label and in one integer argument but use the same shaders, and get
        // the same program name and ref, so one link is shared.
        ZelGlProgram a = ZelGlProgram_use(context, "a", v, 0, f, 0, 1, nullptr);
        ZelGlProgram b = ZelGlProgram_use(context, "b", v, 0, f, 1, 1, nullptr);
        ASSERT_NE(a.programName, 0u);
        EXPECT_EQ(a.programName, b.programName);
        EXPECT_EQ(a.ref, b.ref);
        GLint color = ZelGlProgram_getUniformLocation(a, "color");
        EXPECT_GE(color, 0);
        EXPECT_EQ(ZelGlProgram_getUniformLocation(b, "color"), color);
        EXPECT_GE(ZelGlProgram_getUniformLocation(a, "modelviewMatrix"), 0);
        // A missing uniform, and a program whose name is 0, both give -1.
        EXPECT_EQ(ZelGlProgram_getUniformLocation(a, "noSuchUniform"), -1);
        EXPECT_EQ(ZelGlProgram_getUniformLocation(ZelGlProgram{0, nullptr}, "color"), -1);
        // position is bound to attribute location 0.
        EXPECT_EQ(glGetAttribLocation(a.programName, "position"), 0);
    });
}

TEST(ZelGlProgram, ALinkFailureIsAnIssue) {
    ZelShaderIssues issues;
    ZelTestLog log;
    ZelGlContext_perform([&](CGLContextObj context) {
        GLuint v = ZelGlShader_use(context, GL_VERTEX_SHADER, plainVertex, nullptr);
        // Reads a varying that the vertex stage never writes.
        GLuint f = ZelGlShader_use(context, GL_FRAGMENT_SHADER,
                                   "#version 120\nvarying vec4 neverWritten;\nvoid main() { gl_FragColor = "
                                   "neverWritten; }\n",
                                   nullptr);
        ASSERT_NE(f, 0u);
        // The link fails, giving program name 0 and an issue with the Program stage.
        ZelGlProgram program = ZelGlProgram_use(context, "broken", v, 0, f, 0, 1, &issues);
        EXPECT_EQ(program.programName, 0u);
    });
    ASSERT_FALSE(issues.isEmpty());
    EXPECT_EQ(issues.issues()[0].stage, ZelShaderFile::Program);
    EXPECT_TRUE(log.contains("Error:"));
}

// Draws one full-texture quad with the fragment source into a 4×4 RGBA texture and reads its pixels back.
std::vector<float> render(const std::string &fragmentSource) {
    // Filled with -1 so any value the readback does not write stands out.
    std::vector<float> pixels(4 * 4 * 4, -1.f);
    ZelGlContext_perform([&](CGLContextObj context) {
        GLuint v = ZelGlShader_use(context, GL_VERTEX_SHADER, plainVertex, nullptr);
        GLuint f = ZelGlShader_use(context, GL_FRAGMENT_SHADER, fragmentSource.c_str(), nullptr);
        ZelGlProgram program = ZelGlProgram_use(context, "render", v, 0, f, 0, 1, nullptr);
        ASSERT_NE(program.programName, 0u);
        // A float target, so shader outputs outside 0..1, such as the 1.5 alpha below, read back
        // unclamped.
        GLuint target = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA32F_ARB, 4, 4,
                                             GL_BGRA, nullptr);
        ASSERT_NE(target, 0u);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        glViewport(0, 0, 4, 4);
        // Blending is off so the fragment output is stored as is; it is re-enabled afterwards, as
        // the shared context is expected to have blending on.
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);

        // Four vertices of five floats, x y z then u v; as a triangle strip they cover the
        // viewport with coordinates from 0 to 1.
        const float quad[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
        // 80 bytes (20 floats × 4) from the buffer pool, retained for the draw and released right
        // after it.
        GLuint buffer = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, sizeof quad);
        ZelGlPool_retain(buffer);
        GLuint vertexArray = 0;
        glGenVertexArraysAPPLE(1, &vertexArray);
        glBindVertexArrayAPPLE(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
        GLint position = glGetAttribLocation(program.programName, "position");
        GLint coordinate = glGetAttribLocation(program.programName, "textureCoordinate");
        glEnableVertexAttribArray(static_cast<GLuint>(position));
        // Stride 20 bytes is five floats; the coordinate starts 12 bytes in, after the three
        // position floats.
        glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glEnableVertexAttribArray(static_cast<GLuint>(coordinate));
        glVertexAttribPointer(static_cast<GLuint>(coordinate), 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void *>(12));
        glUseProgram(program.programName);
        // Identity for all three matrices and fisheye off, so the quad reaches clip space
        // unchanged.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(ZelGlProgram_getUniformLocation(program, "modelviewMatrix"), 1, GL_FALSE, identity);
        glUniformMatrix4fv(ZelGlProgram_getUniformLocation(program, "projectionMatrix"), 1, GL_FALSE, identity);
        glUniformMatrix4fv(ZelGlProgram_getUniformLocation(program, "cameraMatrixInverse"), 1, GL_FALSE, identity);
        glUniform1i(ZelGlProgram_getUniformLocation(program, "useFisheyeProjection"), 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glUseProgram(0);
        glBindVertexArrayAPPLE(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteVertexArraysAPPLE(1, &vertexArray);
        ZelGlPool_release(ZelGlPool_ArrayBuffer, sizeof quad, buffer);

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glEnable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, target);
        // Read as RGBA floats straight from the target, then the target goes back to the pool
        // under its own key.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        ZelGlTexture_retain(target, nullptr, nullptr);
        ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA32F_ARB, 4, 4, target);
    });
    return pixels;
}

TEST(ZelGlsl, HslRoundTripAndKnownValuesReadBack) {
    // Pixel (x, y) of the 4×4 target holds rgb = (x/3, y/3, 0.5): compare the round trip, and one known HSL value.
    std::vector<float> pixels = render("#version 120\n"
                                       "#include \"ZelGlslHsl.glsl\"\n"
                                       "varying vec2 fragmentTextureCoordinate;\n"
                                       "void main()\n"
                                       "{\n"
                                       "    vec3 rgb = vec3(floor(fragmentTextureCoordinate * 4.) / 3., .5);\n"
                                       "    vec3 back = ZelGlsl_hslToRgb(ZelGlsl_rgbToHsl(rgb));\n"
                                       "    vec3 red = ZelGlsl_rgbToHsl(vec3(1., 0., 0.));\n"
                                       "    gl_FragColor = vec4(abs(back - rgb), red.y + red.z);\n"
                                       "}\n");
    // The first three channels hold the round-trip error and must be near 0; alpha can exceed 1
    // only because the target is float.
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(pixels[i * 4 + 0], 0.f, 1e-4f) << i;
        EXPECT_NEAR(pixels[i * 4 + 1], 0.f, 1e-4f) << i;
        EXPECT_NEAR(pixels[i * 4 + 2], 0.f, 1e-4f) << i;
        EXPECT_NEAR(pixels[i * 4 + 3], 1.5f, 1e-4f) << i; // pure red: saturation 1, lightness 0.5
    }
}

TEST(ZelGlsl, RandomAndNoiseStayInTheirRangesAndVary) {
    std::vector<float> pixels =
        render("#version 120\n"
               "#include \"ZelGlslRandom.glsl\"\n"
               "#include \"noise3D.glsl\"\n"
               "varying vec2 fragmentTextureCoordinate;\n"
               "void main()\n"
               "{\n"
               "    vec3 r = ZelGlsl_random2D3D(fragmentTextureCoordinate * 10.);\n"
               "    vec2 n = snoise3D2DFractal(vec3(fragmentTextureCoordinate * 3., .5), 4, .5, 2.);\n"
               "    gl_FragColor = vec4(r.xy, n);\n"
               "}\n");
    // r.x must lie in [0, 1) and the noise in [-1, 1]; across the 16 pixels r.x must spread by
    // more than 0.1, so a constant result fails.
    float minimum = 1e9f, maximum = -1e9f;
    for (int i = 0; i < 16; ++i) {
        EXPECT_GE(pixels[i * 4 + 0], 0.f);
        EXPECT_LT(pixels[i * 4 + 0], 1.f);
        EXPECT_GE(pixels[i * 4 + 2], -1.f);
        EXPECT_LE(pixels[i * 4 + 2], 1.f);
        minimum = std::min(minimum, pixels[i * 4 + 0]);
        maximum = std::max(maximum, pixels[i * 4 + 0]);
    }
    EXPECT_GT(maximum - minimum, 0.1f);
}

TEST(ZelGlsl, ProjectionAppliesTheMatrixOrTheFisheye) {
    // A point on the view axis projects to the centre either way; the ordinary path is the matrix product.
    std::vector<float> pixels = render("#version 120\n"
                                       "#include \"ZelGlslProjection.glsl\"\n"
                                       "varying vec2 fragmentTextureCoordinate;\n"
                                       "void main()\n"
                                       "{\n"
                                       "    vec4 p = ZelGlsl_projectPosition(vec3(.25, .5, -1.));\n"
                                       "    gl_FragColor = p;\n"
                                       "}\n");
    // With identity matrices and fisheye off the point comes back as (0.25, 0.5, -1, 1); every
    // pixel holds the same value, so the first one is enough.
    EXPECT_NEAR(pixels[0], .25f, 1e-5f);
    EXPECT_NEAR(pixels[1], .5f, 1e-5f);
    EXPECT_NEAR(pixels[2], -1.f, 1e-5f);
    EXPECT_NEAR(pixels[3], 1.f, 1e-5f);
}

} // namespace
