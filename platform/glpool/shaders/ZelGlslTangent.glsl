// Tangent and bitangent of each vertex of a triangle, from its positions and texture coordinates, for normal maps.

struct ZelGlslTangent_In
{
	vec3 position[3];
	vec3 normal[3];
	vec2 textureCoordinate[3];
};

struct ZelGlslTangent_Out
{
	vec3 tangent[3];
	vec3 bitangent[3];
};

void ZelGlsl_calculateTangent(ZelGlslTangent_In triangleIn, out ZelGlslTangent_Out triangleOut)
{
	vec3 edge1 = triangleIn.position[1] - triangleIn.position[0];
	vec3 edge2 = triangleIn.position[2] - triangleIn.position[0];
	vec2 delta1 = triangleIn.textureCoordinate[1] - triangleIn.textureCoordinate[0];
	vec2 delta2 = triangleIn.textureCoordinate[2] - triangleIn.textureCoordinate[0];
	float determinant = delta1.x * delta2.y - delta2.x * delta1.y;
	// Degenerate texture coordinates: any tangent perpendicular to the normal will do.
	float r = abs(determinant) > 1e-12 ? 1. / determinant : 0.;
	vec3 faceTangent = (edge1 * delta2.y - edge2 * delta1.y) * r;
	vec3 faceBitangent = (edge2 * delta1.x - edge1 * delta2.x) * r;

	for (int i = 0; i < 3; ++i)
	{
		vec3 n = normalize(triangleIn.normal[i]);
		// Gram-Schmidt: make the tangent perpendicular to the vertex normal.
		vec3 t = faceTangent - n * dot(n, faceTangent);
		if (dot(t, t) < 1e-12)
			t = abs(n.x) < .9 ? cross(n, vec3(1., 0., 0.)) : cross(n, vec3(0., 1., 0.));
		t = normalize(t);
		vec3 b = cross(n, t);
		if (dot(b, faceBitangent) < 0.)
			b = -b;
		triangleOut.tangent[i] = t;
		triangleOut.bitangent[i] = b;
	}
}
