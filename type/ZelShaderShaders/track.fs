#version 120
// A progress track: the rounded rectangle's shape, the share `progress` of its length (across x when horizontal,
// else y) in the active colour and the rest in the background colour.

uniform vec4 backgroundColor;
uniform vec4 activeColor;
uniform float sharpness;
uniform float roundness;
uniform float aspect;
uniform bool isHorizontal;
uniform float progress;

varying vec2 fragmentTextureCoordinate;

// Distance from the shape's edge in units of the corner diameter (1 at the edge).
float roundedRectangleDistance(vec2 tc, out float diameter)
{
	float r2 = min(aspect, max(1. - sharpness, roundness));
	diameter = max(r2 / 2., .001);
	float radius = diameter / 2.;
	vec2 r = vec2(radius / aspect, radius);

	bool inCorner = false;
	vec2 centre = vec2(0.);
	if (tc.x > .75 - r.x)
	{
		if (tc.y > .75 - r.y)
		{
			centre = vec2(.75 - r.x, .75 - r.y);
			inCorner = true;
		}
		else if (tc.y < .25 + r.y)
		{
			centre = vec2(.75 - r.x, .25 + r.y);
			inCorner = true;
		}
	}
	else if (tc.x < .25 + r.x)
	{
		if (tc.y > .75 - r.y)
		{
			centre = vec2(.25 + r.x, .75 - r.y);
			inCorner = true;
		}
		else if (tc.y < .25 + r.y)
		{
			centre = vec2(.25 + r.x, .25 + r.y);
			inCorner = true;
		}
	}
	if (inCorner)
		return length((tc - centre) * vec2(aspect, 1.)) / diameter;

	// Between the corners the nearest side decides, split along the diagonals.
	float f = 1. - (1. - sharpness) * (1. - sharpness);
	if (aspect < 1.)
		f = -f;
	float n = (tc.x - .5) * f;
	float dist;
	if (tc.y < .5 + n)
		dist = tc.y > .5 - n ? (tc.x - (.75 - r.x)) * aspect : (.25 + r.y) - tc.y;
	else
		dist = tc.y > .5 - n ? tc.y - (.75 - r.y) : ((.25 + r.x) - tc.x) * aspect;
	return dist / diameter;
}

void main()
{
	vec2 tc = fragmentTextureCoordinate;
	float diameter;
	float dist = roundedRectangleDistance(tc, diameter);
	float delta = fwidth(dist) / 2.;
	// Where the distance jumps (across the diagonals between sides) its derivative means nothing.
	if (delta > .1)
		delta = 0.;
	float v = isHorizontal ? tc.x : tc.y;
	v = (clamp(v, .25, .75) - .25) / .5;
	vec4 c = v < progress ? activeColor : backgroundColor;
	gl_FragColor = mix(c, vec4(0.), smoothstep(sharpness / 2. - delta, 1. - sharpness / 2. + delta, dist));
}
