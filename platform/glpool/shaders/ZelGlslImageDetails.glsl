// An image lit by the scene's lights, its highlight's colour and sharpness from a specular image and its surface
// direction from a normal map.
// Declares the image uniforms `texture`, `alpha`, `specularImage` and `normalImage` (and, through lighting.glsl, the
// light uniforms); sources that include this file use them without declaring them again.
#include "ZelGlslAlpha.glsl"
#include "lighting.glsl"

uniform sampler2D texture;
uniform float alpha;
uniform sampler2D specularImage;
uniform sampler2D normalImage;

// The premultiplied colour of the fragment at texture coordinate `tc`; `planeToWorld` turns the normal map's
// directions (in the image's plane) into scene space. Drops invisible fragments.
vec4 ZelGlsl_imageDetails(vec2 tc, mat3 planeToWorld, vec4 vertexColor)
{
	vec4 color = ZelGlsl_sample(texture, tc) * alpha;
	ZelGlsl_discardInvisible(color.a);

	vec4 specularSample = texture2D(specularImage, tc);
	float specularPower = 1. / (1.0001 - specularSample.a);
	vec4 normalSample = texture2D(normalImage, tc);
	vec3 planeNormal = normalize(vec3(2. * normalSample.r - 1., 2. * normalSample.g - 1., normalSample.b));
	vec3 normal = planeToWorld * planeNormal;

	vec3 ambient = vec3(0.);
	vec3 diffuse = vec3(0.);
	vec3 specular = vec3(0.);
	calculateLighting(specularPower, normal, ambient, diffuse, specular);
	ambient *= color.rgb * vertexColor.rgb;
	diffuse *= color.rgb * vertexColor.rgb;
	specular *= specularSample.rgb * specularSample.a;
	return vec4(ambient + diffuse + specular, color.a * vertexColor.a);
}
