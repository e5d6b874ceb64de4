// The shader object: programs, lazy compilation, uniform values, activation and the value-type operations.
#include "type/ZelShader.h"
#include "type/ZelShader_internal.h"

#include "node/zel.time/ZelTime.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelBoolean.h"
#include "type/list/ZelList_ZelColor.h"
#include "type/list/ZelList_ZelInteger.h"
#include "type/list/ZelList_ZelPoint2d.h"
#include "type/list/ZelList_ZelPoint3d.h"
#include "type/list/ZelList_ZelPoint4d.h"
#include "type/list/ZelList_ZelReal.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

// Guards ZelShaderContextMap, which may be touched from several contexts; a count of one lets a
// single holder in at a time.
std::binary_semaphore *ZelShaderContext_semaphore = nullptr;
// Made once per process by the first activation whose program samples perlinTexture, in that
// activation's context; 0 until then.
GLuint ZelShader_perlinTexture = 0;
GLuint ZelShader_gradTexture = 0;

// Runs at load time, so ZelShader_activate and ZelShader_resetContext acquire the semaphore
// without a null check.
extern "C" __attribute__((constructor)) void ZelShaderContext_init(void) {
    if (!ZelShaderContext_semaphore)
        ZelShaderContext_semaphore = new std::binary_semaphore(1);
}

namespace {

void retainText(ZelText text) {
    if (text)
        ZelRetain(text);
}

void releaseText(ZelText text) {
    if (text)
        ZelRelease(text);
}

/// Replaces a heap text field by a new retained copy of `text`.
void replaceText(ZelText &field, const char *text) {
    // The new text is made and retained before the old one is released, so a `text` that points
    // into the field's current text is read before it can go away.
    ZelText made = ZelText_make(text);
    retainText(made);
    releaseText(field);
    field = made;
}

// NULL and "" both count as empty, so callers need not tell them apart.
bool isEmpty(const char *text) { return !text || !*text; }

void releaseProgramSources(_ZelShaderProgram &program) {
    releaseText(program.vertexSource);
    releaseText(program.geometrySource);
    releaseText(program.fragmentSource);
}

/// Forgets what was compiled, so that changed sources are compiled anew.
void resetCompilation(_ZelShaderProgram &program) {
    // Only the names are cleared; nothing in this function deletes a GL object.
    program.vertexShaderName = 0;
    program.geometryShaderName = 0;
    program.fragmentShaderName = 0;
    program.program = {0, nullptr};
    program.compileAttempted = false;
}

} // namespace

bool ZelShader_typeHoldsReference(const char *type) {
    if (!type)
        return false;
    // These are the types whose union value is a retained pointer. The list check compares the
    // first 8 characters, so "ZelList_ZelReal" and any other list type match.
    return strcmp(type, "ZelImage") == 0 || strncmp(type, "ZelList_", 8) == 0 || strcmp(type, "mat2") == 0 ||
           strcmp(type, "mat3") == 0 || strcmp(type, "mat4") == 0;
}

// Any method not listed, including ones outside the enum, selects the triangle program.
_ZelShaderProgram *ZelShader_programForMethod(ZelShader shader, ZelMesh_ElementAssemblyMethod method) {
    switch (method) {
    case ZelMesh_Points:
        return &shader->pointProgram;
    case ZelMesh_IndividualLines:
    case ZelMesh_LineStrip:
        return &shader->lineProgram;
    default:
        return &shader->triangleProgram;
    }
}

// --- Making and freeing -------------------------------------------------------------------------------------------

extern "C" ZelShader ZelShader_make(const char *name) {
    // calloc zeroes every field: no uniforms, no sources, no compile attempt, no copies, and a
    // last activation time and frame index of 0.
    auto *shader = static_cast<ZelShader>(calloc(1, sizeof(struct _ZelShader)));
    if (!shader) {
        ZEL_LOG("Error: Couldn't allocate a shader.");
        return nullptr;
    }
    // Registering ZelShader_free here is what ZelShader_makeFromJson checks for with
    // ZelHeap_retainIfLiveOfType.
    ZelRegister(shader, ZelShader_free);
    shader->name = ZelText_make(name);
    retainText(shader->name);
    // Each program starts out expecting one output primitive per input; ZelGlProgram_use receives
    // the value when the program is linked.
    shader->pointProgram.expectedOutputPrimitiveCount = 1;
    shader->lineProgram.expectedOutputPrimitiveCount = 1;
    shader->triangleProgram.expectedOutputPrimitiveCount = 1;
    shader->boundsScale = 1;
    // Owned by the shader and deleted in ZelShader_free.
    shader->lock = new ZelShaderLock;
    return shader;
}

extern "C" void ZelShader_free(void *pointer) {
    auto *shader = static_cast<ZelShader>(pointer);
    if (!shader)
        return;
    releaseText(shader->name);
    releaseProgramSources(shader->pointProgram);
    releaseProgramSources(shader->lineProgram);
    releaseProgramSources(shader->triangleProgram);
    // Every uniform owns a retained name and type, and a retained value when its type holds a
    // reference.
    for (unsigned int i = 0; i < shader->uniformCount; ++i) {
        _ZelShaderUniform &uniform = shader->uniforms[i];
        releaseText(uniform.name);
        // Every reference-holding member of the union sits at its start, so any one of them names the value.
        if (ZelShader_typeHoldsReference(uniform.type) && uniform.value.list)
            ZelRelease(uniform.value.list);
        // Released only after the check above, which still reads the type text.
        releaseText(uniform.type);
    }
    // free accepts NULL, so a shader that never had a uniform needs no special case.
    free(shader->uniforms);
    // An activation that was never deactivated leaves its copies behind.
    if (shader->colorBuffer)
        ZelImage_release(shader->colorBuffer);
    if (shader->depthBuffer)
        ZelImage_release(shader->depthBuffer);
    delete shader->lock;
    free(shader);
}

extern "C" void ZelShader_retain(ZelShader shader) {
    if (shader)
        ZelRetain(shader);
}

extern "C" void ZelShader_release(ZelShader shader) {
    if (shader)
        ZelRelease(shader);
}

extern "C" void ZelShader_addSource(ZelShader shader, ZelMesh_ElementAssemblyMethod method, const char *vertexSource,
                                    const char *geometrySource, const char *fragmentSource) {
    if (!shader)
        return;
    // One lock covers the three programs and the uniform array; every reader and writer of them
    // below takes it.
    shader->lock->take();
    _ZelShaderProgram &program = *ZelShader_programForMethod(shader, method);
    // A program always needs a vertex stage, so an empty one is replaced by a built-in source: a
    // fragment source that mentions fragmentVertexColor gets defaultVertexColor.vs, any other gets
    // defaultPlain.vs.
    if (isEmpty(vertexSource)) {
        bool withVertexColors = fragmentSource && strstr(fragmentSource, "fragmentVertexColor");
        vertexSource = ZelShaderShaders_get(withVertexColors ? "defaultVertexColor.vs" : "defaultPlain.vs");
    }
    replaceText(program.vertexSource, vertexSource);
    // An empty geometry or fragment source leaves the one set earlier in place rather than
    // removing it.
    if (!isEmpty(geometrySource))
        replaceText(program.geometrySource, geometrySource);
    if (!isEmpty(fragmentSource))
        replaceText(program.fragmentSource, fragmentSource);
    // Clearing the compile attempt makes the next upload compile the new sources, even after an
    // earlier failure.
    resetCompilation(program);
    shader->lock->give();
}

