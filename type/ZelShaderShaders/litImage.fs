#version 120
// An image lit by the scene's lights, with a highlight.
#include "ZelGlslAlpha.glsl"
#include "lighting.glsl"

uniform sampler2D texture;
uniform float alpha;
uniform vec4 specularColor;
uniform float specularPower;

varying vec3 fragmentNormal;
varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;

void main()
{
	vec4 color = ZelGlsl_sample(texture, fragmentTextureCoordinate) * fragmentVertexColor * alpha;
	ZelGlsl_discardInvisible(color.a);

	vec3 ambient = vec3(0.);
	vec3 diffuse = vec3(0.);
	vec3 specular = vec3(0.);
	calculateLighting(specularPower, fragmentNormal, ambient, diffuse, specular);
	ambient *= color.rgb;
	diffuse *= color.rgb;
	specular *= specularColor.rgb * specularColor.a;
	gl_FragColor = vec4(ambient + diffuse + specular, color.a);
}
