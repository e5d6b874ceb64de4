// ZelCglPixelFormat: renderer and attribute names, and pixel-format differences read through EGL.
#include "library/ZelCglPixelFormat.h"

#include "platform/heap/ZelLog.h"

#include <EGL/egl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
const char *ZelCglPixelFormat__moduleDetails = "{ \"title\" : \"ZelCglPixelFormat\" }";
}

namespace {

// Rows are matched against the renderer id after masking, so each maskedId must have only bits of
// 0xFE7F00 set; a row with any other bit could never match.
struct RendererName {
    int32_t maskedId;
    const char *name;
};

// Searched front to back by ZelCglRenderer_getText; the first row whose maskedId equals the masked
// id gives the name.
const RendererName rendererNames[] = {
    {0x20400, "Apple Software Renderer (GenericFloat)"},
    {0x20600, "Apple Software Renderer (AppleSW)"},
    {0x21000, "ATI Rage 128"},
    {0x21200, "ATI Radeon"},
    {0x21400, "ATI Rage Pro"},
    {0x21600, "ATI Radeon 8500"},
    {0x21800, "ATI Radeon 9700"},
    {0x21900, "ATI Radeon X1xxx"},
    {0x21A00, "ATI Radeon HD 2xxx/4xxx"},
    {0x21B00, "ATI Radeon HD 5xxx/6xxx"},
    {0x21C00, "ATI Radeon HD 7xxx"},
    {0x21D00, "AMD Radeon X5000"},
    {0x21E00, "AMD Radeon X6000"},
    {0x22000, "NVIDIA GeForce 2MX/4MX"},
    {0x22200, "NVIDIA GeForce 3/4Ti"},
    {0x22400, "NVIDIA GeForce 5xxx/6xxx/7xxx or Quadro FX 4500"},
    {0x22600, "NVIDIA GeForce 8xxx/9xxx/1xx/2xx/3xx or Quadro 4800"},
    {0x22700, "NVIDIA GeForce 6xx or Quadro 4000/K5000"},
    {0x23000, "VTBladeXP2"},
    {0x24000, "Intel GMA 950"},
    {0x24200, "Intel X3100"},
    {0x24300, "Intel HD 3000"},
    {0x24400, "Intel HD 4000"},
    {0x24500, "Intel HD 5000 (Iris)"},
    {0x40000, "Mesa 3DFX"},
};

struct AttributeName {
    int32_t attribute;
    const char *name;
};

// Searched linearly by ZelCglPixelFormat_getAttributeText, so a value listed twice would always
// get its first name.
const AttributeName attributeNames[] = {
    {1, "kCGLPFAAllRenderers"},
    {3, "kCGLPFATripleBuffer"},
    {5, "kCGLPFADoubleBuffer"},
    {6, "kCGLPFAStereo"},
    {7, "kCGLPFAAuxBuffers"},
    {8, "kCGLPFAColorSize"},
    {11, "kCGLPFAAlphaSize"},
    {12, "kCGLPFADepthSize"},
    {13, "kCGLPFAStencilSize"},
    {14, "kCGLPFAAccumSize"},
    {51, "kCGLPFAMinimumPolicy"},
    {52, "kCGLPFAMaximumPolicy"},
    {53, "kCGLPFAOffScreen"},
    {54, "kCGLPFAFullScreen"},
    {55, "kCGLPFASampleBuffers"},
    {56, "kCGLPFASamples"},
    {57, "kCGLPFAAuxDepthStencil"},
    {58, "kCGLPFAColorFloat"},
    {59, "kCGLPFAMultisample"},
    {60, "kCGLPFASupersample"},
    {61, "kCGLPFASampleAlpha"},
    {70, "kCGLPFARendererID"},
    {71, "kCGLPFASingleRenderer"},
    {72, "kCGLPFANoRecovery"},
    {73, "kCGLPFAAccelerated"},
    {74, "kCGLPFAClosestPolicy"},
    {75, "kCGLPFARobust"},
    {76, "kCGLPFABackingStore"},
    {77, "kCGLPFABackingVolatile"},
    {78, "kCGLPFAMPSafe"},
    {80, "kCGLPFAWindow"},
    {81, "kCGLPFAMultiScreen"},
    {83, "kCGLPFACompliant"},
    {84, "kCGLPFADisplayMask"},
    {90, "kCGLPFAPBuffer"},
    {91, "kCGLPFARemotePBuffer"},
    {96, "kCGLPFAAllowOfflineRenderers"},
    {97, "kCGLPFAAcceleratedCompute"},
    {99, "kCGLPFAOpenGLProfile"},
    {101, "kCGLPFASupportsAutomaticGraphicsSwitching"},
    {128, "kCGLPFAVirtualScreenCount"},
};

/// The attributes compared, in the order in which their differences are logged.
const int32_t comparedAttributes[] = {1,  3,  5,  8,  11, 12,  13, 51, 52, 55, 56, 58, 59, 60, 61, 70, 72, 73, 74, 76,
                                      77, 84, 96, 97, 99, 101, 7,  14, 57, 6,  53, 80, 83, 90, 91, 71, 75, 78, 81, 54};

// Returns string literals, which the caller must not free; EGL codes other than the five named
// here all read as the generic text.
const char *eglErrorText(EGLint error) {
    switch (error) {
    case EGL_SUCCESS:
        return "no error";
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    default:
        return "EGL error";
    }
}

/// Reads one attribute of a config. NULL configs (the surfaceless platform's) and attributes that EGL has no
/// counterpart of read as 0. On failure `error` names why.
bool describe(CGLPixelFormatObj pixelFormat, int32_t attribute, int *value, const char **error) {
    *value = 0;
    if (!pixelFormat)
        return true;
    // Only a non-null config needs the display; without one the read fails with an error text
    // instead of calling EGL.
    EGLDisplay display = ZelGlContext_getEglDisplay();
    if (!display) {
        *error = "no EGL display";
        return false;
    }
    // Every case reads through this lambda, so any failing EGL query sets the error from
    // eglGetError and makes describe return false with the value still 0.
    auto read = [&](EGLint eglAttribute, EGLint *out) {
        if (eglGetConfigAttrib(display, static_cast<EGLConfig>(pixelFormat), eglAttribute, out))
            return true;
        *error = eglErrorText(eglGetError());
        return false;
    };
    EGLint v = 0;
    switch (attribute) {
    case 8:
        if (!read(EGL_BUFFER_SIZE, &v))
            return false;
        break;
    case 11:
        if (!read(EGL_ALPHA_SIZE, &v))
            return false;
        break;
    case 12:
        if (!read(EGL_DEPTH_SIZE, &v))
            return false;
        break;
    case 13:
        if (!read(EGL_STENCIL_SIZE, &v))
            return false;
        break;
    case 55:
        if (!read(EGL_SAMPLE_BUFFERS, &v))
            return false;
        break;
    case 56:
        if (!read(EGL_SAMPLES, &v))
            return false;
        break;
    case 73:
        if (!read(EGL_CONFIG_CAVEAT, &v))
            return false;
        // EGL has no accelerated flag, so the caveat decides it: EGL_NONE and
        // EGL_NON_CONFORMANT_CONFIG read as 1, EGL_SLOW_CONFIG as 0.
        v = v != EGL_SLOW_CONFIG;
        break;
    case 5:  // window surfaces are double-buffered
    case 80: // window
    case 90: // pbuffer
        if (!read(EGL_SURFACE_TYPE, &v))
            return false;
        // Attribute 90 tests the pbuffer bit, 5 and 80 the window bit; a config with both bits
        // reads 1 for all three, one with only EGL_PBUFFER_BIT reads 0, 0 and 1.
        v = (v & (attribute == 90 ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT)) != 0;
        break;
    default:
        break;
    }
    *value = v;
    return true;
}

} // namespace