extern "C" ZelShader ZelShader_makeFromFile(ZelShaderFile *shaderFile) {
    if (!shaderFile)
        return nullptr;
    // The name comes from the file, and all three sources go to the triangle program; points and
    // lines get none here.
    ZelShader shader = ZelShader_make(shaderFile->name().c_str());
    if (!shader)
        return nullptr;
    // Each c_str pointer belongs to a temporary that lives until the end of this statement, so it
    // stays valid for the whole call.
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, shaderFile->expandedVertexSource().c_str(),
                        shaderFile->expandedGeometrySource().c_str(), shaderFile->expandedFragmentSource().c_str());
    return shader;
}

// --- Program parameters -------------------------------------------------------------------------------------------

extern "C" void ZelShader_setExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method,
                                                          int32_t expectedOutputPrimitiveCount) {
    if (!shader)
        return;
    shader->lock->take();
    // Compilation is not reset, so the new count reaches GL only with the next program linked for
    // this method.
    ZelShader_programForMethod(shader, method)->expectedOutputPrimitiveCount = expectedOutputPrimitiveCount;
    shader->lock->give();
}

extern "C" int32_t ZelShader_getExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method) {
    if (!shader)
        return 0;
    shader->lock->take();
    int32_t count = ZelShader_programForMethod(shader, method)->expectedOutputPrimitiveCount;
    shader->lock->give();
    return count;
}

extern "C" void ZelShader_setMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method,
                                                           bool mayChangeOutputPrimitiveCount) {
    if (!shader)
        return;
    shader->lock->take();
    ZelShader_programForMethod(shader, method)->mayChangeOutputPrimitiveCount = mayChangeOutputPrimitiveCount;
    shader->lock->give();
}

extern "C" bool ZelShader_getMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method) {
    if (!shader)
        return false;
    shader->lock->take();
    bool flag = ZelShader_programForMethod(shader, method)->mayChangeOutputPrimitiveCount;
    shader->lock->give();
    return flag;
}

// Set without the lock; ZelShader_isOpaque reads it before taking the lock.
extern "C" void ZelShader_setTransparent(ZelShader shader, bool isTransparent) {
    if (shader)
        shader->isTransparent = isTransparent;
}

extern "C" bool ZelShader_isTransformFeedback(ZelShader shader) {
    if (!shader)
        return false;
    shader->lock->take();
    // Fragment names stay 0 until a program is compiled, so a shader that was never uploaded also
    // reports true.
    bool result = !shader->pointProgram.fragmentShaderName && !shader->lineProgram.fragmentShaderName &&
                  !shader->triangleProgram.fragmentShaderName;
    shader->lock->give();
    return result;
}

// --- Compilation --------------------------------------------------------------------------------------------------

bool ZelShader_ensureUploaded(ZelShader shader, ZelMesh_ElementAssemblyMethod method, CGLContextObj context,
                              ZelShaderIssues *issues) {
    // Callers hold the shader's lock. Returns true at once for a linked program unless an image
    // uniform changed texture target, and otherwise compiles each stage and links them, stopping
    // at the first failure.
    if (!shader)
        return false;
    _ZelShaderProgram &program = *ZelShader_programForMethod(shader, method);

    bool stale = false;
    // A uniform compiled for GL_TEXTURE_2D that now holds a rectangle texture, for example, makes
    // the linked program stale.
    if (program.program.programName) {
        // A source compiled for one texture target cannot sample an image of another.
        for (unsigned int i = 0; i < shader->uniformCount && !stale; ++i) {
            const _ZelShaderUniform &uniform = shader->uniforms[i];
            stale = strcmp(uniform.type, "ZelImage") == 0 && uniform.value.image && uniform.compiledTarget &&
                    uniform.value.image->glTextureTarget != uniform.compiledTarget;
        }
        if (!stale)
            return true;
    }
    // Without a vertex source there is nothing to compile.
    if (!program.vertexSource)
        return false;
    // A failed compile is not retried until ZelShader_addSource resets the program or an image
    // changes target, so the same error is not logged on every draw.
    if (program.compileAttempted && !stale)
        return false;

    // resetCompilation clears the flag again, so it is set once more after the reset.
    program.compileAttempted = true;
    resetCompilation(program);
    program.compileAttempted = true;

    // The image macros are expanded in a copy, so the stored source keeps its macros for a later
    // recompile against other images.
    std::string vertex = program.vertexSource;
    ZelShader_replaceImageMacros(shader, vertex, ZelShaderFile::Vertex, issues);
    // A failure here leaves compileAttempted set and the program name 0.
    program.vertexShaderName = ZelGlShader_use(context, GL_VERTEX_SHADER, vertex.c_str(), issues);
    if (!program.vertexShaderName)
        return false;

    if (!isEmpty(program.geometrySource)) {
        std::string geometry = program.geometrySource;
        ZelShader_replaceImageMacros(shader, geometry, ZelShaderFile::Geometry, issues);
        program.geometryShaderName = ZelGlShader_use(context, GL_GEOMETRY_SHADER_EXT, geometry.c_str(), issues);
        if (!program.geometryShaderName)
            return false;
    }

    if (!isEmpty(program.fragmentSource)) {
        std::string fragment = program.fragmentSource;
        ZelShader_replaceImageMacros(shader, fragment, ZelShaderFile::Fragment, issues);
        program.fragmentShaderName = ZelGlShader_use(context, GL_FRAGMENT_SHADER, fragment.c_str(), issues);
        if (!program.fragmentShaderName)
            return false;
    }

    // Links whichever stage names are non-zero; a 0 geometry or fragment name means that stage is
    // absent.
    program.program =
        ZelGlProgram_use(context, shader->name, program.vertexShaderName, program.geometryShaderName,
                         program.fragmentShaderName, method, program.expectedOutputPrimitiveCount, issues);
    return program.program.programName != 0;
}

extern "C" bool ZelShader_upload(ZelShader shader, ZelMesh_ElementAssemblyMethod method, CGLContextObj context,
                                 ZelShaderIssues *issues) {
    if (!shader)
        return false;
    shader->lock->take();
    // The lock spans the whole compile, so two threads never compile the same program at once.
    bool result = ZelShader_ensureUploaded(shader, method, context, issues);
    shader->lock->give();
    return result;
}

