#version 120
// A radial gradient around center out to radius (texture coordinates, scaled by scale so that circles stay round),
// with optional noise against banding.
#include "ZelGlslAlpha.glsl"
#include "ZelGlslRandom.glsl"

uniform sampler2D gradientStrip;
uniform float inputColorCount;
uniform float stripColorCount;
uniform vec2 scale;
uniform vec2 center;
uniform float radius;
uniform float noiseAmount;

varying vec2 fragmentTextureCoordinate;

// The colour at x (0 at the first colour, 1 at the last) from the strip: each pair of neighbours blended with an
// ease in and out. The strip holds stripColorCount texels; sampling at texel centres keeps the ends exact.
vec4 gradientColor(float x)
{
	// One colour (or none) has no neighbours to blend between.
	if (inputColorCount > 1.)
	{
		x *= inputColorCount - 1.;
		x = floor(x) + smoothstep(0., 1., fract(x));
		x /= inputColorCount - 1.;
	}
	float g = (1. / max(stripColorCount, 1.)) / 2.;
	x = x * (1. - 2. * g) + g;
	return ZelGlsl_sample(gradientStrip, vec2(clamp(x, g, 1. - g), .5));
}

void main()
{
	vec2 tc = fragmentTextureCoordinate;
	float d = distance(center * scale, tc * scale);
	// A radius of 0: the centre has the first colour, everything else the last.
	float x = radius > 0. ? d / radius : (d > 0. ? 1. : 0.);

	vec4 color = gradientColor(x);
	ZelGlsl_discardInvisible(color.a);
	color.rgb += (ZelGlsl_random2D3D(tc) - .5) * noiseAmount;
	gl_FragColor = color;
}
