/*
 * Handles URLs held as ZelText strings: their JSON and string forms, splitting into URL or file
 * parts, percent escaping and decoding, and turning paths or partial URLs into file: URLs.
 * ZelUrl_normalize is the main path. It strips and decodes a file: prefix and sorts the input into
 * scheme, absolute, home-relative or relative. It then resolves the input against the file system
 * and working directory and escapes it with escapePosixPath and escapeUtf8. ZelUrl_getPosixPath
 * goes the other way, turning every ":" into the bytes of modifierLetterColon, which
 * escapePosixPath writes back as "%3A". Functions that return several texts make each one new and
 * free those whose output pointer is NULL.
 */
#include "type/ZelUrl.h"

#include "platform/app/ZelApp.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelText.h"
#include "type/ZelValueCommon.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <http_parser.h>
#include <regex.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>


// Only membership matters: isReserved searches these 44 bytes, and escapePosixPath writes each one
// it finds as "%XX".
extern "C" const char ZelUrl_reservedCharacters[44] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, '"',
    '$',  '&',  '+',  ',',  ':',  ';',  '=',  '?',  '@',  '#',  ' ',  '%'};

const char *ZelUrl__moduleDetails =
    "{ \"title\" : \"URL\", \"description\" : \"Uniform Resource Locator.\", \"keywords\" : [ \"link\" ],"
    " \"version\" : \"1.0.0\", \"dependencies\" : [ \"CoreServices.framework\", \"ZelInteger\", \"ZelOsSt"
    "atus\", \"ZelText\", \"ZelUrlParser\" ] }";

namespace {

// Uppercase digits, so escapes come out as "%3A", never "%3a".
constexpr char hexDigits[] = "0123456789ABCDEF";

// A new heap text holding `s`.
ZelUrl makeText(std::string_view s) {
    // A string_view need not end in NUL, so it is copied to give ZelText_make a terminated C
    // string.
    std::string copy(s);
    return ZelText_make(copy.c_str());
}

// The value of one hexadecimal digit; anything else counts 0.
int hexValue(char c) {
    // Because other characters count 0, "%G1" decodes as the byte 0x01 instead of being rejected.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

void appendEscaped(std::string &out, unsigned char c) {
    // The high four bits pick the first digit and the low four the second: the byte 0xC3 becomes
    // "%C3".
    out += '%';
    out += hexDigits[c >> 4];
    out += hexDigits[c & 15];
}

bool isReserved(unsigned char c) { return c != 0 && memchr(ZelUrl_reservedCharacters, c, 44) != nullptr; }

// Only presence is tested (F_OK); a path that exists but can't be read still counts.
bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// substr clamps to the text's length, so a text shorter than the prefix just compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

const char modifierLetterColon[] = "\xEA\x9E\x89";

// "%XY" decoding. A "%" with fewer than two characters after it ends the result there (it and what follows are
// dropped) unless `keepShortEscape`, which copies it as written; nothing beyond the end of the text is ever read.
// An escape that decodes to the byte 0 ("%00", and "%zz", whose digits count 0) is copied as written: a NUL inside
// a C string would silently cut off everything after it.
std::string decodePercent(std::string_view s, bool keepShortEscape) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // True when fewer than two characters follow the "%": in "ab%4", i = 2 and 4 - 2 = 2, so
        // "%4" is dropped, or copied when keepShortEscape.
        if (s.size() - i < 3) {
            if (keepShortEscape)
                out += s.substr(i);
            break;
        }
        // E.g. "%41" gives 4 * 16 + 1 = 65, the letter A.
        int value = hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]);
        if (value == 0)
            out += s.substr(i, 3);
        else
            out += static_cast<char>(value);
        // Together with the loop's ++i, this steps past all three characters of the escape.
        i += 2;
    }
    return out;
}

std::string escapeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        // Only bytes of 0x80 and above are escaped, so ASCII, including the "%" of earlier
        // escapes, passes through and already-escaped text is not escaped twice.
        if (c >= 0x80)
            appendEscaped(out, c);
        else
            out += ch;
    }
    return out;
}