// Each output is written only when the program is linked and its pointer is non-null; a name the
// program lacks gives -1.
extern "C" bool ZelShader_getAttributeLocations(ZelShader shader, ZelMesh_ElementAssemblyMethod method,
                                                CGLContextObj context, GLint *position, GLint *normal,
                                                GLint *textureCoordinate, GLint *vertexColor) {
    if (!shader)
        return false;
    shader->lock->take();
    // NULL issues: compile problems are not reported back from here.
    bool result = ZelShader_ensureUploaded(shader, method, context, nullptr);
    if (result) {
        GLuint program = ZelShader_programForMethod(shader, method)->program.programName;
        if (position)
            *position = glGetAttribLocation(program, "position");
        if (normal)
            *normal = glGetAttribLocation(program, "normal");
        if (textureCoordinate)
            *textureCoordinate = glGetAttribLocation(program, "textureCoordinate");
        if (vertexColor)
            *vertexColor = glGetAttribLocation(program, "vertexColor");
    }
    shader->lock->give();
    return result;
}

// --- Queries and value-type operations ----------------------------------------------------------------------------

extern "C" bool ZelShader_isOpaque(ZelShader shader) {
    // A NULL shader counts as opaque; either flag makes it transparent without looking at the
    // uniforms.
    if (!shader)
        return true;
    if (shader->isTransparent || shader->alphaToCoverage)
        return false;
    bool opaque = true;
    shader->lock->take();
    // Stops at the first uniform that makes the shader translucent. A ZelColor is stored
    // premultiplied with alpha in the fourth float, so an alpha of 0.5 fails the test; a ZelReal
    // counts only when named "alpha", and NaN passes because the test is written as not less than
    // 1.
    for (unsigned int i = 0; i < shader->uniformCount && opaque; ++i) {
        const _ZelShaderUniform &uniform = shader->uniforms[i];
        if (strcmp(uniform.type, "ZelColor") == 0)
            opaque = uniform.value.floats[3] >= 1;
        else if (strcmp(uniform.type, "ZelList_ZelColor") == 0)
            opaque = ZelColor_areAllOpaque(static_cast<ZelList_ZelColor>(uniform.value.list));
        else if (strcmp(uniform.type, "ZelReal") == 0 && strcmp(uniform.name, "alpha") == 0)
            opaque = !(uniform.value.real < 1);
        else if (strcmp(uniform.type, "ZelImage") == 0 && uniform.value.image)
            opaque = !ZelGlTexture_formatHasAlphaChannel(uniform.value.image->glInternalFormat);
    }
    shader->lock->give();
    return opaque;
}

namespace {
ZelShader defaultShader = nullptr;
std::once_flag defaultShaderOnce;
} // namespace

// Only a non-null shader other than the shared default counts as populated.
extern "C" bool ZelShader_isPopulated(ZelShader shader) { return shader && shader != defaultShader; }

extern "C" ZelShader ZelShader_makeDefaultShader(void) {
    // Concurrent first callers all wait for one build. A lambda that returns counts as done, so if
    // the build gives NULL, defaultShader stays NULL for every later call.
    std::call_once(defaultShaderOnce, [] {
        ZelShader shader = ZelShader_makeDefaultShaderInternal();
        if (!shader)
            return;
        // Shared by every user for the life of the process: none of its parts may ever be freed.
        ZelRegisterSingleton(shader);
        ZelRegisterSingleton(const_cast<char *>(shader->name));
        for (_ZelShaderProgram *program : {&shader->pointProgram, &shader->lineProgram})
            for (ZelText text : {program->vertexSource, program->geometrySource, program->fragmentSource})
                if (text)
                    ZelRegisterSingleton(const_cast<char *>(text));
        if (shader->triangleProgram.vertexSource)
            ZelRegisterSingleton(const_cast<char *>(shader->triangleProgram.vertexSource));
        if (shader->triangleProgram.fragmentSource)
            ZelRegisterSingleton(const_cast<char *>(shader->triangleProgram.fragmentSource));
        // Only the first uniform's name and type are registered.
        if (shader->uniformCount) {
            ZelRegisterSingleton(const_cast<char *>(shader->uniforms[0].name));
            ZelRegisterSingleton(const_cast<char *>(shader->uniforms[0].type));
        }
        // Published only after registration, and std::call_once orders this write before any
        // caller's return.
        defaultShader = shader;
    });
    return defaultShader;
}

// A NULL shader stands for the shared default.
extern "C" ZelShader ZelShader_make_ZelShader(ZelShader shader) {
    return shader ? shader : ZelShader_makeDefaultShader();
}

extern "C" json_object *ZelShader_getJson(ZelShader shader) {
    if (!shader)
        return nullptr;
    json_object *json = json_object_new_object();
    // The JSON carries only the object's address, so it names a shader only within this process.
    json_object_object_add(json, "pointer",
                           json_object_new_int64(static_cast<int64_t>(reinterpret_cast<intptr_t>(shader))));
    return json;
}

extern "C" json_object *ZelShader_getInterprocessJson(ZelShader shader) { return ZelShader_getJson(shader); }

// NULL JSON gives NULL; anything that is not an object with a "pointer" key gives the default
// shader; a zero pointer gives NULL.
extern "C" ZelShader ZelShader_makeFromJson(json_object *json) {
    if (!json)
        return nullptr;
    json_object *pointerJson = nullptr;
    if (!json_object_is_type(json, json_type_object) || !json_object_object_get_ex(json, "pointer", &pointerJson))
        return ZelShader_makeDefaultShader();
    auto *shader = reinterpret_cast<ZelShader>(static_cast<intptr_t>(json_object_get_int64(pointerJson)));
    if (!shader)
        return nullptr;
    // The default shader is returned without the liveness check or the reference handling below.
    if (shader == defaultShader)
        return shader;
    // The address comes from outside text: use it only if it names a live shader of this process.
    if (!ZelHeap_retainIfLiveOfType(shader, ZelShader_free)) {
        ZEL_LOG("Error: The JSON names no live shader (pointer %p).", static_cast<void *>(shader));
        return nullptr;
    }
    // The reference taken by the liveness check is handed to ZelValue_dropValidatedReference.
    ZelValue_dropValidatedReference(shader);
    return shader;
}

extern "C" ZelShader ZelShader_makeFromString(const char *text) {
    if (!text)
        return nullptr;
    // Unparsable text gives NULL, which ZelShader_makeFromJson turns into a NULL shader;
    // json_object_put accepts NULL.
    json_object *json = json_tokener_parse(text);
    ZelShader shader = ZelShader_makeFromJson(json);
    json_object_put(json);
    return shader;
}

namespace {
// Takes ownership of `json` and puts it; a NULL object becomes the text "null". The result is
// malloc'd for the caller.
char *plainJsonText(json_object *json) {
    char *text = strdup(json ? json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN) : "null");
    json_object_put(json);
    return text;
}
} // namespace

extern "C" char *ZelShader_getString(ZelShader shader) { return plainJsonText(ZelShader_getJson(shader)); }

extern "C" char *ZelShader_getInterprocessString(ZelShader shader) {
    return plainJsonText(ZelShader_getInterprocessJson(shader));
}

