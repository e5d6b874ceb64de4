// What the pool's own sources share and nothing else includes.
#pragma once

/// A GLSL file built into the library: its name as "#include" lines give it, and its text.
struct ZelGlslFile {
    const char *name;
    const char *text;
};
/// The built-in GLSL files (platform/glpool/shaders), ended by an entry whose name is NULL.
extern const ZelGlslFile ZelGlslFiles[];
