// ZelShader: how a mesh is coloured on the GPU. Up to three GLSL programs, one for each primitive kind a mesh can be
// assembled into (points, lines, triangles), and a list of named uniform values handed to whichever program draws.
// A program is compiled lazily, the first time a renderer asks for it, inside the renderer's GL block.
//
// The module also holds the image macros of shader sources (IMG_PIXEL, IMG_NORM_PIXEL, IMG_THIS_PIXEL,
// IMG_THIS_NORM_PIXEL, IMG_SIZE, LIST_LENGTH and the "//uniform ZelImage " placeholder), which are rewritten for the
// texture target of each image just before a stage is compiled, and the built-in shaders.
//
// Threads: any thread. Each shader has one lock (a semaphore of count 1), taken by its source, uniform, compilation
// and query operations; ZelShader_activate returns holding it and ZelShader_deactivate releases it, so a caller
// pairs the two and calls no other locking operation of that shader in between. Making, freeing,
// ZelShader_setTransparent, ZelShader_isPopulated, JSON and summaries take no lock. Lock order: the GL context lock
// (ZelGlContext_perform) is taken before a shader's lock; the module's context semaphore is taken last and held
// only around the bookkeeping of ZelShaderContextMap.
// Ownership: makers return shaders registered with the heap and unretained; holders retain and release. The shader
// keeps one reference to each image, list and matrix value it is given; images returned by getters are borrowed.
// Texts returned are malloc'd and freed by the caller; JSON values returned are new.
#pragma once

#include "platform/glcontext/ZelGlContext.h"
#include "platform/glpool/ZelGlPool.h"
#include "platform/glpool/ZelShaderFile.h"
#include "type/ZelBoolean.h"
#include "type/ZelColor.h"
#include "type/ZelImage.h"
#include "type/ZelInteger.h"
#include "type/ZelMesh.h"
#include "type/ZelPoint2d.h"
#include "type/ZelPoint3d.h"
#include "type/ZelPoint4d.h"
#include "type/ZelReal.h"
#include "type/ZelText.h"
#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include <map>
#include <semaphore>
#include <string>

/// One of the three programs of a shader.
struct _ZelShaderProgram {
    ZelText vertexSource;                 ///< NULL: the program is absent
    GLuint vertexShaderName;              ///< 0 until compiled
    ZelText geometrySource;               ///< NULL for none
    GLuint geometryShaderName;            ///< 0 for none
    int32_t expectedOutputPrimitiveCount; ///< handed to the program pool when the program is linked; 1 when made
    bool mayChangeOutputPrimitiveCount;
    ZelText fragmentSource;    ///< NULL: a transform-feedback program
    GLuint fragmentShaderName; ///< 0 until compiled
    ZelGlProgram program;      ///< the linked program; programName 0 until linked
    bool compileAttempted;     ///< a failed compilation is not retried
};

/// The value of a uniform: 16 bytes, read according to the uniform's type text.
typedef union {
    ZelImage image;  ///< "ZelImage", retained (NULL allowed)
    int64_t integer; ///< "ZelBoolean" (0 or 1), "ZelInteger"
    double real;     ///< "ZelReal"
    float floats[4]; ///< "ZelPoint2d", "ZelPoint3d", "ZelPoint4d", "ZelColor" (premultiplied)
    void *list;      ///< "ZelList_…", retained
    float *matrix;   ///< "mat2", "mat3", "mat4": a heap-registered array of 4, 9 or 16 floats, retained
} ZelShaderUniformValue;

/// A named uniform value of a shader.
struct _ZelShaderUniform {
    ZelText name; ///< the GLSL uniform name, retained
    ZelText type; ///< the type text, retained
    ZelShaderUniformValue value;
    GLenum compiledTarget; ///< for an image: the texture target its image had when a source was last expanded
};

/// The shader's lock (opaque).
struct ZelShaderLock;