std::string escapePosixPath(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        // The three-byte sequence is tested before single bytes and becomes "%3A", so a path from
        // ZelUrl_getPosixPath gets its colons back; i += 2 plus the loop step skips it.
        if (s.substr(i, 3) == modifierLetterColon) {
            out += "%3A";
            i += 2;
        } else if (isReserved(c)) {
            appendEscaped(out, c);
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string resolved(const std::string &path) {
    // With a NULL buffer realpath allocates the result, freed below; when it fails, for example on
    // a path that doesn't exist, the path comes back unresolved.
    char *r = realpath(path.c_str(), nullptr);
    if (!r)
        return path;
    std::string out(r);
    free(r);
    return out;
}

std::string homeFolder() {
    const char *home = getenv("HOME");
    // Without HOME the home folder is empty, so "~/x" normalises to "/x".
    return home ? home : "";
}

// The per-user temporary folder: TMPDIR when set, otherwise none (Linux has no per-user default).
bool userTemporaryFolder(std::string *out) {
    const char *tmp = getenv("TMPDIR");
    if (!tmp || !*tmp)
        return false;
    *out = tmp;
    // The trailing slash lets ZelUrl_normalize append the rest of a /tmp/ path directly.
    if (out->back() != '/')
        *out += '/';
    return true;
}

std::string executableFolder() {
    // "/proc/self/exe" names the running executable; the result is everything before its last
    // slash, or empty when it can't be resolved.
    char *exe = realpath("/proc/self/exe", nullptr);
    if (!exe)
        return "";
    std::string path(exe);
    free(exe);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The composition's working directory (the process's current one without a composition).
std::string workingDirectory() {
    const char *wd = ZelGetWorkingDirectory();
    // An unset or empty directory counts as "/", which ZelUrl_normalize treats like a container
    // directory and so tries the Resources folder first.
    return wd && *wd ? wd : "/";
}

} // namespace

extern "C" ZelUrl ZelUrl_makeFromJson(struct json_object *js) {
    // Any non-string, NULL included, gives an empty text, not NULL.
    if (js && json_object_is_type(js, json_type_string))
        return ZelText_make(json_object_get_string(js));
    return ZelText_make("");
}

extern "C" struct json_object *ZelUrl_getJson(const ZelUrl value) { return json_object_new_string(value ? value : ""); }

extern "C" char *ZelUrl_getSummary(const ZelUrl value) {
    if (!value)
        return strdup("");
    // Long URLs are cut at the end with an ellipsis; the result is copied with strdup, so the
    // caller frees it with free.
    ZelUrl cut = ZelText_truncateWithEllipsis(value, 1024, ZelTextTruncation_End);
    ZelRetain(cut);
    char *summary = strdup(cut ? cut : "");
    ZelRelease(cut);
    return summary;
}

extern "C" ZelUrl ZelUrl_makeFromString(const char *str) { return ZelValue_makeFromJsonText(str, ZelUrl_makeFromJson); }

extern "C" char *ZelUrl_getString(const ZelUrl value) { return ZelValue_takeJsonString(ZelUrl_getJson(value)); }

extern "C" bool ZelUrl_areEqual(const ZelUrl valueA, const ZelUrl valueB) { return ZelText_areEqual(valueA, valueB); }
extern "C" bool ZelUrl_isLessThan(const ZelUrl valueA, const ZelUrl valueB) {
    return ZelText_isLessThan(valueA, valueB);
}
extern "C" void ZelUrl_retain(ZelUrl value) { ZelRetain(value); }
extern "C" void ZelUrl_release(ZelUrl value) { ZelRelease(value); }

extern "C" bool ZelUrl_getParts(ZelUrl url, ZelUrl *scheme, ZelUrl *user, ZelUrl *host, int64_t *port, ZelUrl *path,
                                ZelUrl *query, ZelUrl *fragment) {
    if (!url || !*url)
        return false;
    // The copy lets the file: branch rebuild the text; field offsets always refer to the text that
    // was parsed last.
    std::string text(url);
    http_parser_url parts;
    http_parser_url_init(&parts);
    if (http_parser_parse_url(text.c_str(), text.size(), 0, &parts) != 0) {
        if (startsWith(text, "data:")) {
            // A data: URL gives only its scheme and port 0; every other requested output is NULL.
            for (ZelUrl *out : {user, host, path, query, fragment})
                if (out)
                    *out = nullptr;
            if (scheme)
                *scheme = ZelText_make("data");
            if (port)
                *port = 0;
            return true;
        }
        // The one-slash form that normalising produces ("file:/a/b"), and the empty-host form "file:///a/b":
        // http-parser refuses both (it wants a host), so the rebuilt text names the local host, whose host part
        // is then dropped.
        if (startsWith(text, "file:///"))
            text = "file://localhost" + text.substr(7);
        else if (startsWith(text, "file:/") && text.size() > 6 && text[6] != '/')
            text = "file://localhost" + text.substr(5);
        else
            return false;
        http_parser_url_init(&parts);
        if (http_parser_parse_url(text.c_str(), text.size(), 0, &parts) != 0)
            return false;
        // Clearing the host bit makes field(UF_HOST) return NULL, so the inserted localhost never
        // reaches the caller.
        parts.field_set &= static_cast<uint16_t>(~(1u << UF_HOST));
    }
    // An absent field gives NULL, not an empty text.
    auto field = [&](http_parser_url_fields f) -> ZelUrl {
        if (!(parts.field_set & (1u << f)))
            return nullptr;
        return makeText(std::string_view(text).substr(parts.field_data[f].off, parts.field_data[f].len));
    };
    ZelUrl schemeText = field(UF_SCHEMA);
    if (scheme)
        *scheme = schemeText;
    if (user)
        *user = field(UF_USERINFO);
    if (host)
        *host = field(UF_HOST);
    if (path)
        *path = field(UF_PATH);
    if (query)
        *query = field(UF_QUERY);
    if (fragment)
        *fragment = field(UF_FRAGMENT);
    if (port) {
        // Without an explicit port, http and https get 80 and 443, and any other scheme, or none,
        // gets 0; strcmp is case-sensitive, so "HTTP" gets 0.
        if (parts.field_set & (1u << UF_PORT))
            *port = parts.port;
        else if (schemeText && strcmp(schemeText, "http") == 0)
            *port = 80;
        else if (schemeText && strcmp(schemeText, "https") == 0)
            *port = 443;
        else
            *port = 0;
    }
    if (!scheme && schemeText) {
        // Nobody took the scheme: it was made only for the port rule.
        ZelRetain(schemeText);
        ZelRelease(schemeText);
    }
    return true;
}

extern "C" ZelUrl ZelUrl_getPosixPath(ZelUrl url) {
    if (!url || !startsWith(url, "file:"))
        return nullptr;
    std::string_view rest(url + 5);
    if (startsWith(rest, "//"))
        rest.remove_prefix(2);
    std::string out;
    out.reserve(rest.size());
    auto put = [&](char c) {
        if (c == ':')
            out += modifierLetterColon;
        else
            out += c;
    };
    // Decoded first, then every ":" (escaped or not) becomes U+A789.
    for (char c : decodePercent(rest, true))
        put(c);
    return makeText(out);
}

extern "C" bool ZelUrl_getFileParts(ZelUrl url, ZelUrl *path, ZelUrl *folder, ZelUrl *fileName, ZelUrl *extension) {
    if (!url || !*url)
        return false;
    ZelUrl posix = ZelUrl_getPosixPath(url);
    if (!posix)
        return false;
    std::string_view p(posix);
    std::string_view name;
    ZelUrl folderText = nullptr;
    // Splits at the last "/": "/a/b.txt" gives folder "/a/" (slash kept) and name "b.txt"; a path
    // with no slash has a NULL folder.
    size_t slash = p.rfind('/');
    bool hasName = true;
    if (slash == std::string_view::npos) {
        name = p;
    } else {
        folderText = makeText(p.substr(0, slash + 1));
        // A path ending in "/" has an empty file name and a NULL extension.
        if (slash + 1 == p.size())
            hasName = false;
        else
            name = p.substr(slash + 1);
    }
    ZelUrl fileText, extensionText = nullptr;
    // Splits at the last dot: "b.tar.gz" gives "b.tar" and "gz", and ".profile" gives an empty
    // file name and "profile".
    size_t dot = hasName ? name.rfind('.') : std::string_view::npos;
    if (dot != std::string_view::npos) {
        fileText = makeText(name.substr(0, dot));
        extensionText = makeText(name.substr(dot + 1));
    } else {
        fileText = makeText(hasName ? name : "");
    }
    // Outputs nobody asked for are freed at once.
    auto hand = [](ZelUrl value, ZelUrl *out) {
        if (out) {
            *out = value;
        } else if (value) {
            ZelRetain(value);
            ZelRelease(value);
        }
    };
    // p and name point into posix, so every substring is made above before posix can be freed
    // here.
    hand(posix, path);
    hand(folderText, folder);
    hand(fileText, fileName);
    hand(extensionText, extension);
    return true;
}

extern "C" bool ZelUrl_urlContainsScheme(ZelUrl url) {
    if (!url)
        return false;
    regex_t re;
    // The pattern needs a letter and at least one more scheme character before ":", so a
    // one-letter prefix such as "c:" isn't a scheme; it is compiled on every call, and a failed
    // compile reads as no scheme.
    if (regcomp(&re, "^[a-zA-Z][a-zA-Z0-9+.-]+:", REG_EXTENDED | REG_NOSUB) != 0)
        return false;
    bool matched = regexec(&re, url, 0, nullptr, 0) == 0;
    regfree(&re);
    return matched;
}

extern "C" bool ZelUrl_urlIsAbsoluteFilePath(ZelUrl url) { return url && url[0] == '/'; }
extern "C" bool ZelUrl_urlIsUserRelativeFilePath(ZelUrl url) { return url && url[0] == '~'; }

extern "C" bool ZelUrl_isRelativePath(ZelUrl url) {
    // E.g. "docs/a.txt" and "a:b" are relative; "", "ab:c", "/a" and "~/a" are not.
    return url && *url && !ZelUrl_urlContainsScheme(url) && !ZelUrl_urlIsAbsoluteFilePath(url) &&
           !ZelUrl_urlIsUserRelativeFilePath(url);
}

extern "C" ZelUrl ZelUrl_escapePosixPath(const char *path) { return path ? makeText(escapePosixPath(path)) : nullptr; }
extern "C" ZelUrl ZelUrl_escapeUTF8(const char *text) { return text ? makeText(escapeUtf8(text)) : nullptr; }
// A short escape at the end is dropped here, while ZelUrl_getPosixPath keeps it.
extern "C" ZelUrl ZelUrl_decodeRFC3986(const char *text) { return text ? makeText(decodePercent(text, false)) : nullptr; }

extern "C" ZelUrl ZelUrl_normalize(ZelUrl url, ZelUrlNormalizeFlags flags) {
    if (!url)
        return nullptr;
    std::string input;
    // A file: URL is decoded first, so it goes through the same path branches as a plain path; a
    // short escape at its end is dropped.
    if (startsWith(url, "file:")) {
        std::string_view rest(url + 5);
        if (startsWith(rest, "//"))
            rest.remove_prefix(2);
        input = decodePercent(rest, false);
    } else {
        input = url;
    }

    std::string result;
    auto asFileUrl = [&](std::string path) { result = "file:" + escapePosixPath(resolved(path)); };
    // A URL with a scheme is kept as it is, except that each space becomes "%20".
    if (ZelUrl_urlContainsScheme(input.c_str())) {
        for (char c : input)
            result += c == ' ' ? std::string("%20") : std::string(1, c);
    } else if (input[0] == '/') {
        std::string path = input;
        std::string temporary;
        // Unless saving, a /tmp/ path that doesn't exist moves into TMPDIR: with TMPDIR "/var/t",
        // "/tmp/x" becomes "/var/t/x".
        if (!(flags & ZelUrlNormalize_forSaving) && startsWith(path, "/tmp/") && !exists(path) &&
            userTemporaryFolder(&temporary))
            path = temporary + path.substr(5);
        // When launching, a missing /Applications/ path is replaced by its /System counterpart if
        // only that one exists.
        if ((flags & ZelUrlNormalize_forLaunching) && startsWith(path, "/Applications/") && !exists(path) &&
            exists("/System" + path))
            path = "/System" + path;
        asFileUrl(path);
    } else if (input[0] == '~') {
        asFileUrl(homeFolder() + input.substr(1));
    } else if (flags & ZelUrlNormalize_assumeHttp) {
        result = "http://" + input;
    } else {
        std::string wd = workingDirectory();
        std::string path;
        bool placed = false;
        // With a working directory of "/" or inside a container, a relative name goes into the
        // Resources folder beside the executable's folder (on the Desktop when saving), but only
        // if that folder resolves; otherwise it joins the working directory.
        if (wd == "/" || wd.find("/Library/Containers/") != std::string::npos) {
            std::string resources = executableFolder() + "/../Resources";
            char *r = realpath(resources.c_str(), nullptr);
            if (r) {
                std::string resolvedResources(r);
                free(r);
                path = (flags & ZelUrlNormalize_forSaving) ? homeFolder() + "/Desktop/" + input
                                                           : resolvedResources + "/" + input;
                placed = true;
            }
        }
        if (!placed)
            path = wd + "/" + input;
        // Each existing candidate overwrites path, so when several exist the last one in the list
        // wins: /System/Applications, then /Applications, then the home one.
        if ((flags & ZelUrlNormalize_forLaunching) && !exists(path))
            for (const std::string &candidate :
                 {homeFolder() + "/Applications/" + input, "/Applications/" + input, "/System/Applications/" + input})
                if (exists(candidate))
                    path = candidate;
        asFileUrl(path);
    }
    // Only one trailing slash is removed, so "file:/a/" and "file:/a" normalise alike.
    if (!result.empty() && result.back() == '/')
        result.pop_back();
    // escapeUtf8 runs last over the whole result, so non-ASCII bytes are escaped in every branch,
    // scheme URLs included.
    return makeText(escapeUtf8(result));
}

extern "C" bool ZelUrl_isBundle(ZelUrl url) {
    if (!url || !*url)
        return false;
    ZelUrl path = ZelUrl_getPosixPath(url);
    if (!path)
        return false;
    ZelRetain(path);
    bool valid = true;
    // Every byte of the URL must be visible ASCII (0x21 to 0x7e); a space or any non-ASCII byte
    // makes the function log and return false.
    for (const char *c = url; *c; ++c)
        if (static_cast<unsigned char>(*c) <= 0x20 || static_cast<unsigned char>(*c) >= 0x7f)
            valid = false;
    bool bundle = false;
    struct stat st {};
    if (!valid) {
        ZEL_LOG("Error: Couldn't check '%s': Invalid URL.", url);
    } else if (stat(path, &st) != 0) {
        ZEL_LOG("Error: Couldn't check '%s': %s", url, strerror(errno));
    } else if (S_ISDIR(st.st_mode)) {
        // Linux has no package flag: a folder counts as one file when its extension is a package extension.
        static const char *const packageExtensions[] = {".app",  ".bundle", ".framework", ".plugin", ".kext",
                                                        ".pkg",  ".mpkg",   ".rtfd",      ".xcodeproj"};
        std::string_view p(path);
        // Trailing slashes are trimmed so "/x/A.app/" still matches ".app"; matching is
        // case-sensitive, and the path must be longer than the extension.
        while (p.size() > 1 && p.back() == '/')
            p.remove_suffix(1);
        for (const char *ext : packageExtensions)
            if (p.size() > strlen(ext) && p.substr(p.size() - strlen(ext)) == ext)
                bundle = true;
    }
    ZelRelease(path);
    return bundle;
}

extern "C" ZelUrl ZelUrl_appendFileExtension(const char *fileName, struct json_object *validExtensions) {
    if (!fileName)
        return nullptr;
    std::string name(fileName);
    const char *first = nullptr;
    // Only the first extension is ever appended; a missing, empty or non-array list is logged, and
    // the name comes back unchanged.
    if (validExtensions && json_object_is_type(validExtensions, json_type_array) &&
        json_object_array_length(validExtensions) > 0)
        first = json_object_get_string(json_object_array_get_idx(validExtensions, 0));
    if (!first) {
        ZEL_LOG("Error: No file extensions given for '%s'.", fileName);
        return makeText(name);
    }
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        std::string extension = name.substr(dot + 1);
        // Only the name's extension is lowercased, so "a.JPG" matches "jpg", but an allowed entry
        // "JPG" matches nothing.
        for (char &c : extension)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        size_t count = json_object_array_length(validExtensions);
        for (size_t i = 0; i < count; ++i) {
            const char *allowed = json_object_get_string(json_object_array_get_idx(validExtensions, i));
            if (allowed && extension == allowed)
                return makeText(name);
        }
    }
    // With no dot or an unlisted extension, the first one is appended: "a.png" with ["jpg"] gives
    // "a.png.jpg".
    return makeText(name + "." + first);
}
