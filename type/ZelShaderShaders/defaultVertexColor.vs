#version 120
// The built-in vertex stage with vertex colours: as the plain one, plus each vertex's colour (opaque white when the
// mesh has none).
#include "ZelGlslProjection.glsl"

uniform mat4 modelviewMatrix;
uniform bool hasVertexColors;

attribute vec3 position;
attribute vec2 textureCoordinate;
attribute vec4 vertexColor;

varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;

void main()
{
	fragmentTextureCoordinate = textureCoordinate;
	fragmentVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = ZelGlsl_projectPosition(modelviewMatrix * vec4(position, 1.));
}
