#version 150 compatibility
// Gives each vertex of a triangle the matrix that takes a direction of the image's plane (tangent, bitangent,
// normal) into view space, for normal maps.
#include "ZelGlslTangent.glsl"

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

uniform mat4 modelviewMatrix;

in vec3 geometryPosition[];
in vec3 geometryNormal[];
in vec2 geometryTextureCoordinate[];
in vec4 geometryVertexColor[];

out vec3 fragmentPosition;
out vec3 fragmentNormal;
out vec2 fragmentTextureCoordinate;
out vec4 fragmentVertexColor;
out mat3 vertexPlaneToWorld;

vec3 ZelGlsl_viewDirection(vec3 direction)
{
	vec3 v = (modelviewMatrix * vec4(direction, 0.)).xyz;
	return dot(v, v) > 0. ? normalize(v) : v;
}

void main()
{
	ZelGlslTangent_In triangleIn;
	for (int i = 0; i < 3; ++i)
	{
		triangleIn.position[i] = geometryPosition[i];
		triangleIn.normal[i] = geometryNormal[i];
		triangleIn.textureCoordinate[i] = geometryTextureCoordinate[i];
	}
	ZelGlslTangent_Out triangleOut;
	ZelGlsl_calculateTangent(triangleIn, triangleOut);

	for (int i = 0; i < 3; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		fragmentPosition = geometryPosition[i];
		fragmentNormal = geometryNormal[i];
		fragmentTextureCoordinate = geometryTextureCoordinate[i];
		fragmentVertexColor = geometryVertexColor[i];
		vertexPlaneToWorld = mat3(ZelGlsl_viewDirection(triangleOut.tangent[i]),
								  ZelGlsl_viewDirection(-triangleOut.bitangent[i]),
								  ZelGlsl_viewDirection(geometryNormal[i]));
		EmitVertex();
	}
	EndPrimitive();
}
