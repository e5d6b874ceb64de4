/*
 * Computes Perlin-style and simplex gradient noise for inputs of one to four dimensions and
 * exports it through C functions, one per noise kind, input type and output type. Each scalar
 * noise floors its input to integer cells and hashes their low 8 bits through the doubled
 * permutation table to choose a gradient at each corner. Perlin blends every corner's dot product
 * with the fade curve, and simplex sums radial falloff kernels over the corners of one simplex.
 * Multi-component outputs evaluate the same scalar noise at shifted or negated inputs. No state is
 * kept; only the constant table is read.
 */
#include "type/ZelGradientNoiseCommon.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

const char *ZelGradientNoiseCommon__moduleDetails =
    "{ \"title\" : \"ZelGradientNoiseCommon\", "
    "\"dependencies\" : [ \"ZelReal\", \"ZelPoint2d\", \"ZelPoint3d\", \"ZelPoint4d\" ] }";

namespace {

// The permutation of the reference improved-noise implementation, stored twice so that an index up to 511 needs
// no wrapping. Every noise value of both kinds depends on it entry for entry.
#define ZEL_NOISE_PERMUTATION                                                                                        \
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37,    \
        240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57,    \
        177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166,    \
        77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143,  \
        54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188,     \
        159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255,  \
        82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, \
        154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232,   \
        178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51,    \
        145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45,     \
        127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180

// Two copies of the same 256 values back to back, so perm[n] equals perm[n + 256] for every n
// below 256.
const uint8_t perm[512] = {ZEL_NOISE_PERMUTATION, ZEL_NOISE_PERMUTATION};
#undef ZEL_NOISE_PERMUTATION

/// The floor of a coordinate as an integer, defined for every input: a plain conversion is undefined for NaN and
/// beyond the integer's range, so NaN gives 0 and huge values are held inside a range where sums of four stay
/// exact. Within the 32-bit range this is the floor itself, so cell indices and offsets are unchanged there.
int64_t cellFloor(double v) {
    if (std::isnan(v))
        return 0;
    const double limit = 1152921504606846976.0; // 2^60, so that sums of four cells cannot overflow
    double f = std::floor(v);
    // 1e30 floors above the limit and becomes 2^60, and -1e30 becomes -2^60. Ordinary inputs keep
    // their floor: 3.7 gives 3 and -0.2 gives -1.
    if (f >= limit)
        return static_cast<int64_t>(limit);
    if (f <= -limit)
        return -static_cast<int64_t>(limit);
    return static_cast<int64_t>(f);
}

/// The low 8 bits of a cell coordinate (0-255), as two's complement keeps them.
int low8(int64_t i) { return static_cast<int>(static_cast<uint64_t>(i) & 255u); }

// Computes 6t^5 - 15t^4 + 10t^3, which is 0 at t = 0, 0.5 at 0.5 and 1 at 1. Its first and second
// derivatives are zero at both ends, so blends meet smoothly at cell borders.
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
double lerp(double t, double a, double b) { return a + t * (b - a); }

double grad1d(int h, double x) {
    // The low three bits give a magnitude from 1 to 8 and bit 3 gives the sign: h = 10 gives -3,
    // so the result is -3x.
    int g = (h & 7) + 1;
    if (h & 8)
        g = -g;
    return g * x;
}

double grad3d(int h, double x, double y, double z) {
    // Only the low four bits count, and each result is ±u ± v over two of the three coordinates.
    // For h = 5, u = x and v = z, and bit 0 negates u, so the result is z - x.
    h &= 15;
    double u = h < 8 ? x : y;
    double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// With z held at 0, hashes that pick z as v leave only ±u; h = 4 gives x.
double grad2dPerlin(int h, double x, double y) { return grad3d(h, x, y, 0); }

// A set bit keeps the component positive here, the reverse of the other gradient functions.
double grad4dPerlin(int h, double x, double y, double z, double w) {
    // Bits 3 and 4 choose the coordinate left out: 1 drops z, 2 drops y, and 0 and 3 both drop x.
    // Bits 2, 1 and 0 then sign the three that remain.
    int s = (h >> 3) & 3;
    double a, b, c;
    if (s == 1) {
        a = w, b = x, c = y;
    } else if (s == 2) {
        a = z, b = w, c = x;
    } else {
        a = y, b = z, c = w;
    }
    return ((h & 4) ? a : -a) + ((h & 2) ? b : -b) + ((h & 1) ? c : -c);
}

double grad2dSimplex(int h, double x, double y) {
    // Only three bits count: from 4 upward x and y swap roles, and the second term is always
    // doubled. h = 3 gives -x - 2y.
    h &= 7;
    double u = h < 4 ? x : y;
    double v = h < 4 ? y : x;
    return ((h & 1) ? -u : u) + ((h & 2) ? -2.0 * v : 2.0 * v);
}

float grad4dSimplex(int h, float x, float y, float z, float w) {
    // Five bits: below 8 the terms are x, y, z; 8-15 give x, y, w; 16-23 give x, z, w; 24-31 give
    // y, z, w. Bits 0-2 set their signs.
    h &= 31;
    float u = h < 24 ? x : y;
    float v = h < 16 ? y : z;
    float t = h < 8 ? z : w;
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v) + ((h & 4) ? -t : t);
}

double perlin1(double x) {
    // low8 makes the lattice repeat every 256 cells: cell -1 hashes as 255 and cell 256 as 0.
    int X = low8(cellFloor(x));
    // At an integer x the fraction and u are 0, so the result is grad1d(..., 0), which is 0: the
    // noise vanishes at every integer. At x = 2.5, X = 2 and f = 0.5, so the result is a quarter
    // of the mean of the two corner values.
    double f = x - std::floor(x);
    double u = fade(f);
    double g0 = grad1d(perm[perm[X]], f);
    double g1 = grad1d(perm[perm[X + 1]], f - 1);
    return lerp(u, g0, g1) * 0.25;
}

double perlin2(double x, double y) {
    int X = low8(cellFloor(x)), Y = low8(cellFloor(y));
    x -= std::floor(x);
    y -= std::floor(y);
    double u = fade(x), v = fade(y);
    // Chained lookups hash each corner: AA is corner (0, 0), BA is (1, 0), AB is (0, 1) and BB is
    // (1, 1). A is at most 255 + 255 = 510, so perm[A + 1] stays inside the table.
    int A = perm[X] + Y, AA = perm[A], AB = perm[A + 1];
    int B = perm[X + 1] + Y, BA = perm[B], BB = perm[B + 1];
    return lerp(v, lerp(u, grad2dPerlin(perm[AA], x, y), grad2dPerlin(perm[BA], x - 1, y)),
                lerp(u, grad2dPerlin(perm[AB], x, y - 1), grad2dPerlin(perm[BB], x - 1, y - 1)));
}

double perlin3(double x, double y, double z) {
    int X = low8(cellFloor(x)), Y = low8(cellFloor(y)), Z = low8(cellFloor(z));
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    double u = fade(x), v = fade(y), w = fade(z);
    // Adding 1 to a hash sum steps the next coordinate, so perm[AA + 1] is the corner one step
    // along z from AA.
    int A = perm[X] + Y, AA = perm[A] + Z, AB = perm[A + 1] + Z;
    int B = perm[X + 1] + Y, BA = perm[B] + Z, BB = perm[B + 1] + Z;
    return lerp(w,
                lerp(v, lerp(u, grad3d(perm[AA], x, y, z), grad3d(perm[BA], x - 1, y, z)),
                     lerp(u, grad3d(perm[AB], x, y - 1, z), grad3d(perm[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, grad3d(perm[AA + 1], x, y, z - 1), grad3d(perm[BA + 1], x - 1, y, z - 1)),
                     lerp(u, grad3d(perm[AB + 1], x, y - 1, z - 1), grad3d(perm[BB + 1], x - 1, y - 1, z - 1))));
}

double perlin4(double x, double y, double z, double w) {
    int X = low8(cellFloor(x)), Y = low8(cellFloor(y)), Z = low8(cellFloor(z)), W = low8(cellFloor(w));
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    w -= std::floor(w);
    double u = fade(x), v = fade(y), s = fade(z), t = fade(w);
    int A = perm[X] + Y, AA = perm[A] + Z, AB = perm[A + 1] + Z;
    int B = perm[X + 1] + Y, BA = perm[B] + Z, BB = perm[B + 1] + Z;
    // hash[i][j][k]: the corner stepped by i in x, j in y, k in z.
    int hash[2][2][2];
    // Every corner's hash already includes W, and layer adds 0 or 1 to step along w.
    hash[0][0][0] = perm[AA] + W;
    hash[0][0][1] = perm[AA + 1] + W;
    hash[0][1][0] = perm[AB] + W;
    hash[0][1][1] = perm[AB + 1] + W;
    hash[1][0][0] = perm[BA] + W;
    hash[1][0][1] = perm[BA + 1] + W;
    hash[1][1][0] = perm[BB] + W;
    hash[1][1][1] = perm[BB + 1] + W;

    // One trilinear blend over x, y and z at w offset l. In x00 to x11 the two digits are the y
    // and z steps. The two layers are then blended by the fade of w, 16 corners in all.
    auto layer = [&](int l) {
        auto g = [&](int i, int j, int k) {
            return grad4dPerlin(perm[hash[i][j][k] + l], x - i, y - j, z - k, w - l);
        };
        double x00 = lerp(u, g(0, 0, 0), g(1, 0, 0));
        double x10 = lerp(u, g(0, 1, 0), g(1, 1, 0));
        double x01 = lerp(u, g(0, 0, 1), g(1, 0, 1));
        double x11 = lerp(u, g(0, 1, 1), g(1, 1, 1));
        return lerp(s, lerp(v, x00, x10), lerp(v, x01, x11));
    };
    return lerp(t, layer(0), layer(1));
}

double simplex1(double x) {
    int64_t i0 = cellFloor(x);
    int64_t i1 = i0 + 1;
    double x0 = x - static_cast<double>(i0);
    double x1 = x0 - 1;
    // The kernel (1 - xk^2)^4 is computed in single precision and multiplied by the gradient. At
    // an integer x the offsets are 0 and -1, so both contributions are 0. At x = 0.5 both kernels
    // are about 0.316.
    auto contribution = [](int64_t i, double xk) {
        float t = static_cast<float>(1 - xk * xk);
        t *= t;
        float t4 = t * t;
        return static_cast<double>(t4) * grad1d(perm[low8(i)], xk);
    };
    return (contribution(i0, x0) + contribution(i1, x1)) * 0.39500001072883606;
}

double simplex2(double x, double y) {
    // s adds F times the coordinate sum to each coordinate before flooring, and t, which is G
    // times the cell sum, is subtracted from the cell corner. This gives x0 and y0, the offsets
    // from the first corner.
    const double F = 0.366025403, G = 0.211324865;
    double s = (x + y) * F;
    int64_t i = cellFloor(x + s), j = cellFloor(y + s);
    double t = static_cast<double>(i + j) * G;
    double x0 = x - (static_cast<double>(i) - t);
    double y0 = y - (static_cast<double>(j) - t);
    // The larger offset picks the middle corner: x0 > y0 steps x first, and otherwise, ties
    // included, y steps first.
    int i1 = x0 > y0 ? 1 : 0;
    int j1 = x0 > y0 ? 0 : 1;
    double x1 = x0 - i1 + G, y1 = y0 - j1 + G;
    // 0.42264973 is twice G, the offset for the far corner (1, 1).
    double x2 = x0 - 1 + 0.42264973, y2 = y0 - 1 + 0.42264973;
    int ii = low8(i), jj = low8(j);
    // A corner outside the radius adds nothing, and inside it (0.5 - d^2)^4 scales the dot
    // product. At the origin n0 has zero offset and the other two corners fall outside, so
    // simplex2(0, 0) is 0.
    auto corner = [](int hash, double xk, double yk) {
        double r = 0.5 - xk * xk - yk * yk;
        if (r < 0)
            return 0.0;
        r *= r;
        return r * r * grad2dSimplex(hash, xk, yk);
    };
    double n0 = corner(perm[ii + perm[jj]], x0, y0);
    double n1 = corner(perm[ii + i1 + perm[jj + j1]], x1, y1);
    double n2 = corner(perm[ii + 1 + perm[jj + 1]], x2, y2);
    return 46 * (n0 + n1 + n2);
}

double simplex3(double x, double y, double z) {
    const double F = 0.333333333, G = 0.166666667;
    double s = (x + y + z) * F;
    int64_t i = cellFloor(x + s), j = cellFloor(y + s), k = cellFloor(z + s);
    double t = static_cast<double>(i + j + k) * G;
    double x0 = x - (static_cast<double>(i) - t);
    double y0 = y - (static_cast<double>(j) - t);
    double z0 = z - (static_cast<double>(k) - t);
    int i1, j1, k1, i2, j2, k2;
    // The order of x0, y0 and z0 picks the two middle corners: the first steps along the largest
    // offset, the second along the two largest. Offsets 0.5, 0.2, 0.1 step x, then x and y.
    if (x0 >= y0) {
        if (y0 >= z0) {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        } else if (x0 >= z0) {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
        } else {
            i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
        }
    } else {
        if (y0 < z0) {
            i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
        } else if (x0 < z0) {
            i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
        } else {
            i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        }
    }
    // The second, third and last corners add one, two and three times 0.166666667.
    double x1 = x0 - i1 + 0.166666667, y1 = y0 - j1 + 0.166666667, z1 = z0 - k1 + 0.166666667;
    double x2 = x0 - i2 + 0.333333334, y2 = y0 - j2 + 0.333333334, z2 = z0 - k2 + 0.333333334;
    double x3 = x0 - 1 + 0.500000001, y3 = y0 - 1 + 0.500000001, z3 = z0 - 1 + 0.500000001;
    int ii = low8(i), jj = low8(j), kk = low8(k);
    auto corner = [](int hash, double xk, double yk, double zk) {
        double r = 0.6000000238418579 - xk * xk - yk * yk - zk * zk;
        if (r < 0)
            return 0.0;
        r *= r;
        return r * r * grad3d(hash, xk, yk, zk);
    };
    double n0 = corner(perm[ii + perm[jj + perm[kk]]], x0, y0, z0);
    double n1 = corner(perm[ii + i1 + perm[jj + j1 + perm[kk + k1]]], x1, y1, z1);
    double n2 = corner(perm[ii + i2 + perm[jj + j2 + perm[kk + k2]]], x2, y2, z2);
    double n3 = corner(perm[ii + 1 + perm[jj + 1 + perm[kk + 1]]], x3, y3, z3);
    return 32 * (n0 + n1 + n2 + n3);
}

// Single precision throughout.
double simplex4(float x, float y, float z, float w) {
    const float F = 0.309017f, G = 0.1381966f;
    float s = (x + y + z + w) * F;
    int64_t i = cellFloor(std::floor(x + s)), j = cellFloor(std::floor(y + s)), k = cellFloor(std::floor(z + s)),
            l = cellFloor(std::floor(w + s));
    float t = static_cast<float>(i + j + k + l) * G;
    float x0 = x - (static_cast<float>(i) - t);
    float y0 = y - (static_cast<float>(j) - t);
    float z0 = z - (static_cast<float>(k) - t);
    float w0 = w - (static_cast<float>(l) - t);

    // Each coordinate's rank among the four: the larger of each pair scores.
    int rank[4] = {0, 0, 0, 0};
    const float c[4] = {x0, y0, z0, w0};
    const int pairs[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
    for (const auto &pair : pairs) {
        // Ties go to the later coordinate, so the ranks are 0, 1, 2 and 3 in some order. Offsets
        // 0.4, 0.1, 0.3, 0.2 give ranks 3, 0, 2, 1.
        if (c[pair[0]] > c[pair[1]])
            ++rank[pair[0]];
        else
            ++rank[pair[1]];
    }
    int step[3][4];
    // step[n] marks the n + 1 largest offsets. For ranks 3, 0, 2, 1 the rows are (1, 0, 0, 0), (1,
    // 0, 1, 0) and (1, 0, 1, 1), walking from the cell origin toward (1, 1, 1, 1).
    for (int a = 0; a < 4; ++a) {
        step[0][a] = rank[a] >= 3 ? 1 : 0;
        step[1][a] = rank[a] >= 2 ? 1 : 0;
        step[2][a] = rank[a] >= 1 ? 1 : 0;
    }
    const float offsets[3] = {0.1381966f, 0.2763932f, 0.41458982f};
    int ii = low8(i), jj = low8(j), kk = low8(k), ll = low8(l);

    auto corner = [](int hash, float xk, float yk, float zk, float wk) -> float {
        float r = 0.6f - xk * xk - yk * yk - zk * zk - wk * wk;
        if (r < 0)
            return 0.0f;
        r *= r;
        return r * r * grad4dSimplex(hash, xk, yk, zk, wk);
    };
    // Five corners in all: the origin, the three steps and the far corner, whose offset is four
    // times G. The float sum is multiplied by 27 before it is widened on return.
    float sum = corner(perm[ii + perm[jj + perm[kk + perm[ll]]]], x0, y0, z0, w0);
    for (int n = 0; n < 3; ++n) {
        const int *d = step[n];
        sum += corner(perm[ii + d[0] + perm[jj + d[1] + perm[kk + d[2] + perm[ll + d[3]]]]],
                      x0 - d[0] + offsets[n], y0 - d[1] + offsets[n], z0 - d[2] + offsets[n],
                      w0 - d[3] + offsets[n]);
    }
    sum += corner(perm[ii + 1 + perm[jj + 1 + perm[kk + 1 + perm[ll + 1]]]], x0 - 1 + 0.5527864f,
                  y0 - 1 + 0.5527864f, z0 - 1 + 0.5527864f, w0 - 1 + 0.5527864f);
    return 27 * sum;
}

// The scalar noises of each kind and input type, by value.
double perlinOf(ZelReal x) { return perlin1(x); }
// These overloads let the macro's lambdas pick the scalar noise by input type alone.
double perlinOf(ZelPoint2d p) { return perlin2(p.x, p.y); }
double perlinOf(ZelPoint3d p) { return perlin3(p.x, p.y, p.z); }
double perlinOf(ZelPoint4d p) { return perlin4(p.x, p.y, p.z, p.w); }
double simplexOf(ZelReal x) { return simplex1(x); }
double simplexOf(ZelPoint2d p) { return simplex2(p.x, p.y); }
double simplexOf(ZelPoint3d p) { return simplex3(p.x, p.y, p.z); }
double simplexOf(ZelPoint4d p) { return simplex4(p.x, p.y, p.z, p.w); }

// Inputs moved by k on every component (single precision for points), and points negated.
ZelReal shifted(ZelReal x, float k) { return x + k; }
ZelPoint2d shifted(ZelPoint2d p, float k) { return ZelPoint2d{p.x + k, p.y + k}; }
ZelPoint3d shifted(ZelPoint3d p, float k) { return ZelPoint3d{p.x + k, p.y + k, p.z + k}; }
ZelPoint4d shifted(ZelPoint4d p, float k) { return ZelPoint4d{p.x + k, p.y + k, p.z + k, p.w + k}; }
ZelPoint2d negated(ZelPoint2d p) { return ZelPoint2d{-p.x, -p.y}; }
ZelPoint3d negated(ZelPoint3d p) { return ZelPoint3d{-p.x, -p.y, -p.z}; }
ZelPoint4d negated(ZelPoint4d p) { return ZelPoint4d{-p.x, -p.y, -p.z, -p.w}; }

template <typename In, typename Noise> ZelPoint2d twoOf(In in, Noise n) {
    // Reals take their second component at x + 1 and points take theirs at the negated point;
    // perlin on 2.5 gives the noise at 2.5 and at 3.5.
    if constexpr (std::is_same_v<In, ZelReal>)
        return ZelPoint2d{static_cast<float>(n(in)), static_cast<float>(n(shifted(in, 1)))};
    else
        return ZelPoint2d{static_cast<float>(n(in)), static_cast<float>(n(negated(in)))};
}

template <typename In, typename Noise> ZelPoint3d threeOf(In in, Noise n) {
    // Samples at in - 1, in and in + 1 on every coordinate, so the middle component equals the
    // scalar output. A 2D point (0.5, 0.5) samples (-0.5, -0.5), (0.5, 0.5) and (1.5, 1.5), and
    // fourOf adds a fourth sample at in + 2.
    return ZelPoint3d{static_cast<float>(n(shifted(in, -1))), static_cast<float>(n(in)),
                      static_cast<float>(n(shifted(in, 1)))};
}

template <typename In, typename Noise> ZelPoint4d fourOf(In in, Noise n) {
    return ZelPoint4d{static_cast<float>(n(shifted(in, -1))), static_cast<float>(n(in)),
                      static_cast<float>(n(shifted(in, 1))), static_cast<float>(n(shifted(in, 2)))};
}

} // namespace

// For one kind and one input type, defines four functions named
// ZelGradientNoise_<kind>_<input>_<output>. The ZelReal output returns the scalar noise, and the
// point outputs build theirs through twoOf, threeOf or fourOf.
#define ZEL_NOISE_DEFINE(kind, In)                                                                                   \
    extern "C" ZelReal ZelGradientNoise_##kind##_##In##_ZelReal(In in) { return kind##Of(in); }                    \
    extern "C" ZelPoint2d ZelGradientNoise_##kind##_##In##_ZelPoint2d(In in) {                                      \
        return twoOf(in, [](In v) { return kind##Of(v); });                                                          \
    }                                                                                                                \
    extern "C" ZelPoint3d ZelGradientNoise_##kind##_##In##_ZelPoint3d(In in) {                                      \
        return threeOf(in, [](In v) { return kind##Of(v); });                                                        \
    }                                                                                                                \
    extern "C" ZelPoint4d ZelGradientNoise_##kind##_##In##_ZelPoint4d(In in) {                                      \
        return fourOf(in, [](In v) { return kind##Of(v); });                                                         \
    }

// Eight uses, two kinds times four input types, give 32 exported functions. For example,
// ZEL_NOISE_DEFINE(simplex, ZelPoint3d) defines ZelGradientNoise_simplex_ZelPoint3d_ZelReal and
// its three point-valued siblings.
ZEL_NOISE_DEFINE(perlin, ZelReal)
ZEL_NOISE_DEFINE(perlin, ZelPoint2d)
ZEL_NOISE_DEFINE(perlin, ZelPoint3d)
ZEL_NOISE_DEFINE(perlin, ZelPoint4d)
ZEL_NOISE_DEFINE(simplex, ZelReal)
ZEL_NOISE_DEFINE(simplex, ZelPoint2d)
ZEL_NOISE_DEFINE(simplex, ZelPoint3d)
ZEL_NOISE_DEFINE(simplex, ZelPoint4d)
