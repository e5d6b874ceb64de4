// What the shader module's sources share and no other module touches.
#pragma once

#include "type/ZelShader.h"

#include <semaphore>

/// The shader's lock: a semaphore rather than a mutex, because activation takes it and deactivation, possibly
/// after other GL work of the caller, gives it back.
struct ZelShaderLock {
    std::binary_semaphore semaphore{1};
    void take() { semaphore.acquire(); }
    void give() { semaphore.release(); }
};

/// The built-in shader source of that file name in type/ZelShaderShaders ("circle.fs" ...), or NULL. Static text.
extern "C" const char *ZelShaderShaders_get(const char *name);

/// The program that serves `method` (triangles for an unknown method).
_ZelShaderProgram *ZelShader_programForMethod(ZelShader shader, ZelMesh_ElementAssemblyMethod method);

/// Compiles the program that `method` chooses if needed (see ZelShader_upload). The shader's lock is held; runs
/// inside a GL block.
bool ZelShader_ensureUploaded(ZelShader shader, ZelMesh_ElementAssemblyMethod method, CGLContextObj context,
                              ZelShaderIssues *issues);

/// True when uniforms of this type text hold a heap reference (images, lists, matrices).
bool ZelShader_typeHoldsReference(const char *type);
