// Frosted glass over the picture drawn so far (colorBuffer, sampled in viewport coordinates): the picture displaced
// by fractal noise, each channel by a slightly different amount, averaged over the iterations and tinted.
// Declares the frost's uniforms (all but the tint); sources that include this file use them without declaring them
// again.
//
// A source that defines ZEL_FROST_LEVELS and ZEL_FROST_ITERATIONS (each 1 to 4) before including this file gets the
// same maths written out for those counts, without loops: a software rasterizer runs a loop with a uniform count
// (and the noise's 32-step loop with its break) far slower than the straight-line code. Such a program ignores the
// "levels" uniform, and "iterations" must equal its count; its picture is the loop form's for those counts.
//
// The noise depends on the texture coordinate and the noise's uniforms only, not on the picture: while those stay
// the same from frame to frame it can be drawn once into a float image (ZelGlsl_frostDisplacement(tc, 0) at each
// pixel) and read back from there. A source that defines ZEL_FROST_NOISE_FIELD (with ZEL_FROST_ITERATIONS 1) reads
// the noise from the `noiseField` image, sampled at texel centres.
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

#ifdef ZEL_FROST_LEVELS
// One octave of snoise3D2DFractal, with the same steps in the same order.
void ZelGlsl_frostLevel(inout vec2 sum, inout float total, inout float amplitude, inout vec3 p)
{
	sum += amplitude * vec2(snoise3D(p), snoise3D(p + vec3(123.4, 56.7, 89.1)));
	total += amplitude;
	amplitude *= roughness;
	p *= spacing;
}

// snoise3D2DFractal(coordinate, ZEL_FROST_LEVELS, roughness, spacing).
vec2 ZelGlsl_frostNoise(vec3 coordinate)
{
	vec2 sum = vec2(0.);
	float amplitude = 1.;
	float total = 0.;
	vec3 p = coordinate;
	ZelGlsl_frostLevel(sum, total, amplitude, p);
#if ZEL_FROST_LEVELS > 1
	ZelGlsl_frostLevel(sum, total, amplitude, p);
#endif
#if ZEL_FROST_LEVELS > 2
	ZelGlsl_frostLevel(sum, total, amplitude, p);
#endif
#if ZEL_FROST_LEVELS > 3
	ZelGlsl_frostLevel(sum, total, amplitude, p);
#endif
	return total > 0. ? sum / total : sum;
}
#else
vec2 ZelGlsl_frostNoise(vec3 coordinate)
{
	return snoise3D2DFractal(coordinate, levels, roughness, spacing);
}
#endif

// The noise that displaces iteration `i`'s samples at texture coordinate `tc`.
vec2 ZelGlsl_frostDisplacement(vec2 tc, int i)
{
	vec3 k = vec3(tc.x - .5 - noisePosition.x + float(i), (tc.y - .5 - noisePosition.y) / aspectRatio, noiseTime);
	k.xy *= noiseScale;
	return ZelGlsl_frostNoise(k);
}

#ifdef ZEL_FROST_NOISE_FIELD
uniform sampler2D noiseField;
#endif

// Iteration `i`: the three channels' samples, each displaced a little differently (chromatic aberration).
void ZelGlsl_frostIteration(inout vec4 accumulated, vec2 tc, vec2 v, int i)
{
#ifdef ZEL_FROST_NOISE_FIELD
	vec2 o = ZelGlsl_sample(noiseField, tc).xy;
#else
	vec2 o = ZelGlsl_frostDisplacement(tc, i);
#endif
	accumulated += ZelGlsl_sample(colorBuffer, v + o * noiseAmount * (1. - chromaticAberration / 3.))
				   * vec4(1., 0., 0., 1. / 3.);
	accumulated += ZelGlsl_sample(colorBuffer, v + o * noiseAmount) * vec4(0., 1., 0., 1. / 3.);
	accumulated += ZelGlsl_sample(colorBuffer, v + o * noiseAmount * (1. + chromaticAberration / 3.))
				   * vec4(0., 0., 1., 1. / 3.);
}

// The premultiplied colour of the fragment at texture coordinate `tc`, tinted by the unpremultiplied `tint`.
vec4 ZelGlsl_frost(vec2 tc, vec4 tint)
{
	vec2 v = gl_FragCoord.xy / viewportSize;
	vec4 accumulated = vec4(0.);
#ifdef ZEL_FROST_ITERATIONS
	ZelGlsl_frostIteration(accumulated, tc, v, 0);
#if ZEL_FROST_ITERATIONS > 1
	ZelGlsl_frostIteration(accumulated, tc, v, 1);
#endif
#if ZEL_FROST_ITERATIONS > 2
	ZelGlsl_frostIteration(accumulated, tc, v, 2);
#endif
#if ZEL_FROST_ITERATIONS > 3
	ZelGlsl_frostIteration(accumulated, tc, v, 3);
#endif
#else
	for (int i = 0; i < iterations; ++i)
		ZelGlsl_frostIteration(accumulated, tc, v, i);
#endif
	// Divided by the uniform count in both forms (it equals the written-out one): a division by a constant is
	// compiled differently, and the pictures would differ in the last bit.
	vec4 c = accumulated / float(max(iterations, 1));
	// Unpremultiplied for the tint; a transparent sample has no colour to recover (and must not divide by 0).
	c.rgb = c.a > 0. ? c.rgb / c.a : vec3(0.);
	c *= tint;
	c.rgb = clamp(c.rgb, 0., 1.);
	c.rgb *= c.a;
	return c;
}
