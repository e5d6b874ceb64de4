#version 120
// Frosted glass over the picture drawn so far (colorBuffer, sampled in viewport coordinates): the picture displaced
// by fractal noise, each channel by a slightly different amount, averaged over the iterations and tinted by the
// colour and the vertex colour.
#include "ZelGlslFrost.glsl"

uniform vec4 color;

varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;

void main()
{
	gl_FragColor = ZelGlsl_frost(fragmentTextureCoordinate, color * fragmentVertexColor);
}