char *ZelCglRenderer_getText(int32_t rendererId) {
    // The mask clears the low byte, bits 0x8000 and 0x10000 and every bit above 0xFFFFFF, so
    // 0x24480 and 0x2C400 both become 0x24400 and get the same name.
    const int32_t masked = rendererId & 0xFE7F00;
    for (const RendererName &row : rendererNames)
        if (row.maskedId == masked)
            return strdup(row.name);
    // The longest fallback text is "unknown (0x" with at most six hex digits and ")", 18
    // characters, so the 32-byte buffer never truncates.
    char text[32];
    snprintf(text, sizeof text, "unknown (0x%x)", static_cast<unsigned>(masked));
    return strdup(text);
}

char *ZelCglPixelFormat_getAttributeText(int32_t attribute) {
    for (const AttributeName &row : attributeNames)
        if (row.attribute == attribute)
            return strdup(row.name);
    char text[32];
    snprintf(text, sizeof text, "unknown (%d)", attribute);
    return strdup(text);
}

void ZelCglPixelFormat_logDiff(CGLPixelFormatObj pixelFormatA, CGLPixelFormatObj pixelFormatB) {
    ZEL_LOG("CGLPixelFormat differences:");
    // Set only when both reads succeed and differ; failed reads are logged but not counted, so the
    // log may end with "(none)" after error lines.
    bool differed = false;
    for (int32_t attribute : comparedAttributes) {
        // Allocated per attribute and freed at the end of the loop body, on both the error and the
        // normal path.
        char *name = ZelCglPixelFormat_getAttributeText(attribute);
        int a = 0, b = 0;
        const char *error = nullptr;
        // The || skips reading B once A fails, so the logged error is A's if A failed and B's
        // otherwise.
        if (!describe(pixelFormatA, attribute, &a, &error) || !describe(pixelFormatB, attribute, &b, &error)) {
            ZEL_LOG("\tError retrieving PFA %s: %s", name, error);
        } else if (a != b) {
            // %30s right-aligns the name in 30 columns so the values line up.
            ZEL_LOG("\t%30s: %d vs %d", name, a, b);
            differed = true;
        }
        free(name);
    }
    if (!differed)
        ZEL_LOG("\t(none)");
}
