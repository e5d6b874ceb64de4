#version 120
// Points and lines: an image lit by the scene's lights, its highlight's colour and sharpness from a specular image
// and its surface direction from a normal map.
#include "ZelGlslImageDetails.glsl"

varying vec3 fragmentNormal;
varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;
// Points and lines are squares and bands facing the camera: the image's plane is the view plane.
const mat3 vertexPlaneToWorld = mat3(1.);

void main()
{
	gl_FragColor = ZelGlsl_imageDetails(fragmentTextureCoordinate, vertexPlaneToWorld, fragmentVertexColor);
}
