#version 120
// Frosted glass over the picture drawn so far (colorBuffer, sampled in viewport coordinates): the picture displaced
// by fractal noise, each channel by a slightly different amount, averaged over the iterations and tinted.
#include "ZelGlslFrost.glsl"

uniform vec4 color;

varying vec2 fragmentTextureCoordinate;

void main()
{
	gl_FragColor = ZelGlsl_frost(fragmentTextureCoordinate, color);
}
