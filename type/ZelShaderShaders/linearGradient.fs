#version 120
// A linear gradient from start to end (texture coordinates, y scaled about the middle by aspect), with optional
// noise against banding.
#include "ZelGlslAlpha.glsl"
#include "ZelGlslRandom.glsl"

uniform sampler2D gradientStrip;
uniform float inputColorCount;
uniform float stripColorCount;
uniform vec2 start;
uniform vec2 end;
uniform float aspect;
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
	vec2 q = vec2(tc.x, (tc.y - .5) * aspect + .5);
	vec2 direction = end - start;
	float lengthSquared = dot(direction, direction);
	// The point of the line through start and end nearest q; q itself when the line has no direction.
	vec2 p = lengthSquared > 0. ? start + direction * dot(q - start, direction) / lengthSquared : q;
	float x = dot(p - start, direction) > 0. ? length(p - start) / sqrt(lengthSquared) : 0.;

	vec4 color = gradientColor(x);
	ZelGlsl_discardInvisible(color.a);
	color.rgb += (ZelGlsl_random2D3D(tc) - .5) * noiseAmount;
	gl_FragColor = color;
}
