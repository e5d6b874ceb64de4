/*
 * Compiles GLSL shaders and links programs once per distinct input, caching them in two
 * process-wide tables that are never destroyed. It also expands "#include" lines and turns GL info
 * logs into issues. ZelGlShader_use expands the source, compiles it, and on failure parses the
 * info log into the caller's issues. The expanded text of each compiled shader is kept so that
 * ZelGlProgram_use can choose transform-feedback outputs for programs without a fragment stage.
 * Each program record carries its own mutex and uniform-location cache. Program creation takes the
 * program-cache lock and then the shader-cache lock, never the reverse. ZelShaderFile loads a
 * fragment file together with its optional sibling stages.
 */
#include "platform/glpool/ZelGlPool.h"
#include "platform/glpool/ZelGlPool_internal.h"

#include "platform/heap/ZelLog.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>

// --- Issues -------------------------------------------------------------------------------------------------------

void ZelShaderIssues::addIssue(ZelShaderFile::Stage stage, int lineNumber, const std::string &message) {
    issues_.push_back({stage, lineNumber, message});
}

// --- Include expansion --------------------------------------------------------------------------------------------

namespace {

// A trailing newline adds no empty last line and '\r' is kept: "a\n\nb\n" gives {"a", "", "b"},
// "\n" gives {""}, and "" gives an empty vector.
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The directive of a line ("version", "include", "extension" ...) or "" when it is no directive.
std::string directiveOf(const std::string &line) {
    // Leading blanks are allowed on both sides of '#', and only letters are taken: "  #  version
    // 330" and "#version330" both give "version", while a bare "#" gives "".
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return "";
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos)
        return "";
    size_t end = i;
    while (end < line.size() && isalpha(static_cast<unsigned char>(line[end])))
        ++end;
    return line.substr(i, end - i);
}

// The file an "#include" line names, between quotes or angle brackets; "" when malformed.
std::string includedName(const std::string &line) {
    // The search starts at the word "include", which directiveOf has already confirmed: `#include
    // "light.glsl"` gives light.glsl. A missing closing mark or an empty name like `""` gives "",
    // which expand reports as malformed.
    size_t open = line.find_first_of("\"<", line.find("include"));
    if (open == std::string::npos)
        return "";
    char close = line[open] == '"' ? '"' : '>';
    size_t end = line.find(close, open + 1);
    if (end == std::string::npos)
        return "";
    return line.substr(open + 1, end - open - 1);
}

// Reads the whole file as bytes; on failure `text` is left as it was, which ZelShaderFile relies
// on for its optional stages.
bool readFile(const std::string &path, std::string &text) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

// Built-in files win over files on disk. The directory is only searched when it is not empty, the
// name has no ".." and does not start with '/'. `name` is never empty here because expand rejects
// empty names first.
bool findInclude(const std::string &name, const std::string &directory, std::string &text) {
    for (const ZelGlslFile *file = ZelGlslFiles; file->name; ++file)
        if (name == file->name) {
            text = file->text;
            return true;
        }
    if (!directory.empty() && name.find("..") == std::string::npos && name[0] != '/')
        return readFile(directory + "/" + name, text);
    return false;
}

// State of one expansion. Each source line yields exactly one body line, or a framed include, so
// the caller's line numbers survive. `directory` is a reference and must outlive the object;
// `files[0]` is the caller's source.
struct Expansion {
    const std::string &directory;
    ZelShaderFile::Stage stage;
    ZelShaderIssues *issues;
    std::vector<std::string> files{""}; // by source-string number
    std::set<std::string> included;
    std::string version; // the first "#version" line met
    int versionNumber = 110;
    std::vector<std::string> hoisted; // "#extension" lines of included files
    std::string body;

    Expansion(const std::string &directory_, ZelShaderFile::Stage stage_, ZelShaderIssues *issues_)
        : directory(directory_), stage(stage_), issues(issues_) {}

    // GLSL before 3.30 numbers the line after "#line N" as N + 1; later versions as N.
    std::string lineDirective(int nextLine, size_t sourceString) const {
        int number = versionNumber < 330 ? nextLine - 1 : nextLine;
        return "#line " + std::to_string(number) + " " + std::to_string(sourceString) + "\n";
    }

