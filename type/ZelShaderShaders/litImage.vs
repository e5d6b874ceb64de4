#version 120
// The lit image shader's vertex stage: as the lit colour one, with the normal normalised and the texture
// coordinate passed on.
#include "ZelGlslProjection.glsl"

uniform mat4 modelviewMatrix;
uniform bool hasVertexColors;

attribute vec3 position;
attribute vec3 normal;
attribute vec2 textureCoordinate;
attribute vec4 vertexColor;

varying vec3 fragmentPosition;
varying vec3 fragmentNormal;
varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;

void main()
{
	fragmentPosition = (modelviewMatrix * vec4(position, 1.)).xyz;
	vec3 n = (modelviewMatrix * vec4(normal, 0.)).xyz;
	// A mesh without normals gives the zero vector, which has no direction to keep.
	fragmentNormal = dot(n, n) > 0. ? normalize(n) : n;
	fragmentTextureCoordinate = textureCoordinate;
	fragmentVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = ZelGlsl_projectPosition(fragmentPosition);
}
