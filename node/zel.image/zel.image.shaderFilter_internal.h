// The instance record the shader-based image filter classes share: one retained shader.
#pragma once

#include "platform/heap/ZelHeap.h"
#include "type/ZelShader.h"

#include <cstdlib>
#include <type_traits>

struct ZelImageShaderFilter {
    ZelShader shader;
};

/// A heap-registered record holding `shader` retained; unretained itself. NULL shader gives NULL. A filter that keeps
/// more makes its own record type that begins with ZelImageShaderFilter; the rest of it starts zeroed.
template <typename Instance = ZelImageShaderFilter> inline Instance *ZelImageShaderFilter_make(ZelShader shader) {
    static_assert(std::is_base_of_v<ZelImageShaderFilter, Instance> && std::is_trivially_copyable_v<Instance>);
    if (!shader)
        return nullptr;
    auto *instance = static_cast<Instance *>(calloc(1, sizeof(Instance)));
    if (!instance)
        return nullptr;
    instance->shader = shader;
    ZelShader_retain(shader);
    ZelRegisterF(instance, free, __FILE__, __LINE__, __func__, "instance");
    return instance;
}

/// A shader named `name` with `fragmentSource` for triangles (the built-in vertex source).
inline ZelShader ZelImageShaderFilter_makeShader(const char *name, const char *fragmentSource) {
    ZelShader shader = ZelShader_make(name);
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragmentSource);
    return shader;
}

inline void ZelImageShaderFilter_fini(void **instance) {
    auto *filter = static_cast<ZelImageShaderFilter *>(*instance);
    if (filter && filter->shader) {
        ZelShader_release(filter->shader);
        filter->shader = nullptr;
    }
}
