#version 120
// A rectangle-texture image (addressed in pixels) times an opacity.
#include "ZelGlslAlpha.glsl"

uniform sampler2DRect texture;
uniform float alpha;
uniform vec2 textureSize;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec4 color = ZelGlsl_sampleRect(texture, fragmentTextureCoordinate * textureSize) * alpha;
	ZelGlsl_discardInvisible(color.a);
	gl_FragColor = color;
}
