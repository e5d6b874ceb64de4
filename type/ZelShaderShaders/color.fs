#version 120
// One colour (premultiplied) times the vertex colour.

uniform vec4 color;

varying vec4 fragmentVertexColor;

void main()
{
	gl_FragColor = color * fragmentVertexColor;
}
