// GL helpers of the shader tests: images over textures of the shared context, and a look at stored uniforms.
#pragma once

#include "platform/glcontext/ZelGlContext.h"
#include "platform/glpool/ZelGlPool.h"
#include "type/ZelImage.h"
#include "type/ZelShader.h"

#include <string.h>

#include <vector>

namespace zelShaderTest {

inline void deleteTextureLater(ZelGlTextureRecord *texture) {
    ZelGlContext_deleteLater(ZelGlObject_Texture, texture->glTextureName);
}

/// A new image of one colour (premultiplied RGBA floats 0–1) over a texture of `target` with `internalFormat`.
inline ZelImage makeSolidImage(GLenum target, GLenum internalFormat, unsigned long width, unsigned long height,
                               const float rgba[4]) {
    GLuint texture = 0;
    ZelGlContext_perform([&](CGLContextObj) {
        glGenTextures(1, &texture);
        glBindTexture(target, texture);
        std::vector<float> pixels(width * height * 4);
        for (size_t i = 0; i < width * height; ++i)
            memcpy(&pixels[i * 4], rgba, sizeof(float) * 4);
        glTexImage2D(target, 0, static_cast<GLint>(internalFormat), static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), 0, GL_RGBA, GL_FLOAT, pixels.data());
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(target, 0);
        glFlush();
    });
    if (target == GL_TEXTURE_RECTANGLE)
        return ZelImage_makeClientOwnedGlTextureRectangle(texture, internalFormat, width, height, deleteTextureLater,
                                                          nullptr);
    return ZelImage_makeClientOwned(texture, internalFormat, width, height, deleteTextureLater, nullptr);
}

/// The stored uniform of that name, or NULL.
inline const _ZelShaderUniform *uniformNamed(ZelShader shader, const char *name) {
    for (unsigned int i = 0; i < shader->uniformCount; ++i)
        if (strcmp(shader->uniforms[i].name, name) == 0)
            return &shader->uniforms[i];
    return nullptr;
}

} // namespace zelShaderTest