/// The shader record. Other modules read `name`, `boundsScale`, `isTransparent` and `alphaToCoverage`.
struct _ZelShader {
    ZelText name;
    struct _ZelShaderProgram pointProgram;    ///< serves points
    struct _ZelShaderProgram lineProgram;     ///< serves individual lines and line strips
    struct _ZelShaderProgram triangleProgram; ///< serves individual triangles, strips and fans
    struct _ZelShaderUniform *uniforms;       ///< in order of first setting
    unsigned int uniformCount;
    float boundsScale;         ///< the share of its quad that the shader's visible shape fills; 1 when made
    bool isTransparent;        ///< never opaque; drawn without depth writes and face culling
    bool alphaToCoverage;      ///< never opaque; drawn with alpha-to-coverage
    ZelImage colorBuffer;      ///< copy of the framebuffer's colour, held from activation to deactivation
    ZelImage depthBuffer;      ///< copy of the framebuffer's depth, likewise
    int64_t frameIndex;        ///< successful activations so far
    double lastActivationTime; ///< ZelLogGetElapsedTime() at the last successful activation
    struct ZelShaderLock *lock;
};
typedef struct _ZelShader *ZelShader;

extern "C" {

// --- Making and freeing -------------------------------------------------------------------------------------------

/// A new shader named `name` without programs or uniforms, unretained.
ZelShader ZelShader_make(const char *name);
/// The heap's destructor.
void ZelShader_free(void *shader);
void ZelShader_retain(ZelShader shader);
void ZelShader_release(ZelShader shader);
/// Attaches sources to the program that `method` chooses (not compiled here). An empty vertex source takes a
/// built-in one (with vertex colours when the fragment source mentions "fragmentVertexColor"); empty geometry and
/// fragment sources leave the program's as they are. NULL shader: nothing.
void ZelShader_addSource(ZelShader shader, ZelMesh_ElementAssemblyMethod method, const char *vertexSource,
                         const char *geometrySource, const char *fragmentSource);
/// A shader named after the file, whose triangle program holds the file's expanded sources. The file stays the
/// caller's. NULL gives NULL.
ZelShader ZelShader_makeFromFile(ZelShaderFile *shaderFile);

// --- Program parameters (under the lock; NULL sets nothing and gets 0 or false) -----------------------------------

void ZelShader_setExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method,
                                               int32_t expectedOutputPrimitiveCount);
int32_t ZelShader_getExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method);
void ZelShader_setMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method,
                                                bool mayChangeOutputPrimitiveCount);
bool ZelShader_getMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method);
/// No lock. NULL is ignored.
void ZelShader_setTransparent(ZelShader shader, bool isTransparent);
/// True when no program has a compiled fragment stage; NULL gives false.
bool ZelShader_isTransformFeedback(ZelShader shader);

// --- Compilation and attributes (inside ZelGlContext_perform, with the context it hands over) ---------------------

/// Compiles the program that `method` chooses, if it is not compiled yet; problems go to `issues` (may be NULL).
bool ZelShader_upload(ZelShader shader, ZelMesh_ElementAssemblyMethod method, CGLContextObj context,
                      ZelShaderIssues *issues);
/// Compiles as ZelShader_upload (no issues object), then stores the locations of the attributes "position",
/// "normal", "textureCoordinate" and "vertexColor" (-1 where absent) through the pointers that are not NULL. False
/// (outputs unset) when the program cannot be compiled.
bool ZelShader_getAttributeLocations(ZelShader shader, ZelMesh_ElementAssemblyMethod method, CGLContextObj context,
                                     GLint *position, GLint *normal, GLint *textureCoordinate, GLint *vertexColor);

// --- Queries and value-type operations ----------------------------------------------------------------------------

/// NULL gives true. False for transparent or alpha-to-coverage shaders, or when a colour, colour list, "alpha" real
/// or image uniform holds something translucent.
bool ZelShader_isOpaque(ZelShader shader);
/// Not NULL and not the default shader.
bool ZelShader_isPopulated(ZelShader shader);
/// The default shader, made once per process and never freed.
ZelShader ZelShader_makeDefaultShader(void);
/// `shader`, or the default shader for NULL.
ZelShader ZelShader_make_ZelShader(ZelShader shader);
/// {"pointer": address}, valid only inside this process; NULL for NULL.
json_object *ZelShader_getJson(ZelShader shader);
json_object *ZelShader_getInterprocessJson(ZelShader shader);
/// NULL for NULL; the live shader at "pointer" (unretained; anything else is logged and gives NULL); the default
/// shader when the key is absent.
ZelShader ZelShader_makeFromJson(json_object *json);
ZelShader ZelShader_makeFromString(const char *text);
char *ZelShader_getString(ZelShader shader);
char *ZelShader_getInterprocessString(ZelShader shader);
/// A copy of the name, or "No shader" for NULL.
char *ZelShader_getSummary(ZelShader shader);

