#version 120
// A disc of one colour filling half its quad (its edge a quarter of the quad from the centre at full sharpness),
// the edge softened by 1 − sharpness.

uniform vec4 color;
uniform float sharpness;

varying vec2 fragmentTextureCoordinate;

void main()
{
	float d = distance(fragmentTextureCoordinate, vec2(.5));
	float delta = fwidth(d);
	gl_FragColor = mix(color, vec4(0.), smoothstep(sharpness / 2. - delta, 1. - sharpness / 2. + delta, 2. * d));
}
