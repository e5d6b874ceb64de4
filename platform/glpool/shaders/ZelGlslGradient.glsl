// The colours of a gradient from a strip of colours, with optional noise against banding.
// Declares the uniforms `gradientStrip`, `inputColorCount`, `stripColorCount` and `noiseAmount`; sources that include
// this file use them without declaring them again.
#include "ZelGlslAlpha.glsl"
#include "ZelGlslRandom.glsl"

uniform sampler2D gradientStrip;
uniform float inputColorCount;
uniform float stripColorCount;
uniform float noiseAmount;

// The colour at x (0 at the first colour, 1 at the last) from the strip: each pair of neighbours blended with an
// ease in and out. The strip holds stripColorCount texels; sampling at texel centres keeps the ends exact.
vec4 ZelGlsl_gradientColor(float x)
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

// The fragment's colour at x along the gradient, noise added by the texture coordinate `tc`. Drops invisible
// fragments.
vec4 ZelGlsl_gradientFragment(float x, vec2 tc)
{
	vec4 color = ZelGlsl_gradientColor(x);
	ZelGlsl_discardInvisible(color.a);
	color.rgb += (ZelGlsl_random2D3D(tc) - .5) * noiseAmount;
	return color;
}
