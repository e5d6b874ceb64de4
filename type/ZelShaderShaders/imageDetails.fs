#version 120
// An image lit by the scene's lights, its highlight's colour and sharpness from a specular image and its surface
// direction from a normal map.
#include "ZelGlslImageDetails.glsl"

varying vec3 fragmentNormal;
varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;
varying mat3 vertexPlaneToWorld;

void main()
{
	gl_FragColor = ZelGlsl_imageDetails(fragmentTextureCoordinate, vertexPlaneToWorld, fragmentVertexColor);
}