    // A problem in the caller's source keeps its line number. A problem in an included file gets
    // NoLine and a "name:line: " prefix, because the caller has no such line.
    void report(size_t sourceString, int lineNumber, const std::string &message) {
        if (issues)
            issues->addIssue(
                stage, sourceString == 0 ? lineNumber : ZelShaderIssues::NoLine,
                sourceString == 0 ? message : files[sourceString] + ":" + std::to_string(lineNumber) + ": " + message);
        else
            ZEL_LOG("Error: %s", message.c_str());
    }

    // Recursive: each include is framed by a "#line" into the file and a "#line" back to the
    // caller's next line.
    void expand(const std::string &text, size_t sourceString) {
        std::vector<std::string> lines = splitLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string &line = lines[i];
            int lineNumber = static_cast<int>(i) + 1;
            std::string directive = directiveOf(line);
            if (directive == "version") {
                if (version.empty()) {
                    version = line;
                    // Reads the number after the 7 letters of "version": "#version 150 core" gives
                    // 150. Non-numeric or missing numbers fall back to 110. Later "#version" lines
                    // are blanked.
                    versionNumber = atoi(line.c_str() + line.find("version") + 7);
                    if (versionNumber <= 0)
                        versionNumber = 110;
                }
                body += "\n"; // the version line goes first; its place stays, so the numbering holds
                continue;
            }
            // "#extension" lines of included files are moved up next to the version line, since
            // GLSL wants them before other code. The caller's own "#extension" lines stay in
            // place.
            if (directive == "extension" && sourceString != 0) {
                hoisted.push_back(line);
                body += "\n";
                continue;
            }
            if (directive != "include") {
                body += line + "\n";
                continue;
            }
            std::string name = includedName(line);
            if (name.empty()) {
                report(sourceString, lineNumber, "Malformed #include line.");
                body += "\n";
                continue;
            }
            // A name is recorded before its text is expanded, so a file that includes itself, or a
            // cycle of files, ends at an empty line instead of recursing forever.
            if (included.count(name)) {
                body += "\n";
                continue;
            }
            std::string includedText;
            if (!findInclude(name, directory, includedText)) {
                report(sourceString, lineNumber, "Couldn't find the include file \"" + name + "\".");
                body += "\n";
                continue;
            }
            included.insert(name);
            files.push_back(name);
            // Source-string numbers follow the order of first inclusion: the first file is 1, the
            // next 2.
            size_t fileNumber = files.size() - 1;
            body += lineDirective(1, fileNumber);
            expand(includedText, fileNumber);
            body += lineDirective(lineNumber + 1, sourceString);
        }
    }
};

} // namespace

// Sources without any include come back unchanged, and `includedFiles` is then {""}.
std::string ZelGlShader_expandIncludes(const std::string &source, const std::string &directory,
                                       ZelShaderFile::Stage stage, ZelShaderIssues *issues,
                                       std::vector<std::string> *includedFiles) {
    if (includedFiles)
        *includedFiles = {""};
    bool hasInclude = false;
    for (const std::string &line : splitLines(source))
        if (directiveOf(line) == "include") {
            hasInclude = true;
            break;
        }
    if (!hasInclude)
        return source;

    Expansion expansion{directory, stage, issues};
    // The version decides how "#line" counts, so find the caller's before expanding.
    for (const std::string &line : splitLines(source))
        if (directiveOf(line) == "version") {
            expansion.version = line;
            expansion.versionNumber = atoi(line.c_str() + line.find("version") + 7);
            if (expansion.versionNumber <= 0)
                expansion.versionNumber = 110;
            break;
        }
    // Without a version of its own, the source takes the first one its included files give.
    if (expansion.version.empty()) {
        // A throw-away pass only to learn the first "#version" of an included file; its body and
        // files are discarded.
        Expansion probe{directory, stage, nullptr};
        probe.expand(source, 0);
        expansion.version = probe.version;
        expansion.versionNumber = probe.versionNumber;
    }
    // Copied before the real pass; since version is already set, that pass does not replace it.
    std::string callerVersion = expansion.version;
    expansion.expand(source, 0);

    std::string result;
    if (!callerVersion.empty())
        result += callerVersion + "\n";
    for (const std::string &line : expansion.hoisted)
        result += line + "\n";
    result += expansion.lineDirective(1, 0);
    result += expansion.body;
    if (includedFiles)
        *includedFiles = expansion.files;
    return result;
}

