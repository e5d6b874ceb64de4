// Solids and measurements shared by the kit's tests and the Boolean operations' tests.
#pragma once

#include "library/ZelCsg.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace csgtest {

struct Bounds {
    double min[3] = {INFINITY, INFINITY, INFINITY};
    double max[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool isEmpty() const { return min[0] > max[0]; }
};

/// An axis-aligned box as 6 faces of 2 triangles each, 4 vertices a face, counter-clockwise seen from outside, with
/// the face's normal and texture coordinates (0, 0) ... (1, 1) spread over the face.
inline csgjs_model box(double cx, double cy, double cz, double sx, double sy, double sz) {
    csgjs_model m;
    // Per face: normal, and the two in-face axes (u, v) with u × v = normal.
    const int faces[6][3][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    const double c[3] = {cx, cy, cz}, h[3] = {sx / 2, sy / 2, sz / 2};
    for (const auto &face : faces) {
        const int32_t base = static_cast<int32_t>(m.vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            double a = corner & 1 ? 1 : -1, b = corner & 2 ? 1 : -1;
            double p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = c[k] + h[k] * (face[0][k] + a * face[1][k] + b * face[2][k]);
            csgjs_vertex v{};
            v.pos = {float(p[0]), float(p[1]), float(p[2])};
            v.normal = {float(face[0][0]), float(face[0][1]), float(face[0][2])};
            v.uv = {float((a + 1) / 2), float((b + 1) / 2), 0};
            m.vertices.push_back(v);
        }
        for (int32_t i : {0, 1, 3, 0, 3, 2})
            m.indices.push_back(base + i);
    }
    return m;
}

inline csgjs_model cube(double cx, double cy, double cz, double size = 1) { return box(cx, cy, cz, size, size, size); }

/// A closed, convex latitude-longitude sphere: one vertex at each pole, slices × (stacks − 2) × 2 + 2 × slices
/// triangles, counter-clockwise seen from outside, normals along the radius.
inline csgjs_model sphere(double radius, int slices, int stacks) {
    csgjs_model m;
    auto add = [&](double x, double y, double z) {
        csgjs_vertex v{};
        v.pos = {float(radius * x), float(radius * y), float(radius * z)};
        v.normal = {float(x), float(y), float(z)};
        m.vertices.push_back(v);
        return static_cast<int32_t>(m.vertices.size() - 1);
    };
    int32_t top = add(0, 1, 0);
    for (int j = 1; j < stacks; ++j) {
        double phi = M_PI * j / stacks;
        for (int i = 0; i < slices; ++i) {
            double theta = 2 * M_PI * i / slices;
            add(std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta));
        }
    }
    int32_t bottom = add(0, -1, 0);
    auto ring = [&](int j, int i) { return 1 + (j - 1) * slices + (i % slices); };
    for (int i = 0; i < slices; ++i)
        m.indices.insert(m.indices.end(), {top, ring(1, i), ring(1, i + 1)});
    for (int j = 1; j + 1 < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            int32_t a = ring(j, i), b = ring(j, i + 1), c = ring(j + 1, i), d = ring(j + 1, i + 1);
            m.indices.insert(m.indices.end(), {a, c, d, a, d, b});
        }
    for (int i = 0; i < slices; ++i)
        m.indices.insert(m.indices.end(), {bottom, ring(stacks - 1, i + 1), ring(stacks - 1, i)});
    return m;
}

inline size_t triangleCount(const csgjs_model &m) { return m.indices.size() / 3; }

/// The signed volume enclosed by the triangles (positive for a closed solid wound counter-clockwise from outside).
inline double volume(const csgjs_model &m) {
    double sum = 0;
    for (size_t t = 0; t + 3 <= m.indices.size(); t += 3) {
        const csgjs_vector &a = m.vertices[m.indices[t]].pos, &b = m.vertices[m.indices[t + 1]].pos,
                           &c = m.vertices[m.indices[t + 2]].pos;
        sum += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
               6;
    }
    return sum;
}

/// The box around every vertex that a triangle uses.
inline Bounds bounds(const csgjs_model &m) {
    Bounds b;
    for (int32_t i : m.indices) {
        const csgjs_vector &p = m.vertices[i].pos;
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            b.min[k] = std::min(b.min[k], c[k]);
            b.max[k] = std::max(b.max[k], c[k]);
        }
    }
    return b;
}

/// The smallest agreement between a triangle's own facing and the normals of its vertices (1 when every vertex
/// normal is the face's normal, negative when some vertex faces the other way).
inline double worstNormalAgreement(const csgjs_model &m) {
    double worst = 1;
    for (size_t t = 0; t + 3 <= m.indices.size(); t += 3) {
        const csgjs_vector &a = m.vertices[m.indices[t]].pos, &b = m.vertices[m.indices[t + 1]].pos,
                           &c = m.vertices[m.indices[t + 2]].pos;
        double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length == 0)
            return -2;
        for (int k = 0; k < 3; ++k) {
            const csgjs_vector &vn = m.vertices[m.indices[t + k]].normal;
            worst = std::min(worst, (n[0] * vn.x + n[1] * vn.y + n[2] * vn.z) / length);
        }
    }
    return worst;
}

} // namespace csgtest
