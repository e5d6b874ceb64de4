// Shader source files and shader issue reports.
//
// A ZelShaderFile holds the stage sources of one shader with its "#include" lines expanded (see
// ZelGlShader_expandIncludes in ZelGlPool.h). A ZelShaderIssues collects the problems found while a shader's
// sources are prepared, compiled and linked, each with its stage and its line in the caller's source.
//
// Threads: an object is used by one thread at a time. Ownership: plain C++ values.
#pragma once

#include <string>
#include <vector>

class ZelShaderFile {
public:
    /// Stages, numbered as issues report them; Program stands for link problems of the whole program.
    enum Stage { Vertex = 0, Geometry = 1, Fragment = 2, Program = 3 };

    /// The shader named `name` from the given stage sources (empty geometry source for none).
    ZelShaderFile(const std::string &name, const std::string &vertexSource, const std::string &geometrySource,
                  const std::string &fragmentSource);

    /// Reads the shader from a file: `path` holds the fragment stage; "<base>.vs" and "<base>.gs" beside it (same
    /// path without the extension) hold the vertex and geometry stages when they exist. The name is the file's
    /// base name. A file that cannot be read is logged and leaves its stage empty.
    explicit ZelShaderFile(const std::string &path);

    std::string name() const { return name_; }
    /// The stage sources with their includes expanded (each include once, after "#version", with "#line").
    std::string expandedVertexSource() const;
    std::string expandedGeometrySource() const;
    std::string expandedFragmentSource() const;

private:
    std::string name_;
    std::string directory_;
    std::string vertexSource_, geometrySource_, fragmentSource_;
};

class ZelShaderIssues {
public:
    /// The line of an issue that no single line of the caller's source holds.
    static constexpr int NoLine = -1;

    struct Issue {
        ZelShaderFile::Stage stage;
        int lineNumber; ///< 1-based line in the stage's source, or NoLine
        std::string message;
    };

    void addIssue(ZelShaderFile::Stage stage, int lineNumber, const std::string &message);
    const std::vector<Issue> &issues() const { return issues_; }
    bool isEmpty() const { return issues_.empty(); }

private:
    std::vector<Issue> issues_;
};
