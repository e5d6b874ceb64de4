// The image macros of shader sources: sampling and size macros rewritten for the texture target of each image,
// and "//uniform ZelImage " placeholders turned into sampler declarations.
#include "type/ZelShader.h"
#include "type/ZelShader_internal.h"

#include "platform/heap/ZelLog.h"

#include <string.h>

#include <string>

namespace {

bool isGlslSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

/// Adds the problem to `issues`, or logs it when there is none: never both.
void report(ZelShaderIssues *issues, ZelShaderFile::Stage stage, const std::string &message) {
    if (issues)
        issues->addIssue(stage, ZelShaderIssues::NoLine, message);
    else
        ZEL_LOG("%s", message.c_str());
}

/// The texture target of the image that the first image uniform of that name holds, recording it as the target
/// compiled for; GL_TEXTURE_2D when no such uniform holds an image.
GLenum targetOfImage(ZelShader shader, const std::string &name) {
    if (!shader)
        return GL_TEXTURE_2D;
    for (unsigned int i = 0; i < shader->uniformCount; ++i) {
        _ZelShaderUniform &uniform = shader->uniforms[i];
        if (strcmp(uniform.type, "ZelImage") == 0 && name == uniform.name && uniform.value.image) {
            uniform.compiledTarget = uniform.value.image->glTextureTarget;
            return uniform.compiledTarget;
        }
    }
    return GL_TEXTURE_2D;
}

} // namespace

extern "C" void ZelShader_replaceImageMacro(ZelShader shader, std::string &source,
                                            std::map<std::string, GLenum> &images, const char *macro, bool thisPixel,
                                            const char *replacement2D, const char *replacementRect,
                                            ZelShaderFile::Stage stage, ZelShaderIssues *issues) {
    const size_t macroLength = strlen(macro);
    const char terminator = thisPixel ? ')' : ',';
    size_t position = 0;
    while (true) {
        size_t occurrence = source.find(macro, position);
        if (occurrence == std::string::npos)
            return;
        size_t p = occurrence + macroLength;
        while (p < source.size() && isGlslSpace(source[p]))
            ++p;
        if (p >= source.size() || source[p] != '(') {
            report(issues, stage, std::string("Syntax error in ") + macro + ": expected '('.");
            position = occurrence + macroLength;
            continue;
        }
        size_t nameStart = p + 1;
        size_t end = source.find(terminator, nameStart);
        if (end == std::string::npos) {
            // The source ends inside the macro's arguments; so does every later occurrence, which lies further on.
            report(issues, stage, std::string("Syntax error in ") + macro + ": expected '" + terminator + "'.");
            return;
        }
        std::string name = source.substr(nameStart, end - nameStart);
        if (thisPixel)
            source.insert(end, ", isf_FragNormCoord");
        else
            source.insert(end, ", _" + name + "_imgRect, _" + name + "_imgSize, _" + name + "_flip");

        GLenum target = targetOfImage(shader, name);
        source.replace(occurrence, macroLength, target == GL_TEXTURE_RECTANGLE ? replacementRect : replacement2D);
        images.emplace(name, target);
        // The replacement does not contain the macro, so the search may go on from here.
        position = occurrence;
    }
}

extern "C" void ZelShader_replaceSizeMacro(ZelShader shader, std::string &source, const char *macro,
                                           const char *suffix) {
    (void)shader;
    const std::string call = std::string(macro) + "(";
    size_t position = 0;
    while (true) {
        size_t occurrence = source.find(call, position);
        if (occurrence == std::string::npos)
            return;
        size_t nameStart = occurrence + call.size();
        size_t close = source.find(')', nameStart);
        if (close == std::string::npos)
            return; // an unfinished call stays as it is, for the compiler to report
        std::string name = source.substr(nameStart, close - nameStart);
        source.replace(occurrence, close + 1 - occurrence, "_" + name + "_" + suffix);
        position = occurrence;
    }
}

extern "C" void ZelShader_replaceImageMacros(ZelShader shader, std::string &source, ZelShaderFile::Stage stage,
                                             ZelShaderIssues *issues) {
    std::map<std::string, GLenum> images;
    ZelShader_replaceImageMacro(shader, source, images, "IMG_PIXEL", false, "VVSAMPLER_2DBYPIXEL",
                                "VVSAMPLER_2DRECTBYPIXEL", stage, issues);
    ZelShader_replaceImageMacro(shader, source, images, "IMG_NORM_PIXEL", false, "VVSAMPLER_2DBYNORM",
                                "VVSAMPLER_2DRECTBYNORM", stage, issues);
    ZelShader_replaceImageMacro(shader, source, images, "IMG_THIS_PIXEL", true, "texture2D", "texture2DRect", stage,
                                issues);
    ZelShader_replaceImageMacro(shader, source, images, "IMG_THIS_NORM_PIXEL", true, "texture2D", "texture2DRect",
                                stage, issues);
    ZelShader_replaceSizeMacro(shader, source, "IMG_SIZE", "imgSize");
    ZelShader_replaceSizeMacro(shader, source, "LIST_LENGTH", "length");

    for (const auto &[name, target] : images) {
        const std::string placeholder = "//uniform ZelImage " + name;
        size_t found = source.find(placeholder);
        if (found == std::string::npos) {
            report(issues, stage, "Unknown image \"" + name + "\".");
            continue;
        }
        source.replace(found, placeholder.size(),
                       std::string("uniform ") + (target == GL_TEXTURE_RECTANGLE ? "sampler2DRect" : "sampler2D") +
                           " " + name);
    }
}
