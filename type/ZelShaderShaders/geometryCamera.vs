#version 120
// Feeds the point and line geometry stages: the vertex in scene space (the camera taken back out of the modelview
// matrix), its normal, texture coordinate and colour.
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
	geometryPosition = (cameraMatrixInverse * modelviewMatrix * vec4(position, 1.)).xyz;
	geometryNormal = (cameraMatrixInverse * modelviewMatrix * vec4(normal, 0.)).xyz;
	geometryTextureCoordinate = textureCoordinate;
	geometryVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = ZelGlsl_projectPosition(modelviewMatrix * vec4(position, 1.));
}