// Both summaries are malloc'd, so the caller frees either one.
extern "C" char *ZelShader_getSummary(ZelShader shader) {
    if (!shader)
        return strdup("No shader");
    return strdup(shader->name ? shader->name : "");
}

// --- Uniforms -----------------------------------------------------------------------------------------------------

namespace {

/// Stores a value under `name` with the given type: the first uniform of that name keeps its place and takes the
/// new type; otherwise a uniform is appended. Reference-holding values are retained before and the replaced value
/// released after the lock, so that no deallocator runs under it.
void setUniform(ZelShader shader, const char *name, const char *type, ZelShaderUniformValue value) {
    // Rejects a NULL shader or name; a NULL type still reaches the lookup and storage below.
    if (!shader || !name) {
        ZEL_LOG("Error: Can't set the uniform '%s' of type %s on %s.", name ? name : "(null)", type,
                shader ? "a shader without a uniform name" : "a NULL shader");
        return;
    }
    // The type's reference flag decides both the retain here and the release on every failure path
    // below.
    bool holdsReference = ZelShader_typeHoldsReference(type);
    if (holdsReference && value.list)
        ZelRetain(value.list);

    // Made before the lock, so no allocation runs while it is held.
    ZelText typeText = ZelText_make(type);
    retainText(typeText);
    void *replaced = nullptr;
    ZelText replacedType = nullptr;

    shader->lock->take();
    _ZelShaderUniform *uniform = nullptr;
    // Lookup is by name alone: setting "alpha" as a ZelReal and then as a ZelInteger replaces the
    // first value and its type.
    for (unsigned int i = 0; i < shader->uniformCount; ++i)
        if (strcmp(shader->uniforms[i].name, name) == 0) {
            uniform = &shader->uniforms[i];
            break;
        }
    if (uniform) {
        // The old value is released only when the old type held a reference; this does not depend
        // on the new type.
        if (ZelShader_typeHoldsReference(uniform->type))
            replaced = uniform->value.list;
        replacedType = uniform->type;
        uniform->type = typeText;
        uniform->value = value;
    } else {
        auto *grown = static_cast<_ZelShaderUniform *>(
            realloc(shader->uniforms, sizeof(_ZelShaderUniform) * (shader->uniformCount + 1)));
        // realloc leaves the old array valid on failure, so the lock is given and the retains
        // taken above are undone.
        if (!grown) {
            shader->lock->give();
            ZEL_LOG("Error: Couldn't allocate the uniform '%s'.", name);
            releaseText(typeText);
            if (holdsReference && value.list)
                ZelRelease(value.list);
            return;
        }
        shader->uniforms = grown;
        // Taking the address before incrementing makes the new slot the last one.
        uniform = &shader->uniforms[shader->uniformCount++];
        uniform->name = ZelText_make(name);
        retainText(uniform->name);
        uniform->type = typeText;
        uniform->value = value;
        uniform->compiledTarget = 0;
    }
    shader->lock->give();

    if (replaced)
        ZelRelease(replaced);
    releaseText(replacedType);
}

// Zero-initialising the union first leaves the unused components at 0, so a 2D point arrives as
// (x, y, 0, 0).
ZelShaderUniformValue floatsValue(float a, float b, float c, float d) {
    ZelShaderUniformValue value{};
    value.floats[0] = a;
    value.floats[1] = b;
    value.floats[2] = c;
    value.floats[3] = d;
    return value;
}

ZelShaderUniformValue pointerValue(void *pointer) {
    ZelShaderUniformValue value{};
    value.list = pointer;
    return value;
}

} // namespace

extern "C" void ZelShader_setUniform_ZelImage(ZelShader shader, const char *name, ZelImage value) {
    setUniform(shader, name, "ZelImage", pointerValue(value));
}

extern "C" void ZelShader_setUniform_ZelBoolean(ZelShader shader, const char *name, ZelBoolean value) {
    ZelShaderUniformValue v{};
    // Booleans are stored as 0 or 1 and reach GL through the same glUniform1i path as integers.
    v.integer = value ? 1 : 0;
    setUniform(shader, name, "ZelBoolean", v);
}

extern "C" void ZelShader_setUniform_ZelInteger(ZelShader shader, const char *name, ZelInteger value) {
    ZelShaderUniformValue v{};
    v.integer = value;
    setUniform(shader, name, "ZelInteger", v);
}

extern "C" void ZelShader_setUniform_ZelReal(ZelShader shader, const char *name, ZelReal value) {
    ZelShaderUniformValue v{};
    v.real = value;
    setUniform(shader, name, "ZelReal", v);
}

extern "C" void ZelShader_setUniform_ZelPoint2d(ZelShader shader, const char *name, ZelPoint2d value) {
    setUniform(shader, name, "ZelPoint2d", floatsValue(value.x, value.y, 0, 0));
}

extern "C" void ZelShader_setUniform_ZelPoint3d(ZelShader shader, const char *name, ZelPoint3d value) {
    setUniform(shader, name, "ZelPoint3d", floatsValue(value.x, value.y, value.z, 0));
}

extern "C" void ZelShader_setUniform_ZelPoint4d(ZelShader shader, const char *name, ZelPoint4d value) {
    setUniform(shader, name, "ZelPoint4d", floatsValue(value.x, value.y, value.z, value.w));
}

extern "C" void ZelShader_setUniform_ZelColor(ZelShader shader, const char *name, ZelColor value) {
    // Colours are stored premultiplied, and ZelShader_isOpaque reads the fourth float as the
    // alpha.
    ZelColor premultiplied = ZelColor_premultiply(value);
    setUniform(shader, name, "ZelColor",
               floatsValue(premultiplied.r, premultiplied.g, premultiplied.b, premultiplied.a));
}

extern "C" void ZelShader_setUniform_ZelList_ZelBoolean(ZelShader shader, const char *name, ZelList_ZelBoolean value) {
    setUniform(shader, name, "ZelList_ZelBoolean", pointerValue(value));
}

extern "C" void ZelShader_setUniform_ZelList_ZelInteger(ZelShader shader, const char *name, ZelList_ZelInteger value) {
    setUniform(shader, name, "ZelList_ZelInteger", pointerValue(value));
}

extern "C" void ZelShader_setUniform_ZelList_ZelReal(ZelShader shader, const char *name, ZelList_ZelReal value) {
    setUniform(shader, name, "ZelList_ZelReal", pointerValue(value));
}

extern "C" void ZelShader_setUniform_ZelList_ZelPoint2d(ZelShader shader, const char *name, ZelList_ZelPoint2d value) {
    setUniform(shader, name, "ZelList_ZelPoint2d", pointerValue(value));
}

extern "C" void ZelShader_setUniform_ZelList_ZelPoint3d(ZelShader shader, const char *name, ZelList_ZelPoint3d value) {
    setUniform(shader, name, "ZelList_ZelPoint3d", pointerValue(value));
}

extern "C" void ZelShader_setUniform_ZelList_ZelPoint4d(ZelShader shader, const char *name, ZelList_ZelPoint4d value) {
    setUniform(shader, name, "ZelList_ZelPoint4d", pointerValue(value));
}

