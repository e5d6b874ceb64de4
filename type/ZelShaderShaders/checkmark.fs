#version 120
// A checkmark: the polygon filled with one colour and outlined with another.

uniform vec4 color;
uniform vec4 lineColor;
uniform float thickness;

varying vec2 fragmentTextureCoordinate;

// True when the segments a0–a1 and b0–b1 cross (both parameters within 0…1).
bool segmentsIntersect(vec2 a0, vec2 a1, vec2 b0, vec2 b1)
{
	vec2 r = a1 - a0;
	vec2 s = b1 - b0;
	float denominator = r.x * s.y - r.y * s.x;
	if (denominator == 0.)
		return false;
	vec2 d = b0 - a0;
	float t = (d.x * s.y - d.y * s.x) / denominator;
	float u = (d.x * r.y - d.y * r.x) / denominator;
	return t >= 0. && t <= 1. && u >= 0. && u <= 1.;
}

// 1 on the edge p1–p2, falling to 0 between half and one and a half times the thickness from it.
float edgeLine(vec2 tc, vec2 p1, vec2 p2)
{
	float a = distance(tc, p1);
	float b = distance(tc, p2);
	float c = distance(p1, p2);
	if (a >= c || b >= c)
		return 0.;
	// The triangle's height over the edge, from its area (Heron).
	float s = (a + b + c) / 2.;
	float h = 2. / c * sqrt(max(s * (s - a) * (s - b) * (s - c), 0.));
	return 1. - smoothstep(.5 * thickness, 1.5 * thickness, h);
}

void main()
{
	vec2 tc = fragmentTextureCoordinate;
	vec2 polygon[6];
	polygon[0] = vec2(0., .47);
	polygon[1] = vec2(.175, .66);
	polygon[2] = vec2(.37, .46);
	polygon[3] = vec2(.82, .9);
	polygon[4] = vec2(1., .72);
	polygon[5] = vec2(.37, .1);

	int crossings = 0;
	float line = 0.;
	for (int i = 0; i < 6; ++i)
	{
		vec2 p1 = polygon[i];
		vec2 p2 = polygon[i == 5 ? 0 : i + 1];
		if (segmentsIntersect(vec2(0., .5), tc, p1, p2))
			++crossings;
		line = max(line, edgeLine(tc, p1, p2));
	}
	bool inside = crossings - 2 * (crossings / 2) == 1;
	gl_FragColor = mix(inside ? color : vec4(0.), lineColor, line);
}
