#version 120
// A progress track: the rounded rectangle's shape, the share `progress` of its length (across x when horizontal,
// else y) in the active colour and the rest in the background colour.
#include "ZelGlslRoundedRectangle.glsl"

uniform vec4 backgroundColor;
uniform vec4 activeColor;
uniform float sharpness;
uniform float roundness;
uniform float aspect;
uniform bool isHorizontal;
uniform float progress;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec2 tc = fragmentTextureCoordinate;
	float diameter;
	float dist = ZelGlsl_roundedRectangleDistance(tc, sharpness, roundness, aspect, diameter);
	float delta = fwidth(dist) / 2.;
	// Where the distance jumps (across the diagonals between sides) its derivative means nothing.
	if (delta > .1)
		delta = 0.;
	float v = isHorizontal ? tc.x : tc.y;
	v = (clamp(v, .25, .75) - .25) / .5;
	vec4 c = v < progress ? activeColor : backgroundColor;
	gl_FragColor = mix(c, vec4(0.), smoothstep(sharpness / 2. - delta, 1. - sharpness / 2. + delta, dist));
}
