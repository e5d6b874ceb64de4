#version 120
// The default shader's triangles: a checkerboard of two colour ramps, 8 squares across the texture, darker on back
// faces so that the inside of an open mesh reads as such.

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec2 tc = fragmentTextureCoordinate;
	vec3 color0 = vec3(1. - tc.x, tc.y, 1.);
	vec3 color1 = vec3(.75 - tc.x, tc.y - .25, .75);
	if (!gl_FrontFacing)
	{
		color0 *= .25;
		color1 *= .25;
	}
	float frequency = 8.;
	// Edges blurred over one pixel's width, so that the pattern does not shimmer.
	vec2 w = fwidth(tc) * frequency;
	vec2 c = fract(tc * frequency);
	vec2 p = smoothstep(vec2(.5), w + .5, c) + (1. - smoothstep(vec2(0.), w, c));
	gl_FragColor = vec4(mix(color0, color1, p.x * p.y + (1. - p.x) * (1. - p.y)), 1.);
}
