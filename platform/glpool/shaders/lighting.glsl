// Lighting of a fragment by the scene's lights, as the scene renderer sets them.
// Declares the light uniforms, `cameraMatrixInverse` and the varying `fragmentPosition` (the fragment's position in
// scene space); sources that include this file use them without declaring them again.

uniform vec4 ambientColor;
uniform float ambientBrightness;

struct ZelGlslPointLight
{
	vec4 color;
	float brightness;
	vec3 position;
	float range;
	float sharpness;
};
uniform int pointLightCount;
uniform ZelGlslPointLight pointLights[16];

struct ZelGlslSpotLight
{
	vec4 color;
	float brightness;
	vec3 position;
	vec3 direction;
	float cone;
	float range;
	float sharpness;
};
uniform int spotLightCount;
uniform ZelGlslSpotLight spotLights[16];

#ifndef ZEL_GLSL_CAMERA_MATRIX_INVERSE
#define ZEL_GLSL_CAMERA_MATRIX_INVERSE
uniform mat4 cameraMatrixInverse;
#endif
varying vec3 fragmentPosition;

// 1 within the sharp part of the range, falling to 0 at the range; a range of 0 or less reaches everywhere.
float ZelGlsl_lightFalloff(float distanceToLight, float range, float sharpness)
{
	if (range <= 0.)
		return 1.;
	return 1. - smoothstep(range * sharpness, range, distanceToLight);
}

void ZelGlsl_addLight(vec3 lightColor, vec3 toLight, float attenuation, float specularPower, vec3 normal,
					  vec3 toEye, inout vec3 diffuse, inout vec3 specular)
{
	float lambert = max(dot(normal, toLight), 0.);
	diffuse += lightColor * lambert * attenuation;
	if (lambert > 0.)
	{
		vec3 halfway = normalize(toLight + toEye);
		specular += lightColor * pow(max(dot(normal, halfway), 0.), specularPower) * attenuation;
	}
}

void calculateLighting(float specularPower, vec3 normal, inout vec3 ambient, inout vec3 diffuse,
					   inout vec3 specular)
{
	ambient += ambientColor.rgb * ambientBrightness;

	// The eye is where the inverse camera matrix takes the origin from: -Rᵀ·t for its rotation R and translation t.
	vec3 eye = -(transpose(mat3(cameraMatrixInverse)) * cameraMatrixInverse[3].xyz);
	vec3 toEye = normalize(eye - fragmentPosition);
	vec3 n = normalize(normal);
	// Light the side that faces the eye.
	if (dot(n, toEye) < 0.)
		n = -n;

	for (int i = 0; i < 16; ++i)
	{
		if (i >= pointLightCount)
			break;
		vec3 toLight = pointLights[i].position - fragmentPosition;
		float distanceToLight = length(toLight);
		float attenuation = ZelGlsl_lightFalloff(distanceToLight, pointLights[i].range, pointLights[i].sharpness);
		ZelGlsl_addLight(pointLights[i].color.rgb * pointLights[i].brightness, toLight / max(distanceToLight, 1e-6),
						 attenuation, specularPower, n, toEye, diffuse, specular);
	}

	for (int i = 0; i < 16; ++i)
	{
		if (i >= spotLightCount)
			break;
		vec3 toLight = spotLights[i].position - fragmentPosition;
		float distanceToLight = length(toLight);
		vec3 l = toLight / max(distanceToLight, 1e-6);
		float attenuation = ZelGlsl_lightFalloff(distanceToLight, spotLights[i].range, spotLights[i].sharpness);
		// Inside the cone (its full angle in radians) with a soft edge whose width the sharpness sets.
		float cosine = dot(-l, normalize(spotLights[i].direction));
		float outer = cos(spotLights[i].cone / 2.);
		float inner = cos(spotLights[i].cone / 2. * spotLights[i].sharpness);
		attenuation *= smoothstep(outer, max(inner, outer + 1e-4), cosine);
		ZelGlsl_addLight(spotLights[i].color.rgb * spotLights[i].brightness, l, attenuation, specularPower, n,
						 toEye, diffuse, specular);
	}
}
