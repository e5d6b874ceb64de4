#version 120
// A rectangle-texture image (addressed in pixels) exactly as it is, alpha included.
#include "ZelGlslAlpha.glsl"

uniform sampler2DRect texture;
uniform vec2 textureSize;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec4 color = ZelGlsl_sampleRect(texture, fragmentTextureCoordinate * textureSize);
	ZelGlsl_discardInvisible(color.a);
	gl_FragColor = color;
}