extern "C" void ZelShader_setUniform_ZelList_ZelColor(ZelShader shader, const char *name, ZelList_ZelColor value) {
    // The colours are premultiplied in a copy, so the caller's list keeps its values.
    ZelList_ZelColor premultiplied = ZelListCopy_ZelColor(value);
    ZelColor *colors = ZelListGetData_ZelColor(premultiplied);
    uint64_t count = ZelListGetCount_ZelColor(premultiplied);
    // A list with no data pointer is stored without being premultiplied.
    for (uint64_t i = 0; colors && i < count; ++i)
        colors[i] = ZelColor_premultiply(colors[i]);
    setUniform(shader, name, "ZelList_ZelColor", pointerValue(premultiplied));
}

// Matrix types hold a reference, so setUniform passes this pointer to ZelRetain and later
// ZelRelease; it has to be an object the heap's reference counting knows.
extern "C" void ZelShader_setUniform_mat2(ZelShader shader, const char *name, float *value) {
    setUniform(shader, name, "mat2", pointerValue(value));
}

extern "C" void ZelShader_setUniform_mat3(ZelShader shader, const char *name, float *value) {
    setUniform(shader, name, "mat3", pointerValue(value));
}

extern "C" void ZelShader_setUniform_mat4(ZelShader shader, const char *name, float *value) {
    setUniform(shader, name, "mat4", pointerValue(value));
}

// The image is returned without a retain, so it is valid only while the uniform keeps it.
extern "C" ZelImage ZelShader_getUniform_ZelImage(ZelShader shader, const char *name) {
    if (!shader || !name)
        return nullptr;
    ZelImage image = nullptr;
    shader->lock->take();
    for (unsigned int i = 0; i < shader->uniformCount; ++i)
        if (strcmp(shader->uniforms[i].type, "ZelImage") == 0 && strcmp(shader->uniforms[i].name, name) == 0) {
            // A uniform of that name with any other type gives NULL, as does a missing one.
            image = shader->uniforms[i].value.image;
            break;
        }
    shader->lock->give();
    return image;
}

extern "C" ZelImage ZelShader_getFirstImage(ZelShader shader) {
    if (!shader)
        return nullptr;
    ZelImage image = nullptr;
    shader->lock->take();
    // The first image uniform in setting order, which is also the one bound to unit 0 when it has
    // a location in the program.
    for (unsigned int i = 0; i < shader->uniformCount && !image; ++i)
        if (strcmp(shader->uniforms[i].type, "ZelImage") == 0)
            image = shader->uniforms[i].value.image;
    shader->lock->give();
    return image;
}

// --- Noise textures -----------------------------------------------------------------------------------------------

namespace {

// The permutation of Perlin's improved noise.
const unsigned char perlinPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

const signed char gradients3[16][3] = {{0, 1, 1},  {0, 1, -1},  {0, -1, 1}, {0, -1, -1}, {1, 0, 1},  {1, 0, -1},
                                       {-1, 0, 1}, {-1, 0, -1}, {1, 1, 0},  {1, -1, 0},  {-1, 1, 0}, {-1, -1, 0},
                                       {1, 0, -1}, {-1, 0, -1}, {0, -1, 1}, {0, 1, 1}};

/// The 32 four-component vectors with one component 0 and the others ±1: by the place of the zero, then by the
/// signs of the other three (+++ first, −−− last).
void gradient4(int index, int out[4]) {
    // Index 9, for example, has its zero at place 1 and signs 001, so components 0, 2 and 3 take
    // the bits 0, 0, 1 and the vector is (1, 0, 1, -1).
    int zeroPlace = index / 8;
    int signs = index % 8;
    int other = 0;
    for (int component = 0; component < 4; ++component) {
        if (component == zeroPlace) {
            out[component] = 0;
            continue;
        }
        // The first non-zero component reads the highest of the three sign bits.
        out[component] = (signs >> (2 - other)) & 1 ? -1 : 1;
        ++other;
    }
}

// Maps -1, 0 and 1 to 0, 64 and 128, so each gradient component fits an unsigned byte.
unsigned char gradientByte(int g) { return static_cast<unsigned char>(64 * g + 64); }

// Fills a 256 by 256 RGBA texture where texel (row i, column j) holds the gradient chosen by
// permutation value v: the 3D texture keeps v itself in alpha, the 4D one a fourth gradient
// component.
GLuint makeNoiseTexture(CGLContextObj context, bool fourDimensional) {
    // The texture comes from the pool; 0 means none could be had, and the caller stores 0 as the
    // texture.
    GLuint texture = ZelGlTexturePool_use(context, 0, GL_TEXTURE_2D, GL_RGBA, 256, 256, GL_BGRA, nullptr);
    if (!texture) {
        ZEL_LOG("Error: Couldn't make the %s noise texture.", fourDimensional ? "gradient" : "Perlin");
        return 0;
    }
    std::vector<unsigned char> texels(256 * 256 * 4);
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            // Feeding row i through the permutation before adding the column j makes each row a
            // different shuffle of the same 256 values.
            int v = perlinPermutation[(j + perlinPermutation[i]) % 256];
            unsigned char *texel = &texels[(static_cast<size_t>(i) * 256 + j) * 4];
            int red, green, blue, alpha;
            if (fourDimensional) {
                int g[4];
                gradient4(v % 32, g);
                red = gradientByte(g[0]), green = gradientByte(g[1]), blue = gradientByte(g[2]),
                alpha = gradientByte(g[3]);
            } else {
                const signed char *g = gradients3[v % 16];
                red = gradientByte(g[0]), green = gradientByte(g[1]), blue = gradientByte(g[2]), alpha = v;
            }
            // Bytes are written blue, green, red, alpha to match the GL_BGRA upload below.
            texel[0] = static_cast<unsigned char>(blue);
            texel[1] = static_cast<unsigned char>(green);
            texel[2] = static_cast<unsigned char>(red);
            texel[3] = static_cast<unsigned char>(alpha);
        }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    // Repeat wrapping lets lookups wrap at 256 texels, and nearest filtering returns each stored
    // lattice value exactly instead of a blend.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glFlushRenderAPPLE();
    return texture;
}

std::once_flag perlinOnce;
std::once_flag gradOnce;

} // namespace

// --- Activation ---------------------------------------------------------------------------------------------------

