/*
 * Reads integer preferences from a JSON file per domain, found under XDG_CONFIG_HOME or
 * HOME/.config. preferencesPath builds the file name. The exported getter parses the whole file
 * with json-c on every call, looks the key up in the top-level object and converts the value
 * through readInteger, which accepts integers, booleans, reals with no fraction and decimal text.
 */
#include "library/ZelPreferences.h"

#include "platform/heap/ZelLog.h"

#include <json-c/json.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// An XDG_CONFIG_HOME that is not an absolute path is ignored. With HOME=/home/u and domain
// "org.zel.Editor" the result is /home/u/.config/org.zel.Editor.json; when neither variable can be
// used it is empty.
std::string preferencesPath(const char *domain) {
    std::string directory;
    const char *configHome = getenv("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/')
        directory = configHome;
    else if (const char *home = getenv("HOME"); home && home[0])
        directory = std::string(home) + "/.config";
    else
        return std::string();
    return directory + "/" + domain + ".json";
}

bool readInteger(json_object *value, int64_t *out) {
    switch (json_object_get_type(value)) {
    case json_type_int:
        errno = 0;
        *out = json_object_get_int64(value);
        return errno == 0;
    case json_type_boolean:
        *out = json_object_get_boolean(value) ? 1 : 0;
        return true;
    case json_type_double: {
        double d = json_object_get_double(value);
        // The 9.2e18 bound stays below 2^63, so the cast is always in range: 3.0 gives 3, while
        // 3.5, 1e19 and NaN are refused.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.2e18)
            return false;
        *out = (int64_t)d;
        return true;
    }
    case json_type_string: {
        const char *text = json_object_get_string(value);
        char *end = nullptr;
        errno = 0;
        long long parsed = strtoll(text, &end, 10);
        // The whole text must be the number: "42" gives 42, but "", "42abc", "1e3" and an
        // overflowing value are refused. strtoll still accepts leading spaces.
        if (errno != 0 || end == text || *end != '\0')
            return false;
        *out = parsed;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

extern "C" {

char *ZelPreferences_copyPath(const char *domain) { return strdup(domain ? preferencesPath(domain).c_str() : ""); }

int64_t ZelPreferences_getAppIntegerValue(const char *key, const char *domain, bool *keyExistsAndHasValidFormat) {
    // Cleared first, so that every early return below reports the key as missing.
    if (keyExistsAndHasValidFormat)
        *keyExistsAndHasValidFormat = false;
    if (!key || !domain)
        return 0;
    std::string path = preferencesPath(domain);
    if (path.empty())
        return 0;

    json_object *preferences = json_object_from_file(path.c_str());
    if (!preferences) {
        // A missing file is the usual case (nothing was ever set); only a file that exists but is unreadable is
        // worth a line.
        if (errno != ENOENT && access(path.c_str(), F_OK) == 0)
            ZEL_LOG("Warning: Couldn't read the preferences file \"%s\".", path.c_str());
        return 0;
    }
    int64_t result = 0;
    json_object *value = nullptr;
    if (json_object_is_type(preferences, json_type_object) && json_object_object_get_ex(preferences, key, &value) &&
        readInteger(value, &result)) {
        if (keyExistsAndHasValidFormat)
            *keyExistsAndHasValidFormat = true;
    } else
        result = 0;
    json_object_put(preferences);
    return result;
}

} // extern "C"
