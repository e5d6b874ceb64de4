#version 120
// The plain built-in vertex stage: positions through the modelview matrix and the camera's projection, texture
// coordinates passed on.
#include "ZelGlslProjection.glsl"

uniform mat4 modelviewMatrix;

attribute vec3 position;
attribute vec2 textureCoordinate;

varying vec2 fragmentTextureCoordinate;

void main()
{
	fragmentTextureCoordinate = textureCoordinate;
	gl_Position = ZelGlsl_projectPosition(modelviewMatrix * vec4(position, 1.));
}
