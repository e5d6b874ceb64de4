#version 120
// A rectangle-texture image (addressed in pixels) exactly as it is, alpha included, upside down.
#include "ZelGlslAlpha.glsl"

uniform sampler2DRect texture;
uniform vec2 textureSize;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec2 tc = vec2(fragmentTextureCoordinate.x, 1. - fragmentTextureCoordinate.y);
	vec4 color = ZelGlsl_sampleRect(texture, tc * textureSize);
	ZelGlsl_discardInvisible(color.a);
	gl_FragColor = color;
}
