#version 120
// A colour lit by the scene's lights, with a highlight.
#include "lighting.glsl"

uniform vec4 diffuseColor;
uniform vec4 specularColor;
uniform float specularPower;

varying vec3 fragmentNormal;
varying vec4 fragmentVertexColor;

void main()
{
	vec3 ambient = vec3(0.);
	vec3 diffuse = vec3(0.);
	vec3 specular = vec3(0.);
	calculateLighting(specularPower, fragmentNormal, ambient, diffuse, specular);
	ambient *= diffuseColor.rgb * fragmentVertexColor.rgb;
	diffuse *= diffuseColor.rgb * fragmentVertexColor.rgb;
	specular *= specularColor.rgb * specularColor.a;
	gl_FragColor = vec4(ambient + diffuse + specular, diffuseColor.a * fragmentVertexColor.a);
}
