#version 120
// Feeds a geometry stage with the vertex in view space, its normal, texture coordinate and colour.
#include "ZelGlslProjection.glsl"

uniform mat4 modelviewMatrix;
uniform bool hasVertexColors;

attribute vec3 position;
attribute vec3 normal;
attribute vec2 textureCoordinate;
attribute vec4 vertexColor;

varying vec3 geometryPosition;
varying vec3 geometryNormal;
varying vec2 geometryTextureCoordinate;
varying vec4 geometryVertexColor;

void main()
{
	geometryPosition = (modelviewMatrix * vec4(position, 1.)).xyz;
	geometryNormal = (modelviewMatrix * vec4(normal, 0.)).xyz;
	geometryTextureCoordinate = textureCoordinate;
	geometryVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = ZelGlsl_projectPosition(geometryPosition);
}