// --- Uniforms (under the lock; the shader must not be NULL, a NULL shader is logged and ignored) -----------------

void ZelShader_setUniform_ZelImage(ZelShader shader, const char *name, ZelImage value);
void ZelShader_setUniform_ZelBoolean(ZelShader shader, const char *name, ZelBoolean value);
void ZelShader_setUniform_ZelInteger(ZelShader shader, const char *name, ZelInteger value);
void ZelShader_setUniform_ZelReal(ZelShader shader, const char *name, ZelReal value);
void ZelShader_setUniform_ZelPoint2d(ZelShader shader, const char *name, ZelPoint2d value);
void ZelShader_setUniform_ZelPoint3d(ZelShader shader, const char *name, ZelPoint3d value);
void ZelShader_setUniform_ZelPoint4d(ZelShader shader, const char *name, ZelPoint4d value);
/// Stored and handed over premultiplied.
void ZelShader_setUniform_ZelColor(ZelShader shader, const char *name, ZelColor value);
void ZelShader_setUniform_ZelList_ZelBoolean(ZelShader shader, const char *name, ZelList_ZelBoolean value);
void ZelShader_setUniform_ZelList_ZelInteger(ZelShader shader, const char *name, ZelList_ZelInteger value);
void ZelShader_setUniform_ZelList_ZelReal(ZelShader shader, const char *name, ZelList_ZelReal value);
void ZelShader_setUniform_ZelList_ZelPoint2d(ZelShader shader, const char *name, ZelList_ZelPoint2d value);
void ZelShader_setUniform_ZelList_ZelPoint3d(ZelShader shader, const char *name, ZelList_ZelPoint3d value);
void ZelShader_setUniform_ZelList_ZelPoint4d(ZelShader shader, const char *name, ZelList_ZelPoint4d value);
/// Stores a premultiplied copy of the list; the caller's list is unchanged.
void ZelShader_setUniform_ZelList_ZelColor(ZelShader shader, const char *name, ZelList_ZelColor value);
/// `value`: a heap-registered array of 4, 9 or 16 floats in column order, retained by the shader.
void ZelShader_setUniform_mat2(ZelShader shader, const char *name, float *value);
void ZelShader_setUniform_mat3(ZelShader shader, const char *name, float *value);
void ZelShader_setUniform_mat4(ZelShader shader, const char *name, float *value);
/// The image of the first "ZelImage" uniform named `name`, borrowed; NULL when there is none.
ZelImage ZelShader_getUniform_ZelImage(ZelShader shader, const char *name);
/// The image of the first "ZelImage" uniform that holds one, borrowed; NULL when none does.
ZelImage ZelShader_getFirstImage(ZelShader shader);

// --- Activation (inside ZelGlContext_perform) ---------------------------------------------------------------------

/// Compiles if needed, makes the program current in `context` and hands every value over (images on texture units
/// 0, 1 ... in uniform order, then the noise textures, the colour copy and the depth copy). On true the shader's
/// lock is held and *program names the linked program; on false (logged) the lock is not held.
bool ZelShader_activate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, CGLContextObj context,
                        ZelGlProgram *program);
/// Unbinds the activation's textures, releases the colour and depth copies and releases the lock.
void ZelShader_deactivate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, CGLContextObj context);
/// Forgets the program recorded for `context` and makes no program current there.
void ZelShader_resetContext(CGLContextObj context);

// --- Coordinate conversions (no lock) -----------------------------------------------------------------------------

/// A length in scene units (the width spans 2) as a length in texture coordinates (the width spans 1).
ZelReal ZelShader_samplerSizeFromZelSize(ZelReal size);
/// A scene point over `image` as a texture coordinate of it.
ZelPoint2d ZelShader_samplerCoordinatesFromZelCoordinates(ZelImage image, ZelPoint2d point);
/// A normalised coordinate as a pixel coordinate of a rectangle texture.
ZelPoint2d ZelShader_samplerRectCoordinatesFromNormalizedCoordinates(ZelPoint2d point, unsigned long pixelsWide,
                                                                     unsigned long pixelsHigh);

// --- Image macros (called with the shader's lock held) ------------------------------------------------------------

/// Rewrites `source` in place for `stage`: the sampling macros, the size macros, then the placeholders. Problems go
/// to `issues` when it is not NULL, else to the log.
void ZelShader_replaceImageMacros(ZelShader shader, std::string &source, ZelShaderFile::Stage stage,
                                  ZelShaderIssues *issues);
