// The shape of a layer's rounded rectangle: it fills the middle half of its quad (0.25 to 0.75 of texture space),
// the corner radius set by the roundness, the edge softened by 1 − sharpness; `aspect` is the quad's width over its
// height.

// Distance of the texture coordinate `tc` from the shape's edge in units of the corner diameter (1 at the edge).
float ZelGlsl_roundedRectangleDistance(vec2 tc, float sharpness, float roundness, float aspect, out float diameter)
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
