// The image renderer: draws a shader once over a full-frame quad into a new image (or into a given texture, or a
// pooled surface). Every image filter of the program is such a draw.
//
// Threads: any thread. All GL work runs inside ZelGlContext_perform (nested in the caller's block when there is
// one), which gives each draw the context to itself, so the renderer's few shared GL objects (a framebuffer, a
// vertex array object and the quad's buffer, made on the first draw and freed when the composition ends) are used
// by one draw at a time. The shader's lock is held from its activation to its deactivation.
// Ownership: images returned are new and unretained; the shader stays the caller's.
#pragma once

#include "platform/glcontext/ZelGlContext.h"
#include "type/ZelImage.h"
#include "type/ZelImageColorDepth.h"
#include "type/ZelShader.h"

#include <stdbool.h>

/// There is no renderer object: every draw stands on its own.
typedef void *ZelImageRenderer;

extern "C" {

/// NULL: there is no renderer object to make.
ZelImageRenderer ZelImageRenderer_make(void);
/// ZelImageRenderer_render; `renderer` is ignored.
ZelImage ZelImageRenderer_draw(ZelImageRenderer renderer, ZelShader shader, unsigned long pixelsWide,
                               unsigned long pixelsHigh, ZelImageColorDepth colorDepth);
/// A new image of the given size and colour depth holding `shader` drawn over it, unretained. It has the scale
/// factor of the shader's first image (1 without one). NULL for a zero side or when the draw fails.
ZelImage ZelImageRenderer_render(ZelShader shader, unsigned long pixelsWide, unsigned long pixelsHigh,
                                 ZelImageColorDepth colorDepth);
/// Draws `shader` into a new 2D texture (or rectangle texture with `toRectangle`), into `givenTexture` when it is
/// not 0, or into a pooled surface with `toIOSurface`. Returns the texture drawn into, without a pool reference
/// (the caller wraps it in an image), or the surface's id, which stays quarantined until its receiver signals; 0
/// on failure. `formatOut`, if not NULL, receives the internal format chosen (GL_RGB for opaque 8-bit output).
GLuint ZelImageRenderer_draw_internal(ZelShader shader, unsigned long pixelsWide, unsigned long pixelsHigh,
                                      ZelImageColorDepth colorDepth, bool toIOSurface, bool toRectangle,
                                      GLuint givenTexture, GLuint *formatOut);

} // extern "C"
