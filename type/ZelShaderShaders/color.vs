#version 120
// The unlit colour shader's vertex stage: the position and the vertex colour.
#include "ZelGlslProjection.glsl"

uniform mat4 modelviewMatrix;
uniform bool hasVertexColors;

attribute vec3 position;
attribute vec4 vertexColor;

varying vec4 fragmentVertexColor;

void main()
{
	fragmentVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = ZelGlsl_projectPosition(modelviewMatrix * vec4(position, 1.));
}