void ZelGlShader_parseInfoLog(const std::string &infoLog, ZelShaderFile::Stage stage,
                              const std::vector<std::string> &includedFiles, ZelShaderIssues *issues) {
    if (!issues)
        return;
    for (const std::string &rawLine : splitLines(infoLog)) {
        std::string line = rawLine;
        // Trailing '\r' and spaces are trimmed so that Windows-style logs and padded lines do not
        // yield blank issues.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        unsigned sourceString = 0, lineNumber = 0, column = 0;
        int consumed = 0;
        // "%n" is not counted in sscanf's result; `consumed > 0` confirms that the whole "S:L(C):"
        // prefix matched.
        if (sscanf(line.c_str(), "%u:%u(%u): %n", &sourceString, &lineNumber, &column, &consumed) == 3 &&
            consumed > 0) {
            std::string message = line.substr(static_cast<size_t>(consumed));
            if (sourceString == 0)
                issues->addIssue(stage, static_cast<int>(lineNumber), message);
            else {
                std::string file = sourceString < includedFiles.size() ? includedFiles[sourceString]
                                                                       : "source " + std::to_string(sourceString);
                issues->addIssue(stage, ZelShaderIssues::NoLine,
                                 file + ":" + std::to_string(lineNumber) + ": " + message);
            }
        } else
            issues->addIssue(stage, ZelShaderIssues::NoLine, line);
    }
}

// --- Shader files -------------------------------------------------------------------------------------------------

ZelShaderFile::ZelShaderFile(const std::string &name, const std::string &vertexSource,
                             const std::string &geometrySource, const std::string &fragmentSource)
    : name_(name), vertexSource_(vertexSource), geometrySource_(geometrySource), fragmentSource_(fragmentSource) {}

// The path names the fragment stage; the vertex and geometry stages are read from the same base
// with ".vs" and ".gs". For example, "shaders/blur.fs" gives directory "shaders", name "blur", and
// reads "shaders/blur.vs" and "shaders/blur.gs". For a name like ".fs" (dot at 0), the whole file
// name is kept and the base is the full path.
ZelShaderFile::ZelShaderFile(const std::string &path) {
    size_t slash = path.rfind('/');
    directory_ = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = fileName.rfind('.');
    name_ = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    std::string base =
        dot == std::string::npos || dot == 0 ? path : path.substr(0, path.size() - (fileName.size() - dot));

    if (!readFile(path, fragmentSource_))
        ZEL_LOG("Error: Couldn't read the shader file \"%s\".", path.c_str());
    // The other stages are optional.
    readFile(base + ".vs", vertexSource_);
    readFile(base + ".gs", geometrySource_);
}

// Includes resolve against the built-ins, then the shader file's own directory. With no issues
// sink, expansion problems are logged.
std::string ZelShaderFile::expandedVertexSource() const {
    return ZelGlShader_expandIncludes(vertexSource_, directory_, Vertex, nullptr);
}
std::string ZelShaderFile::expandedGeometrySource() const {
    return ZelGlShader_expandIncludes(geometrySource_, directory_, Geometry, nullptr);
}
std::string ZelShaderFile::expandedFragmentSource() const {
    return ZelGlShader_expandIncludes(fragmentSource_, directory_, Fragment, nullptr);
}

// --- Shader and program caches ------------------------------------------------------------------------------------

