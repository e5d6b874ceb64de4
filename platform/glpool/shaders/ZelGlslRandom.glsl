// Pseudo-random values in 0..1 from a position: the same position always gives the same values.

float ZelGlsl_random2D1D(vec2 v)
{
	return fract(sin(dot(v, vec2(12.9898, 78.233))) * 43758.5453);
}

vec2 ZelGlsl_random2D2D(vec2 v)
{
	return fract(sin(vec2(dot(v, vec2(127.1, 311.7)),
						  dot(v, vec2(269.5, 183.3)))) * 43758.5453);
}

vec3 ZelGlsl_random2D3D(vec2 v)
{
	return fract(sin(vec3(dot(v, vec2(127.1, 311.7)),
						  dot(v, vec2(269.5, 183.3)),
						  dot(v, vec2(419.2, 371.9)))) * 43758.5453);
}

vec3 ZelGlsl_random3D3D(vec3 v)
{
	return fract(sin(vec3(dot(v, vec3(127.1, 311.7, 74.7)),
						  dot(v, vec3(269.5, 183.3, 246.1)),
						  dot(v, vec3(113.5, 271.9, 124.6)))) * 43758.5453);
}
