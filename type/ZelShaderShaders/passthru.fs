#version 120
// An image exactly as it is, alpha included.
#include "ZelGlslAlpha.glsl"

uniform sampler2D texture;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec4 color = ZelGlsl_sample(texture, fragmentTextureCoordinate);
	ZelGlsl_discardInvisible(color.a);
	gl_FragColor = color;
}
