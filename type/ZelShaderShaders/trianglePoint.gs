#include "trianglePoint.glsl"
