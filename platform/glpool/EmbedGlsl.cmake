# Writes ${OUTPUT}: a C++ source holding every ${SHADER_DIR}/*.glsl file as a raw string literal.
# Run as: cmake -DSHADER_DIR=<dir> -DOUTPUT=<file.cc> -P EmbedGlsl.cmake
file(GLOB shaderFiles "${SHADER_DIR}/*.glsl")
list(SORT shaderFiles)
set(content "// Generated from platform/glpool/shaders at build time.\n#include \"platform/glpool/ZelGlPool_internal.h\"\n\nconst ZelGlslFile ZelGlslFiles[] = {\n")
foreach(shaderFile IN LISTS shaderFiles)
    file(READ "${shaderFile}" text)
    get_filename_component(shaderName "${shaderFile}" NAME)
    string(APPEND content "    {\"${shaderName}\", R\"zelglsl(${text})zelglsl\"},\n")
endforeach()
string(APPEND content "    {nullptr, nullptr},\n};\n")
# Rewrite only on change, so that dependants are not rebuilt for nothing.
set(previous "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()