namespace {

GLint location(ZelGlProgram program, const std::string &name) {
    return ZelGlProgram_getUniformLocation(program, name.c_str());
}

void warnMissingUniform(ZelShader shader, const char *name) {
    if (ZelIsDebugEnabled())
        ZEL_LOG("Warning: Shader '%s' has a value for '%s', but the linked program has no uniform by that name.",
                shader->name, name);
}

/// Hands a list uniform to the program: `name[0]` with the list's items, and `_name_length` with their count.
void setListUniform(ZelShader shader, ZelGlProgram program, const _ZelShaderUniform &uniform) {
    // Without `name[0]` in the program the list is skipped entirely, its length uniform included.
    GLint at = location(program, std::string(uniform.name) + "[0]");
    if (at == -1) {
        warnMissingUniform(shader, uniform.name);
        return;
    }
    // The element type is what follows the "ZelList_" prefix, for example "ZelReal" for
    // "ZelList_ZelReal".
    const char *element = uniform.type + strlen("ZelList_");
    void *list = uniform.value.list;
    GLsizei count = 0;
    if (strcmp(element, "ZelBoolean") == 0 || strcmp(element, "ZelInteger") == 0) {
        // Booleans are 64-bit words and integers 64-bit; GL takes the low 32 bits of each.
        bool isBoolean = element[3] == 'B';
        count = static_cast<GLsizei>(isBoolean ? ZelListGetCount_ZelBoolean(static_cast<ZelList_ZelBoolean>(list))
                                               : ZelListGetCount_ZelInteger(static_cast<ZelList_ZelInteger>(list)));
        const uint64_t *items =
            isBoolean
                ? ZelListGetData_ZelBoolean(static_cast<ZelList_ZelBoolean>(list))
                : reinterpret_cast<const uint64_t *>(ZelListGetData_ZelInteger(static_cast<ZelList_ZelInteger>(list)));
        std::vector<GLint> values(static_cast<size_t>(count));
        for (GLsizei i = 0; i < count; ++i)
            values[i] = static_cast<GLint>(static_cast<uint32_t>(items[i]));
        glUniform1iv(at, count, values.data());
    } else if (strcmp(element, "ZelReal") == 0) {
        // Doubles are narrowed to floats one by one, since GL takes only float arrays here.
        auto *typed = static_cast<ZelList_ZelReal>(list);
        count = static_cast<GLsizei>(ZelListGetCount_ZelReal(typed));
        const double *items = ZelListGetData_ZelReal(typed);
        std::vector<GLfloat> values(static_cast<size_t>(count));
        for (GLsizei i = 0; i < count; ++i)
            values[i] = static_cast<GLfloat>(items[i]);
        glUniform1fv(at, count, values.data());
    } else if (strcmp(element, "ZelPoint2d") == 0) {
        auto *typed = static_cast<ZelList_ZelPoint2d>(list);
        count = static_cast<GLsizei>(ZelListGetCount_ZelPoint2d(typed));
        const ZelPoint2d *items = ZelListGetData_ZelPoint2d(typed);
        // Two floats per point, so a list of 3 points becomes 6 floats and a count of 3.
        std::vector<GLfloat> values(static_cast<size_t>(count) * 2);
        for (GLsizei i = 0; i < count; ++i)
            values[i * 2] = items[i].x, values[i * 2 + 1] = items[i].y;
        glUniform2fv(at, count, values.data());
    } else if (strcmp(element, "ZelPoint3d") == 0) {
        // List items take 16 bytes; GL wants the three floats packed.
        auto *typed = static_cast<ZelList_ZelPoint3d>(list);
        count = static_cast<GLsizei>(ZelListGetCount_ZelPoint3d(typed));
        const ZelPoint3d *items = ZelListGetData_ZelPoint3d(typed);
        std::vector<GLfloat> values(static_cast<size_t>(count) * 3);
        for (GLsizei i = 0; i < count; ++i)
            values[i * 3] = items[i].x, values[i * 3 + 1] = items[i].y, values[i * 3 + 2] = items[i].z;
        glUniform3fv(at, count, values.data());
    } else if (strcmp(element, "ZelPoint4d") == 0 || strcmp(element, "ZelColor") == 0) {
        // Index 3 is 'C' in "ZelColor" and 'P' in "ZelPoint4d"; both element types are read as
        // four floats each.
        bool isColor = element[3] == 'C';
        count = static_cast<GLsizei>(isColor ? ZelListGetCount_ZelColor(static_cast<ZelList_ZelColor>(list))
                                             : ZelListGetCount_ZelPoint4d(static_cast<ZelList_ZelPoint4d>(list)));
        const float *items =
            isColor ? reinterpret_cast<const float *>(ZelListGetData_ZelColor(static_cast<ZelList_ZelColor>(list)))
                    : reinterpret_cast<const float *>(ZelListGetData_ZelPoint4d(static_cast<ZelList_ZelPoint4d>(list)));
        // Copies count times four floats straight from the list's data; a list with no data gives
        // an empty vector.
        std::vector<GLfloat> values(items ? items : nullptr, items ? items + static_cast<size_t>(count) * 4 : nullptr);
        glUniform4fv(at, count, values.data());
    }
    // The optional length uniform gets the item count, for example "_weights_length" for the list
    // "weights"; it is set even when the count is 0.
    GLint lengthAt = location(program, std::string("_") + uniform.name + "_length");
    if (lengthAt != -1)
        glUniform1i(lengthAt, count);
}

/// Copies the colour of the picture drawn so far (the viewport's rectangle) into the bound 2D texture.
void copyColorBuffer(CGLContextObj context, GLuint texture, GLsizei width, GLsizei height) {
    (void)context;
    GLint sampleBuffers = 0, framebuffer = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // Without multisampling, or with the default framebuffer bound, the read framebuffer is copied
    // directly into the bound texture from its origin.
    if (!sampleBuffers || !framebuffer) {
        // A context without a default framebuffer (surfaceless) has nothing to read when no framebuffer is
        // bound: the copy is transparent black rather than a GL error.
        if (!framebuffer && glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::vector<unsigned char> transparent(static_cast<size_t>(width) * height * 4, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         transparent.data());
            return;
        }
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, width, height, 0);
        return;
    }
    // A multisampled framebuffer cannot be copied from directly: resolve it into the texture with a blit.
    GLint readFramebuffer = 0, drawFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    // A temporary framebuffer with the texture as its colour attachment receives the blit and is
    // deleted afterwards, after the earlier read and draw framebuffers are rebound.
    GLuint temporary = 0;
    glGenFramebuffers(1, &temporary);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, temporary);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    GLint readBuffer = 0, drawBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Nearest filtering is required for a blit of equal size; both rectangles start at the origin.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glReadBuffer(static_cast<GLenum>(readBuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glDeleteFramebuffers(1, &temporary);
}

/// Copies the depth of the picture drawn so far into the bound 2D texture.
void copyDepthBuffer(GLsizei width, GLsizei height) {
    // With a framebuffer object bound, depth exists if it has a depth attachment; for the default
    // framebuffer, if it is complete and has depth bits.
    GLint framebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
    bool hasDepth;
    if (framebuffer) {
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        hasDepth = type != GL_NONE;
    } else {
        GLint depthBits = 0;
        if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        hasDepth = depthBits > 0;
    }
    if (!hasDepth) {
        // Nothing drawn has depth: everything is as far as it can be.
        std::vector<GLushort> far(static_cast<size_t>(width) * height, 0xffff);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                     far.data());
        return;
    }
    // The depth copy uses the same origin and viewport size as the colour copy.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 0, 0, width, height, 0);
}

} // namespace

