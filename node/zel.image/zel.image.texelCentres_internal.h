// Drawing from images whose texels each land on one pixel's centre, as a filter at the image's own size reads them.
#pragma once

#include "platform/glcontext/ZelGlContext.h"
#include "type/ZelImage.h"

#include <cstddef>

/// Runs `draw` with the textures of `images` (NULLs are skipped) sampled nearest instead of linearly, all in one
/// ZelGlContext_perform block, and gives them back their filters afterwards, so that no other draw sees the change.
/// Only for draws that read every image at its texels' centres: there the linear filter weighs one texel alone and
/// gives the nearest texel's colour, yet Mesa's software rasterizer still fetches and weighs four texels per sample,
/// which doubles the cost of a sample.
template <size_t count, typename Draw>
void ZelImage_drawSampledAtTexelCentres(ZelImage const (&images)[count], Draw &&draw) {
    ZelGlContext_perform([&](CGLContextObj) {
        GLint filters[count][2] = {};
        for (size_t i = 0; i < count; ++i)
            if (ZelImage image = images[i]) {
                glBindTexture(image->glTextureTarget, image->glTextureName);
                glGetTexParameteriv(image->glTextureTarget, GL_TEXTURE_MIN_FILTER, &filters[i][0]);
                glGetTexParameteriv(image->glTextureTarget, GL_TEXTURE_MAG_FILTER, &filters[i][1]);
                glTexParameteri(image->glTextureTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(image->glTextureTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glBindTexture(image->glTextureTarget, 0);
            }
        draw();
        // In reverse, so that an image given twice ends with the filters it had before the first.
        for (size_t i = count; i-- > 0;)
            if (ZelImage image = images[i]) {
                glBindTexture(image->glTextureTarget, image->glTextureName);
                glTexParameteri(image->glTextureTarget, GL_TEXTURE_MIN_FILTER, filters[i][0]);
                glTexParameteri(image->glTextureTarget, GL_TEXTURE_MAG_FILTER, filters[i][1]);
                glBindTexture(image->glTextureTarget, 0);
            }
    });
}