namespace {

// `shaders` is keyed by type and raw, unexpanded source. `expandedSources` keeps the compiled text
// by shader name for ZelGlProgram_use's output scan.
struct ShaderCache {
    std::mutex mutex;
    std::map<std::pair<GLenum, std::string>, GLuint> shaders;
    std::unordered_map<GLuint, std::string> expandedSources; // for programs without a fragment stage
};
ShaderCache &shaderCache() {
    static auto *cache = new ShaderCache;
    return *cache;
}

// One record per linked program. Its own mutex lets uniform lookups proceed without the
// program-cache lock. The two ints keep the values of the caller that created it.
struct ProgramRecord {
    GLuint program = 0;
    std::string name;
    std::mutex mutex;
    std::unordered_map<std::string, GLint> uniformLocations;
    int elementAssemblyMethod = 0;
    int expectedOutputPrimitiveCount = 1;
};

// Records are held by unique_ptr, so the address handed out as ZelGlProgram::ref stays the same
// while the map grows.
struct ProgramCache {
    std::mutex mutex;
    std::map<std::tuple<GLuint, GLuint, GLuint>, std::unique_ptr<ProgramRecord>> programs;
};
ProgramCache &programCache() {
    static auto *cache = new ProgramCache;
    return *cache;
}

// Any other type maps to Fragment; ZelGlShader_use has already rejected unknown types.
ZelShaderFile::Stage stageOf(GLenum type) {
    switch (type) {
    case GL_VERTEX_SHADER:
        return ZelShaderFile::Vertex;
    case GL_GEOMETRY_SHADER:
        return ZelShaderFile::Geometry;
    default:
        return ZelShaderFile::Fragment;
    }
}

const char *stageName(GLenum type) {
    switch (type) {
    case GL_VERTEX_SHADER:
        return "vertex";
    case GL_GEOMETRY_SHADER:
        return "geometry";
    default:
        return "fragment";
    }
}

// GL's length counts the terminator, so 1 or less means an empty log. The resize to strlen drops
// the terminator.
std::string shaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return "";
    std::string log(static_cast<size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(strlen(log.c_str()));
    return log;
}

std::string programInfoLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return "";
    std::string log(static_cast<size_t>(length), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(strlen(log.c_str()));
    return log;
}

} // namespace

// The lock is held through compilation, so concurrent calls with the same source compile once.
// Failures are not cached, so a failing source is compiled again on every call.
extern "C" GLuint ZelGlShader_use(CGLContextObj, GLenum type, const char *source, ZelShaderIssues *issues) {
    if (type != GL_VERTEX_SHADER && type != GL_GEOMETRY_SHADER && type != GL_FRAGMENT_SHADER) {
        ZEL_LOG("Error: Unknown shader type 0x%x.", type);
        return 0;
    }
    ZelShaderFile::Stage stage = stageOf(type);
    if (!source || !*source) {
        if (issues)
            issues->addIssue(stage, ZelShaderIssues::NoLine, "The shader source is empty.");
        ZEL_LOG("Error: The %s shader source is empty.", stageName(type));
        return 0;
    }

    ShaderCache &cache = shaderCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    auto key = std::make_pair(type, std::string(source));
    auto found = cache.shaders.find(key);
    if (found != cache.shaders.end())
        return found->second;

    std::vector<std::string> includedFiles;
    // An empty directory restricts includes to the built-in files.
    std::string expanded = ZelGlShader_expandIncludes(key.second, "", stage, issues, &includedFiles);
    GLuint shader = glCreateShader(type);
    if (!shader) {
        ZEL_LOG("Error: Couldn't create a %s shader.", stageName(type));
        return 0;
    }
    const char *text = expanded.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    std::string log = shaderInfoLog(shader);
    if (!compiled) {
        ZelGlShader_parseInfoLog(log, stage, includedFiles, issues);
        ZEL_LOG("Error: Couldn't compile the %s shader:\n%s", stageName(type), log.c_str());
        if (ZelIsDebugEnabled())
            ZEL_LOG("The %s shader source:\n%s", stageName(type), expanded.c_str());
        glDeleteShader(shader);
        return 0;
    }
    if (!log.empty() && ZelIsDebugEnabled())
        ZEL_LOG("Warning: The %s shader compiled with messages:\n%s", stageName(type), log.c_str());
    // Only successful compilations are cached; both tables get the same shader name.
    cache.shaders.emplace(std::move(key), shader);
    cache.expandedSources[shader] = std::move(expanded);
    return shader;
}

