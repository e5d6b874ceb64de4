#include "triangleLine.glsl"
