#version 120
// The lit colour shader's vertex stage: position and normal in view space for the lighting, and the vertex colour.
#include "ZelGlslProjection.glsl"

uniform mat4 modelviewMatrix;
uniform bool hasVertexColors;

attribute vec3 position;
attribute vec3 normal;
attribute vec4 vertexColor;

varying vec3 fragmentPosition;
varying vec3 fragmentNormal;
varying vec4 fragmentVertexColor;

void main()
{
	fragmentPosition = (modelviewMatrix * vec4(position, 1.)).xyz;
	fragmentNormal = (modelviewMatrix * vec4(normal, 0.)).xyz;
	fragmentVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = ZelGlsl_projectPosition(fragmentPosition);
}
