#version 120
// An image lit by the scene's lights, its highlight's colour and sharpness from a specular image and its surface
// direction from a normal map.
#include "ZelGlslAlpha.glsl"
#include "lighting.glsl"

uniform sampler2D texture;
uniform float alpha;
uniform sampler2D specularImage;
uniform sampler2D normalImage;

varying vec3 fragmentNormal;
varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;
varying mat3 vertexPlaneToWorld;

void main()
{
	vec2 tc = fragmentTextureCoordinate;
	vec4 color = ZelGlsl_sample(texture, tc) * alpha;
	ZelGlsl_discardInvisible(color.a);

	vec4 specularSample = texture2D(specularImage, tc);
	float specularPower = 1. / (1.0001 - specularSample.a);
	vec4 normalSample = texture2D(normalImage, tc);
	vec3 planeNormal = normalize(vec3(2. * normalSample.r - 1., 2. * normalSample.g - 1., normalSample.b));
	vec3 normal = vertexPlaneToWorld * planeNormal;

	vec3 ambient = vec3(0.);
	vec3 diffuse = vec3(0.);
	vec3 specular = vec3(0.);
	calculateLighting(specularPower, normal, ambient, diffuse, specular);
	ambient *= color.rgb * fragmentVertexColor.rgb;
	diffuse *= color.rgb * fragmentVertexColor.rgb;
	specular *= specularSample.rgb * specularSample.a;
	gl_FragColor = vec4(ambient + diffuse + specular, color.a * fragmentVertexColor.a);
}
