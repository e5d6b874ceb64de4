#version 120
// A linear gradient from start to end (texture coordinates, y scaled about the middle by aspect), with optional
// noise against banding.
#include "ZelGlslGradient.glsl"

uniform vec2 start;
uniform vec2 end;
uniform float aspect;

varying vec2 fragmentTextureCoordinate;

void main()
{
	vec2 tc = fragmentTextureCoordinate;
	vec2 q = vec2(tc.x, (tc.y - .5) * aspect + .5);
	vec2 direction = end - start;
	float lengthSquared = dot(direction, direction);
	// The point of the line through start and end nearest q; q itself when the line has no direction.
	vec2 p = lengthSquared > 0. ? start + direction * dot(q - start, direction) / lengthSquared : q;
	float x = dot(p - start, direction) > 0. ? length(p - start) / sqrt(lengthSquared) : 0.;
	gl_FragColor = ZelGlsl_gradientFragment(x, tc);
}
