#version 120
// A radial gradient around center out to radius (texture coordinates, scaled by scale so that circles stay round),
// with optional noise against banding.
#include "ZelGlslGradient.glsl"

uniform vec2 scale;
uniform vec2 center;
uniform float radius;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec2 tc = fragmentTextureCoordinate;
	float d = distance(center * scale, tc * scale);
	// A radius of 0: the centre has the first colour, everything else the last.
	float x = radius > 0. ? d / radius : (d > 0. ? 1. : 0.);
	gl_FragColor = ZelGlsl_gradientFragment(x, tc);
}
