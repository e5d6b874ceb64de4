#version 120
// A rectangle with rounded corners filling the middle half of its quad (0.25 to 0.75 of texture space), the corner
// radius set by the roundness, the edge softened by 1 − sharpness; `aspect` is the quad's width over its height.
#include "ZelGlslRoundedRectangle.glsl"

uniform vec4 color;
uniform float sharpness;
uniform float roundness;
uniform float aspect;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec2 tc = fragmentTextureCoordinate;
	float diameter;
	float dist = ZelGlsl_roundedRectangleDistance(tc, sharpness, roundness, aspect, diameter);
	float delta = fwidth(tc.y) / diameter / 2.;
	gl_FragColor = mix(color, vec4(0.), smoothstep(sharpness / 2. - delta, 1. - sharpness / 2. + delta, dist));
}