// A cache hit returns the existing program whatever assembly method or primitive count this caller
// passes; the first caller's values stay in the record.
extern "C" ZelGlProgram ZelGlProgram_use(CGLContextObj, const char *shaderName, GLuint vertexShaderName,
                                         GLuint geometryShaderName, GLuint fragmentShaderName,
                                         int elementAssemblyMethod, int expectedOutputPrimitiveCount,
                                         ZelShaderIssues *issues) {
    const char *name = shaderName ? shaderName : "";
    if (!vertexShaderName) {
        ZEL_LOG("Error: Program \"%s\" has no vertex shader.", name);
        return {0, nullptr};
    }
    ProgramCache &cache = programCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    auto key = std::make_tuple(vertexShaderName, geometryShaderName, fragmentShaderName);
    auto found = cache.programs.find(key);
    if (found != cache.programs.end())
        return {found->second->program, found->second.get()};

    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShaderName);
    if (geometryShaderName)
        glAttachShader(program, geometryShaderName);
    if (fragmentShaderName)
        glAttachShader(program, fragmentShaderName);
    // Attribute 0 must be an array that every draw enables; the position is.
    glBindAttribLocation(program, 0, "position");

    if (!fragmentShaderName) {
        // Without a fragment stage the program's outputs are captured: the last stage's "output…" variables.
        std::string lastStage;
        {
            ShaderCache &shaders = shaderCache();
            std::lock_guard<std::mutex> sourceGuard(shaders.mutex);
            // The captured stage is the geometry shader when present, else the vertex shader. A
            // shader not compiled through ZelGlShader_use has no stored text, so nothing is
            // captured.
            auto source = shaders.expandedSources.find(geometryShaderName ? geometryShaderName : vertexShaderName);
            if (source != shaders.expandedSources.end())
                lastStage = source->second;
        }
        std::vector<const char *> varyings;
        // A plain text search over the expanded source. The interleaved output keeps this list's
        // order, skipping absent names: position and color alone give two entries in that order.
        for (const char *candidate : {"outputPosition", "outputNormal", "outputTextureCoordinate", "outputVertexColor"})
            if (lastStage.find(candidate) != std::string::npos)
                varyings.push_back(candidate);
        if (!varyings.empty())
            glTransformFeedbackVaryings(program, static_cast<GLsizei>(varyings.size()), varyings.data(),
                                        GL_INTERLEAVED_ATTRIBS);
    }

    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    std::string log = programInfoLog(program);
    // Link failures are not cached; each non-empty log line becomes a Program-stage issue.
    if (!linked) {
        if (issues)
            for (const std::string &line : splitLines(log))
                if (!line.empty())
                    issues->addIssue(ZelShaderFile::Program, ZelShaderIssues::NoLine, line);
        ZEL_LOG("Error: Couldn't link the program of \"%s\":\n%s", name, log.c_str());
        glDeleteProgram(program);
        return {0, nullptr};
    }
    if (!log.empty() && ZelIsDebugEnabled())
        ZEL_LOG("Warning: The program of \"%s\" linked with messages:\n%s", name, log.c_str());

    auto record = std::make_unique<ProgramRecord>();
    record->program = program;
    record->name = name;
    record->elementAssemblyMethod = elementAssemblyMethod;
    record->expectedOutputPrimitiveCount = expectedOutputPrimitiveCount;
    ProgramRecord *stored = record.get();
    cache.programs.emplace(key, std::move(record));
    return {program, stored};
}

// Both found and missing locations are cached, so a uniform the program lacks is queried from GL
// only once per name.
extern "C" GLint ZelGlProgram_getUniformLocation(ZelGlProgram program, const char *uniformName) {
    if (!program.ref || !program.programName || !uniformName)
        return -1;
    auto *record = static_cast<ProgramRecord *>(program.ref);
    std::lock_guard<std::mutex> guard(record->mutex);
    auto found = record->uniformLocations.find(uniformName);
    if (found != record->uniformLocations.end())
        return found->second;
    GLint location = glGetUniformLocation(record->program, uniformName);
    record->uniformLocations.emplace(uniformName, location);
    return location;
}