// Takes the shader's lock and, on success, returns with it still held; the matching
// ZelShader_deactivate with the same method gives it. On failure the lock is given before
// returning.
extern "C" bool ZelShader_activate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, CGLContextObj context,
                                   ZelGlProgram *programOut) {
    if (!shader)
        return false;
    shader->lock->take();
    if (!ZelShader_ensureUploaded(shader, method, context, nullptr)) {
        const char *methodText = ZelMesh_cStringForElementAssemblyMethod(method);
        ZEL_LOG("Error: '%s' doesn't have a program for inputPrimitiveMode '%s'.", shader->name,
                methodText ? methodText : "(unknown)");
        shader->lock->give();
        return false;
    }
    // A copy, so the program can be used without looking the struct up again.
    ZelGlProgram program = ZelShader_programForMethod(shader, method)->program;

    // The map remembers each context's current program, so glUseProgram and the debug validation
    // run only when the program changes.
    bool alreadyCurrent = false;
    ZelShaderContext_semaphore->acquire();
    auto found = ZelShaderContextMap.find(context);
    if (found == ZelShaderContextMap.end())
        ZelShaderContextMap.emplace(context, program.programName);
    else if (found->second != program.programName)
        found->second = program.programName;
    else
        alreadyCurrent = true;
    ZelShaderContext_semaphore->release();

    if (!alreadyCurrent) {
        if (ZelIsDebugEnabled()) {
            glValidateProgram(program.programName);
            GLint logLength = 0;
            glGetProgramiv(program.programName, GL_INFO_LOG_LENGTH, &logLength);
            if (logLength > 0) {
                std::vector<char> log(static_cast<size_t>(logLength));
                glGetProgramInfoLog(program.programName, logLength, nullptr, log.data());
                ZEL_LOG("%s", log.data());
            }
        }
        glUseProgram(program.programName);
    }

    // Texture units are handed out in a fixed order: image uniforms with a location, then
    // perlinTexture, gradTexture, an automatic colorBuffer and depthBuffer. ZelShader_deactivate
    // walks the same order to unbind them.
    GLint unit = 0;
    bool colorBufferGiven = false;
    for (unsigned int i = 0; i < shader->uniformCount; ++i) {
        const _ZelShaderUniform &uniform = shader->uniforms[i];
        const char *type = uniform.type;
        // Lists take no texture unit and are set by name[0], so they skip the lookup below.
        if (strncmp(type, "ZelList_", 8) == 0) {
            setListUniform(shader, program, uniform);
            continue;
        }
        bool isImage = strcmp(type, "ZelImage") == 0;
        if (isImage && uniform.value.image) {
            ZelImage image = uniform.value.image;
            std::string prefix = std::string("_") + uniform.name;
            // A 2D texture is addressed 0 to 1, a rectangle texture in pixels: a 640 by 480
            // rectangle image gets (0, 0, 640, 480).
            GLint at = location(program, prefix + "_imgRect");
            if (at != -1) {
                if (image->glTextureTarget == GL_TEXTURE_2D)
                    glUniform4f(at, 0, 0, 1, 1);
                else
                    glUniform4f(at, 0, 0, static_cast<float>(image->pixelsWide), static_cast<float>(image->pixelsHigh));
            }
            // These helper uniforms are set even when the sampler itself is missing from the
            // program.
            at = location(program, prefix + "_imgSize");
            if (at != -1)
                glUniform2f(at, static_cast<float>(image->pixelsWide), static_cast<float>(image->pixelsHigh));
            at = location(program, prefix + "_flip");
            if (at != -1)
                glUniform1i(at, 0);
        }
        // A uniform the program lacks is skipped, and for an image it takes no unit, which is why
        // ZelShader_deactivate counts only images with a location.
        GLint at = location(program, uniform.name);
        if (at == -1) {
            warnMissingUniform(shader, uniform.name);
            continue;
        }
        const ZelShaderUniformValue &value = uniform.value;
        if (isImage) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            if (value.image)
                glBindTexture(value.image->glTextureTarget, value.image->glTextureName);
            else {
                // An unset image still gets its unit, with nothing bound to either target, so it
                // samples no texture left from earlier work.
                glBindTexture(GL_TEXTURE_2D, 0);
                glBindTexture(GL_TEXTURE_RECTANGLE, 0);
            }
            glUniform1i(at, unit);
            ++unit;
            // A caller's own colorBuffer image stops the automatic copy of the picture drawn so
            // far.
            if (strcmp(uniform.name, "colorBuffer") == 0)
                colorBufferGiven = true;
        } else if (strcmp(type, "ZelBoolean") == 0 || strcmp(type, "ZelInteger") == 0)
            glUniform1i(at, static_cast<GLint>(static_cast<uint32_t>(value.integer)));
        else if (strcmp(type, "ZelReal") == 0)
            glUniform1f(at, static_cast<GLfloat>(value.real));
        else if (strcmp(type, "ZelPoint2d") == 0)
            glUniform2f(at, value.floats[0], value.floats[1]);
        else if (strcmp(type, "ZelPoint3d") == 0)
            glUniform3f(at, value.floats[0], value.floats[1], value.floats[2]);
        else if (strcmp(type, "ZelPoint4d") == 0 || strcmp(type, "ZelColor") == 0)
            glUniform4f(at, value.floats[0], value.floats[1], value.floats[2], value.floats[3]);
        else if (strcmp(type, "mat2") == 0 && value.matrix)
            glUniformMatrix2fv(at, 1, GL_FALSE, value.matrix);
        else if (strcmp(type, "mat3") == 0 && value.matrix)
            glUniformMatrix3fv(at, 1, GL_FALSE, value.matrix);
        else if (strcmp(type, "mat4") == 0 && value.matrix)
            glUniformMatrix4fv(at, 1, GL_FALSE, value.matrix);
    }

    GLint perlinLocation = location(program, "perlinTexture");
    if (perlinLocation != -1) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        // The noise texture is made in the first context that needs it and reused after that.
        std::call_once(perlinOnce, [&] { ZelShader_perlinTexture = makeNoiseTexture(context, false); });
        glBindTexture(GL_TEXTURE_2D, ZelShader_perlinTexture);
        glUniform1i(perlinLocation, unit);
        ++unit;
    }
    GLint gradLocation = location(program, "gradTexture");
    if (gradLocation != -1) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        std::call_once(gradOnce, [&] { ZelShader_gradTexture = makeNoiseTexture(context, true); });
        glBindTexture(GL_TEXTURE_2D, ZelShader_gradTexture);
        glUniform1i(gradLocation, unit);
        ++unit;
    }

    // The viewport is read only when a copy will be made; it gives the size of both copies.
    GLint colorLocation = location(program, "colorBuffer");
    GLint depthLocation = location(program, "depthBuffer");
    GLsizei width = 0, height = 0;
    if ((!colorBufferGiven && colorLocation != -1) || depthLocation != -1) {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        width = viewport[2];
        height = viewport[3];
    }
    if (!colorBufferGiven && colorLocation != -1) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        // The size is narrowed to unsigned short for the pool.
        GLuint texture = ZelGlTexturePool_use(context, 1, GL_TEXTURE_2D, GL_RGBA, static_cast<unsigned short>(width),
                                              static_cast<unsigned short>(height), GL_BGRA, nullptr);
        glBindTexture(GL_TEXTURE_2D, texture);
        // If the pool has no texture, 0 stays bound and nothing is copied, but the sampler still
        // gets its unit.
        if (texture)
            copyColorBuffer(context, texture, width, height);
        // The copy is kept on the shader until ZelShader_deactivate, which releases it.
        shader->colorBuffer =
            ZelImage_make(texture, GL_RGBA, static_cast<unsigned long>(width), static_cast<unsigned long>(height));
        if (shader->colorBuffer)
            ZelImage_retain(shader->colorBuffer);
        glUniform1i(colorLocation, unit);
        ++unit;
    }
    if (depthLocation != -1) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GLuint texture =
            ZelGlTexturePool_use(context, 1, GL_TEXTURE_2D, GL_DEPTH_COMPONENT16, static_cast<unsigned short>(width),
                                 static_cast<unsigned short>(height), GL_DEPTH_COMPONENT, nullptr);
        glBindTexture(GL_TEXTURE_2D, texture);
        if (texture)
            copyDepthBuffer(width, height);
        shader->depthBuffer = ZelImage_make(texture, GL_DEPTH_COMPONENT16, static_cast<unsigned long>(width),
                                            static_cast<unsigned long>(height));
        if (shader->depthBuffer)
            ZelImage_retain(shader->depthBuffer);
        glUniform1i(depthLocation, unit);
        ++unit;
    }

    // Taken from ZelLogGetElapsedTime; the first activation subtracts the zero from calloc, so
    // TIMEDELTA is then the whole elapsed time.
    double now = ZelLogGetElapsedTime();
    GLint at = location(program, "TIMEDELTA");
    if (at != -1)
        glUniform1f(at, static_cast<GLfloat>(now - shader->lastActivationTime));
    // Updated on every activation, even when the program has no TIMEDELTA uniform.
    shader->lastActivationTime = now;

    at = location(program, "DATE");
    if (at != -1) {
        int64_t year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0;
        double second = 0;
        // The fourth component is the time of day in seconds: 13:05:30 gives (13 × 60 + 5) × 60 +
        // 30 = 47130. If the components cannot be had, DATE keeps its earlier value.
        if (ZelTime_getComponents(ZelTime_getCurrent(), &year, nullptr, &month, &dayOfMonth, nullptr, nullptr, &hour,
                                  &minute, &second))
            glUniform4f(at, static_cast<GLfloat>(year), static_cast<GLfloat>(month), static_cast<GLfloat>(dayOfMonth),
                        static_cast<GLfloat>((hour * 60 + minute) * 60 + second));
    }

    at = location(program, "FRAMEINDEX");
    if (at != -1)
        glUniform1i(at, static_cast<GLint>(static_cast<uint32_t>(shader->frameIndex)));
    // Counts every activation of the shader, whether or not its program has FRAMEINDEX.
    ++shader->frameIndex;

    // Later texture work of the caller starts from the first unit, as it would without an activation.
    glActiveTexture(GL_TEXTURE0);
    // Written only on success.
    if (programOut)
        *programOut = program;
    return true;
}

