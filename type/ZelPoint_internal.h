// The parts of the three point types that differ only in the number of components, written once over the
// component count. Included by ZelPoint2d.cc, ZelPoint3d.cc and ZelPoint4d.cc only.
#pragma once

#include "type/ZelReal.h"
#include "type/ZelText.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ZelPointDetail {

// Components are addressed by index so that one loop serves x, y, z and w; the point records hold their floats
// first and contiguously, which the static_asserts of each module check.
template <typename P, int N> inline float &component(P &p, int i) { return reinterpret_cast<float *>(&p)[i]; }
template <typename P, int N> inline float component(const P &p, int i) {
    return reinterpret_cast<const float *>(&p)[i];
}

constexpr const char *lowerKeys[] = {"x", "y", "z", "w"};
constexpr const char *upperKeys[] = {"X", "Y", "Z", "W"};

/// How an object's found component values are read: 2D and 4D points read them as reals (so "nan" text counts),
/// 3D points as plain JSON doubles.
enum class ComponentReader { real, jsonDouble };

template <typename P, int N> P makeFromJson(struct json_object *js, const char *scanFormat, ComponentReader reader) {
    P p{};
    if (!js)
        return p;
    if (json_object_is_type(js, json_type_string)) {
        float v[4] = {0, 0, 0, 0};
        const char *text = json_object_get_string(js);
        if (text)
            sscanf(text, scanFormat, &v[0], &v[1], &v[2], &v[3]);
        for (int i = 0; i < N; ++i)
            component<P, N>(p, i) = v[i];
        return p;
    }
    if (json_object_is_type(js, json_type_array)) {
        size_t length = json_object_array_length(js);
        for (int i = 0; i < N && static_cast<size_t>(i) < length; ++i)
            component<P, N>(p, i) = static_cast<float>(json_object_get_double(json_object_array_get_idx(js, i)));
        return p;
    }
    for (int i = 0; i < N; ++i) {
        struct json_object *o = nullptr;
        if (json_object_object_get_ex(js, lowerKeys[i], &o) || json_object_object_get_ex(js, upperKeys[i], &o))
            component<P, N>(p, i) = static_cast<float>(reader == ComponentReader::real ? ZelReal_makeFromJson(o)
                                                                                       : json_object_get_double(o));
    }
    return p;
}

template <typename P, int N> struct json_object *getJson(const P &p, ComponentReader writer) {
    struct json_object *js = json_object_new_object();
    for (int i = 0; i < N; ++i) {
        double v = component<P, N>(p, i);
        json_object_object_add(js, lowerKeys[i],
                               writer == ComponentReader::real ? ZelReal_getJson(v) : json_object_new_double(v));
    }
    return js;
}

/// JSON text to value through the type's own reader; text that doesn't parse (or NULL) gives the default.
template <typename P, P (*read)(struct json_object *)> P makeFromString(const char *str) {
    if (!str)
        return read(nullptr);
    struct json_object *js = json_tokener_parse(str);
    P p = read(js);
    json_object_put(js);
    return p;
}

inline char *jsonToString(struct json_object *js) {
    char *s = strdup(json_object_to_json_string_ext(js, 0));
    json_object_put(js);
    return s;
}

template <typename P, int N> bool areEqualAsReals(const P &a, const P &b) {
    for (int i = 0; i < N; ++i)
        if (!ZelReal_areEqual(component<P, N>(a, i), component<P, N>(b, i)))
            return false;
    return true;
}

template <typename P, int N> bool isLessThan(const P &a, const P &b) {
    for (int i = 0; i < N; ++i) {
        double ca = component<P, N>(a, i), cb = component<P, N>(b, i);
        if (ZelReal_isLessThan(ca, cb))
            return true;
        if (ZelReal_isLessThan(cb, ca))
            return false;
    }
    return false;
}

template <typename P, int N> P min(const P &a, const P &b) {
    P p = a;
    for (int i = 0; i < N; ++i) {
        float ca = component<P, N>(a, i), cb = component<P, N>(b, i);
        component<P, N>(p, i) = (std::isnan(ca) || cb < ca) ? cb : ca;
    }
    return p;
}

template <typename P, int N> P max(const P &a, const P &b) {
    P p = a;
    for (int i = 0; i < N; ++i) {
        float ca = component<P, N>(a, i), cb = component<P, N>(b, i);
        component<P, N>(p, i) = (std::isnan(ca) || cb > ca) ? cb : ca;
    }
    return p;
}

template <typename P, int N> bool isWithinRange(const P &value, const P &minimum, const P &maximum) {
    for (int i = 0; i < N; ++i) {
        float v = component<P, N>(value, i);
        if (!(component<P, N>(minimum, i) <= v && v <= component<P, N>(maximum, i)))
            return false;
    }
    return true;
}

template <typename P, int N> P filled(float v) {
    P p{};
    for (int i = 0; i < N; ++i)
        component<P, N>(p, i) = v;
    return p;
}

/// The running best starts at the far end of the finite single-precision range, so an element of that very value
/// is never taken for the best.
template <typename P, int N> P extremeOf(const P *items, uint64_t count, uint64_t *outPosition, bool wantMinimum) {
    if (count == 0) {
        if (outPosition)
            *outPosition = 0;
        return P{};
    }
    P best = filled<P, N>(wantMinimum ? 3.4028235e38f : -3.4028235e38f);
    uint64_t position = 0;
    for (uint64_t i = 0; i < count; ++i) {
        bool better = wantMinimum ? isLessThan<P, N>(items[i], best) : isLessThan<P, N>(best, items[i]);
        if (better) {
            best = items[i];
            position = i + 1;
        }
    }
    if (outPosition)
        *outPosition = position;
    return best;
}

template <typename P, int N> P average(const P *items, uint64_t count) {
    P sum{};
    if (count == 0)
        return sum;
    for (uint64_t i = 0; i < count; ++i)
        for (int c = 0; c < N; ++c)
            component<P, N>(sum, c) += component<P, N>(items[i], c);
    for (int c = 0; c < N; ++c)
        component<P, N>(sum, c) /= static_cast<float>(count);
    return sum;
}

template <typename P, int N> bool areEqualWithinTolerance(const P *items, uint64_t count, const P &tolerance) {
    if (count <= 1)
        return true;
    P lo = items[0], hi = items[0];
    for (uint64_t i = 1; i < count; ++i) {
        lo = min<P, N>(lo, items[i]);
        hi = max<P, N>(hi, items[i]);
    }
    for (int c = 0; c < N; ++c)
        if (!(component<P, N>(hi, c) - component<P, N>(lo, c) <= component<P, N>(tolerance, c)))
            return false;
    return true;
}

template <typename P, int N> P random(const P &minimum, const P &maximum) {
    P p{};
    for (int i = 0; i < N; ++i)
        component<P, N>(p, i) =
            static_cast<float>(ZelReal_random(component<P, N>(minimum, i), component<P, N>(maximum, i)));
    return p;
}

template <typename P, int N> P randomWithState(unsigned short state[3], const P &minimum, const P &maximum) {
    P p{};
    for (int i = 0; i < N; ++i)
        component<P, N>(p, i) = static_cast<float>(
            ZelReal_randomWithState(state, component<P, N>(minimum, i), component<P, N>(maximum, i)));
    return p;
}

} // namespace ZelPointDetail
