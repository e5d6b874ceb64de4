// Three-dimensional simplex noise, and a fractal sum of it in two independent channels.

vec3 ZelGlsl_noiseMod289(vec3 x) { return x - floor(x * (1. / 289.)) * 289.; }
vec4 ZelGlsl_noiseMod289(vec4 x) { return x - floor(x * (1. / 289.)) * 289.; }
vec4 ZelGlsl_noisePermute(vec4 x) { return ZelGlsl_noiseMod289(((x * 34.) + 1.) * x); }
vec4 ZelGlsl_noiseInverseSqrt(vec4 r) { return 1.79284291400159 - 0.85373472095314 * r; }

// Simplex noise of a 3D position, in about -1..1.
float snoise3D(vec3 v)
{
	const vec2 C = vec2(1. / 6., 1. / 3.);
	const vec4 D = vec4(0., .5, 1., 2.);

	// The simplex cell and the position's offsets from its four corners.
	vec3 i = floor(v + dot(v, C.yyy));
	vec3 x0 = v - i + dot(i, C.xxx);
	vec3 g = step(x0.yzx, x0.xyz);
	vec3 l = 1. - g;
	vec3 i1 = min(g.xyz, l.zxy);
	vec3 i2 = max(g.xyz, l.zxy);
	vec3 x1 = x0 - i1 + C.xxx;
	vec3 x2 = x0 - i2 + C.yyy;
	vec3 x3 = x0 - D.yyy;

	// Pseudo-random gradients for the corners.
	i = ZelGlsl_noiseMod289(i);
	vec4 p = ZelGlsl_noisePermute(ZelGlsl_noisePermute(ZelGlsl_noisePermute(
				 i.z + vec4(0., i1.z, i2.z, 1.))
			 + i.y + vec4(0., i1.y, i2.y, 1.))
			 + i.x + vec4(0., i1.x, i2.x, 1.));
	float n_ = 1. / 7.;
	vec3 ns = n_ * D.wyz - D.xzx;
	vec4 j = p - 49. * floor(p * ns.z * ns.z);
	vec4 x_ = floor(j * ns.z);
	vec4 y_ = floor(j - 7. * x_);
	vec4 x = x_ * ns.x + ns.yyyy;
	vec4 y = y_ * ns.x + ns.yyyy;
	vec4 h = 1. - abs(x) - abs(y);
	vec4 b0 = vec4(x.xy, y.xy);
	vec4 b1 = vec4(x.zw, y.zw);
	vec4 s0 = floor(b0) * 2. + 1.;
	vec4 s1 = floor(b1) * 2. + 1.;
	vec4 sh = -step(h, vec4(0.));
	vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
	vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;
	vec3 p0 = vec3(a0.xy, h.x);
	vec3 p1 = vec3(a0.zw, h.y);
	vec3 p2 = vec3(a1.xy, h.z);
	vec3 p3 = vec3(a1.zw, h.w);
	vec4 norm = ZelGlsl_noiseInverseSqrt(vec4(dot(p0, p0), dot(p1, p1), dot(p2, p2), dot(p3, p3)));
	p0 *= norm.x;
	p1 *= norm.y;
	p2 *= norm.z;
	p3 *= norm.w;

	// Sum of the corners' contributions.
	vec4 m = max(.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.);
	m = m * m;
	return 42. * dot(m * m, vec4(dot(p0, x0), dot(p1, x1), dot(p2, x2), dot(p3, x3)));
}

// Two channels of fractal simplex noise: `levels` octaves, each `spacing` times finer and `roughness` times as
// strong as the one before; the second channel samples the noise far from the first.
vec2 snoise3D2DFractal(vec3 coordinate, int levels, float roughness, float spacing)
{
	vec2 sum = vec2(0.);
	float amplitude = 1.;
	float total = 0.;
	vec3 p = coordinate;
	for (int level = 0; level < 32; ++level)
	{
		if (level >= levels)
			break;
		sum += amplitude * vec2(snoise3D(p), snoise3D(p + vec3(123.4, 56.7, 89.1)));
		total += amplitude;
		amplitude *= roughness;
		p *= spacing;
	}
	return total > 0. ? sum / total : sum;
}
