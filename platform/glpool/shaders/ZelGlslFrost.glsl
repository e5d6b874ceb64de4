// Frosted glass over the picture drawn so far (colorBuffer, sampled in viewport coordinates): the picture displaced
// by fractal noise, each channel by a slightly different amount, averaged over the iterations and tinted.
// Declares the frost's uniforms (all but the tint); sources that include this file use them without declaring them
// again.
#include "ZelGlslAlpha.glsl"
#include "noise3D.glsl"

uniform sampler2D colorBuffer;
uniform vec2 viewportSize;
uniform float aspectRatio;
uniform vec2 noisePosition;
uniform float noiseTime;
uniform float noiseAmount;
uniform float noiseScale;
uniform float chromaticAberration;
uniform int levels;
uniform float roughness;
uniform float spacing;
uniform int iterations;

// The premultiplied colour of the fragment at texture coordinate `tc`, tinted by the unpremultiplied `tint`.
vec4 ZelGlsl_frost(vec2 tc, vec4 tint)
{
	vec2 v = gl_FragCoord.xy / viewportSize;
	vec4 accumulated = vec4(0.);
	for (int i = 0; i < iterations; ++i)
	{
		vec3 k = vec3(tc.x - .5 - noisePosition.x + float(i), (tc.y - .5 - noisePosition.y) / aspectRatio, noiseTime);
		k.xy *= noiseScale;
		vec2 o = snoise3D2DFractal(k, levels, roughness, spacing);
		// Each channel displaced a little differently: chromatic aberration.
		accumulated += ZelGlsl_sample(colorBuffer, v + o * noiseAmount * (1. - chromaticAberration / 3.))
					   * vec4(1., 0., 0., 1. / 3.);
		accumulated += ZelGlsl_sample(colorBuffer, v + o * noiseAmount) * vec4(0., 1., 0., 1. / 3.);
		accumulated += ZelGlsl_sample(colorBuffer, v + o * noiseAmount * (1. + chromaticAberration / 3.))
					   * vec4(0., 0., 1., 1. / 3.);
	}
	vec4 c = accumulated / float(max(iterations, 1));
	// Unpremultiplied for the tint; a transparent sample has no colour to recover (and must not divide by 0).
	c.rgb = c.a > 0. ? c.rgb / c.a : vec3(0.);
	c *= tint;
	c.rgb = clamp(c.rgb, 0., 1.);
	c.rgb *= c.a;
	return c;
}