// Undoes an activation: unbinds its textures in the same unit order, takes its colour and depth
// copies off the shader and gives the lock that ZelShader_activate left held.
extern "C" void ZelShader_deactivate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, CGLContextObj context) {
    (void)context;
    if (!shader)
        return;
    // Without a linked program no activation can have succeeded, so the lock is not held.
    ZelGlProgram program = ZelShader_programForMethod(shader, method)->program;
    // The program is read without the lock, which the caller still holds from ZelShader_activate.
    if (!program.programName)
        return;

    GLint unit = 0;
    for (unsigned int i = 0; i < shader->uniformCount; ++i) {
        const _ZelShaderUniform &uniform = shader->uniforms[i];
        // An image with a location takes a unit whether or not it is set, as in
        // ZelShader_activate, so the units line up.
        if (strcmp(uniform.type, "ZelImage") != 0 || location(program, uniform.name) == -1)
            continue;
        if (uniform.value.image) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(uniform.value.image->glTextureTarget, 0);
        }
        ++unit;
    }
    // The noise units are counted only for samplers the program has, as in ZelShader_activate.
    for (const char *noise : {"perlinTexture", "gradTexture"})
        if (location(program, noise) != -1) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, 0);
            ++unit;
        }
    // The copies leave the shader before the lock is given, so the next activation starts without
    // them.
    ZelImage copies[2] = {shader->colorBuffer, shader->depthBuffer};
    shader->colorBuffer = nullptr;
    shader->depthBuffer = nullptr;
    for (ZelImage copy : copies)
        if (copy) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, 0);
            ++unit;
        }
    // Later texture work starts from the first unit again.
    glActiveTexture(GL_TEXTURE0);
    shader->lock->give();
    // The copies' textures go back to the pool; released after the lock so that no deallocator runs under it.
    for (ZelImage copy : copies)
        if (copy)
            ZelImage_release(copy);
}

// Forgets the program recorded for a context, so its next activation calls glUseProgram again.
extern "C" void ZelShader_resetContext(CGLContextObj context) {
    ZelShaderContext_semaphore->acquire();
    auto found = ZelShaderContextMap.find(context);
    if (found != ZelShaderContextMap.end()) {
        found->second = 0;
        // glUseProgram acts on the current context, so this runs only when the context being reset
        // is current.
        glUseProgram(0);
    }
    ZelShaderContext_semaphore->release();
}

// --- Coordinate conversions ---------------------------------------------------------------------------------------

extern "C" ZelReal ZelShader_samplerSizeFromZelSize(ZelReal size) { return size / 2; }

extern "C" ZelPoint2d ZelShader_samplerCoordinatesFromZelCoordinates(ZelImage image, ZelPoint2d point) {
    // Aspect is height over width; an image that is missing, zero wide or zero high gives 1.
    double aspect = image && image->pixelsWide ? static_cast<double>(image->pixelsHigh) / image->pixelsWide : 1;
    if (aspect == 0)
        aspect = 1;
    // x goes from -1 to 1 onto 0 to 1, and y is scaled by the aspect: a 200 by 100 image has
    // aspect 0.5, so (0, 0.25) gives (0.5, 0.75).
    return ZelPoint2d_make(point.x / 2. + .5, (point.y / 2.) / aspect + .5);
}

extern "C" ZelPoint2d ZelShader_samplerRectCoordinatesFromNormalizedCoordinates(ZelPoint2d point,
                                                                                unsigned long pixelsWide,
                                                                                unsigned long pixelsHigh) {
    // Scales 0 to 1 coordinates to pixels: x 0.5 on a 640 pixel wide image gives 320.
    return ZelPoint2d_make(static_cast<double>(point.x) * pixelsWide, static_cast<double>(point.y) * pixelsHigh);
}
