#version 120
// An image as it is, times the vertex colour and an opacity.
#include "ZelGlslAlpha.glsl"

uniform sampler2D texture;
uniform float alpha;

varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;

void main()
{
	vec4 color = ZelGlsl_sample(texture, fragmentTextureCoordinate) * fragmentVertexColor * alpha;
	ZelGlsl_discardInvisible(color.a);
	gl_FragColor = color;
}