/// One pass for one sampling macro; `images` collects image name → texture target across the passes (the first
/// entry of a name is kept). `thisPixel` marks the macros whose name ends at ")".
void ZelShader_replaceImageMacro(ZelShader shader, std::string &source, std::map<std::string, GLenum> &images,
                                 const char *macro, bool thisPixel, const char *replacement2D,
                                 const char *replacementRect, ZelShaderFile::Stage stage, ZelShaderIssues *issues);
/// One pass for one size macro: "M(name)" becomes "_name_suffix".
void ZelShader_replaceSizeMacro(ZelShader shader, std::string &source, const char *macro, const char *suffix);

// --- Built-in shaders ---------------------------------------------------------------------------------------------

ZelShader ZelShader_makeDefaultShaderInternal(void);
ZelShader ZelShader_makeLitColorShader(ZelColor diffuseColor, ZelColor highlightColor, ZelReal shininess);
ZelShader ZelShader_make_ZelColor(ZelColor color);
/// NULL image gives NULL.
ZelShader ZelShader_makeLitImageShader(ZelImage image, ZelReal alpha, ZelColor highlightColor, ZelReal shininess);
ZelShader ZelShader_make_ZelImage(ZelImage image);
/// NULL if any image is NULL.
ZelShader ZelShader_makeLitImageDetailsShader(ZelImage image, ZelReal alpha, ZelImage specularImage,
                                              ZelImage normalImage);
/// A NULL image is allowed (set later).
ZelShader ZelShader_makeUnlitImageShader(ZelImage image, ZelReal alpha);
ZelShader ZelShader_makeUnlitAlphaPassthruImageShader(ZelImage image, bool flipped);
/// NULL image gives NULL.
ZelShader ZelShader_makeGlTextureRectangleShader(ZelImage image, ZelReal alpha);
/// NULL image gives NULL.
ZelShader ZelShader_makeGlTextureRectangleAlphaPassthruShader(ZelImage image, bool flipped);
ZelShader ZelShader_makeUnlitColorShader(ZelColor color);

// --- Shape, gradient and frosted-glass shaders --------------------------------------------------------------------

ZelShader ZelShader_makeUnlitCircleShader(ZelColor color, ZelReal sharpness);
ZelShader ZelShader_makeUnlitCheckmarkShader(ZelColor color, ZelColor lineColor, float thickness);
ZelShader ZelShader_makeUnlitRoundedRectangleShader(ZelColor color, ZelReal sharpness, ZelReal roundness,
                                                    ZelReal aspect);
ZelShader ZelShader_makeUnlitRoundedRectangleTrackShader(ZelColor backgroundColor, ZelColor activeColor,
                                                         ZelReal sharpness, ZelReal roundness, ZelReal aspect,
                                                         ZelBoolean isHorizontal, ZelReal progress);
ZelShader ZelShader_makeLinearGradientShader(void);
ZelShader ZelShader_makeRadialGradientShader(void);
ZelShader ZelShader_makeFrostedGlassShader(void);
/// The strip image of `colors` as the image uniform "gradientStrip", with "inputColorCount" and "stripColorCount".
/// An empty or NULL list gives a one-texel transparent strip.
void ZelShader_setGradientStrip(ZelShader shader, ZelList_ZelColor colors);
void ZelShader_setLinearGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d start,
                                             ZelPoint2d end, ZelReal aspect, ZelReal noiseAmount);
void ZelShader_setRadialGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d center,
                                             ZelReal radius, ZelReal width, ZelReal height, ZelReal noiseAmount);
void ZelShader_setFrostedGlassShaderValues(ZelShader shader, ZelColor color, ZelReal brightness, ZelPoint2d noiseCenter,
                                           ZelReal noiseTime, ZelReal noiseAmount, ZelReal noiseScale,
                                           ZelReal chromaticAberration, ZelInteger levels, ZelReal roughness,
                                           ZelReal spacing, ZelInteger iterations, ZelReal aspectRatio);

// --- Process-wide state of activation -----------------------------------------------------------------------------

/// The noise textures, each made once, on first use.
extern GLuint ZelShader_perlinTexture;
extern GLuint ZelShader_gradTexture;

} // extern "C"

/// Guards ZelShaderContextMap; made before main by ZelShaderContext_init, never destroyed.
extern std::binary_semaphore *ZelShaderContext_semaphore;
extern "C" void ZelShaderContext_init(void);
