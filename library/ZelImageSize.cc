/*
 * Reads the GL's largest texture side once, through the shared context, and cuts pixel sizes from
 * ports to it. Sizes below 1 map to 0.
 */
#include "library/ZelImageSize.h"

#include "platform/glcontext/ZelGlContext.h"

#include <algorithm>
#include <mutex>

extern "C" unsigned long ZelImageSize_getMaximum(void) {
    static std::once_flag once;
    static unsigned long maximum = 4096; // what every GL this program runs on offers at least
    std::call_once(once, [] {
        GLint size = 0;
        ZelGlContext_perform([&](CGLContextObj) { glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size); });
        // A context that reports nothing keeps the 4096 floor. The 65535 cap matches the pools'
        // 16-bit sizes, so a GL offering more is still cut to 65535.
        if (size > 0)
            maximum = std::min<unsigned long>(static_cast<unsigned long>(size), 65535);
    });
    return maximum;
}

extern "C" unsigned long ZelImageSize_clamp(ZelInteger pixels) {
    if (pixels < 1)
        return 0;
    return std::min(static_cast<unsigned long>(pixels), ZelImageSize_getMaximum());
}
