/*
 * Tests ZelUrl, which treats URLs as plain C text. It covers JSON conversion, splitting a URL into
 * scheme, user, host, port, path, query and fragment, turning file URLs into POSIX paths and back,
 * percent escaping and decoding, and sorting text into scheme, absolute, home-relative or relative
 * forms. It also covers file-name splitting, normalization, extension appending and bundle
 * detection. Heap text returned by the library is wrapped in Text, which retains it on
 * construction and releases it on destruction, while malloc'd strings from getString and
 * getSummary are freed directly. The Normalize test changes HOME and the working directory and
 * restores both, unsets TMPDIR at its end, and removes the folders it creates, as IsBundle does
 * too.
 */
#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"
#include "type/ZelUrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Holds a heap text for the test's scope and compares by content.
struct Text {
    // Points to heap text; null is allowed and shows as "<null>".
    const char *p;
    explicit Text(const char *value) : p(value) { ZelRetain(p); }
    ~Text() { ZelRelease(p); }
    std::string str() const { return p ? p : "<null>"; }
};

// Builds a temporary Text, so the returned heap text is released once it has been copied.
std::string take(const char *heapText) { return Text(heapText).str(); }

TEST(ZelUrl, JsonForms) {
    json_object *number = json_object_new_int(5);
    // Non-string JSON and a null JSON pointer both yield empty text; a null URL serializes as an
    // empty JSON string and summarizes as empty text.
    EXPECT_EQ(take(ZelUrl_makeFromJson(number)), "");
    json_object_put(number);
    EXPECT_EQ(take(ZelUrl_makeFromJson(nullptr)), "");
    char *s = ZelUrl_getString(nullptr);
    EXPECT_STREQ(s, "\"\"");
    free(s);
    // makeFromString reads the JSON string form and keeps percent escapes as they are.
    EXPECT_EQ(take(ZelUrl_makeFromString("\"file:/a%20b\"")), "file:/a%20b");
    char *summary = ZelUrl_getSummary(nullptr);
    EXPECT_STREQ(summary, "");
    free(summary);
}

struct PartsCase {
    const char *url;
    bool ok;
    const char *scheme, *user, *host;
    int64_t port;
    const char *path, *query, *fragment;
};

TEST(ZelUrl, GetParts) {
    // A port not written in the URL comes from the scheme: 443 for https, 80 for http, and 0 where
    // no default is known, as for ftp. A user name and password stay together in the user output,
    // and absent parts come back null.
    const PartsCase cases[] = {
        {"https://me:pw@example.com/a/b?x=1#top", true, "https", "me:pw", "example.com", 443, "/a/b", "x=1", "top"},
        {"https://example.com:8080/a/b", true, "https", nullptr, "example.com", 8080, "/a/b", nullptr, nullptr},
        {"http://example.com/", true, "http", nullptr, "example.com", 80, "/", nullptr, nullptr},
        {"ftp://example.com/f", true, "ftp", nullptr, "example.com", 0, "/f", nullptr, nullptr},
        {"data:text/plain,hi", true, "data", nullptr, nullptr, 0, nullptr, nullptr, nullptr},
        // The one-slash and empty-host file forms, which Debian's http-parser refuses as they stand.
        {"file:/a/b%20c", true, "file", nullptr, nullptr, 0, "/a/b%20c", nullptr, nullptr},
        {"file:///a/b", true, "file", nullptr, nullptr, 0, "/a/b", nullptr, nullptr},
        {"", false, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
        {"not a url", false, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    };
    for (const PartsCase &c : cases) {
        SCOPED_TRACE(c.url);
        const char *scheme = nullptr, *user = nullptr, *host = nullptr, *path = nullptr, *query = nullptr,
                   *fragment = nullptr;
        // No case expects -7, so a failed parse that still wrote the port would be caught.
        int64_t port = -7;
        bool ok = ZelUrl_getParts(c.url, &scheme, &user, &host, &port, &path, &query, &fragment);
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_EQ(port, -7) << "outputs stay untouched";
            continue;
        }
        auto expect = [](const char *got, const char *want) {
            // Every output is heap text, so wrapping it in Text releases it once it has been
            // checked.
            Text t(got);
            EXPECT_EQ(t.str(), want ? std::string(want) : "<null>");
        };
        expect(scheme, c.scheme);
        expect(user, c.user);
        expect(host, c.host);
        expect(path, c.path);
        expect(query, c.query);
        expect(fragment, c.fragment);
        EXPECT_EQ(port, c.port);
    }
    // A null URL fails, even with null output pointers.
    EXPECT_FALSE(ZelUrl_getParts(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(ZelUrl, PosixPath) {
    // For file URLs, %20 and other escapes decode to their bytes, and a colon, escaped or literal,
    // becomes the three-byte sequence shown; non-file URLs give null.
    const struct {
        const char *url, *path;
    } cases[] = {
        {"file:///Users/me/My%20File.png", "/Users/me/My File.png"},
        {"file:/a%3Ab", "/a\xEA\x9E\x89" "b"},
        {"file:/a:b", "/a\xEA\x9E\x89" "b"},
        {"file:/%C3%A4", "/\xC3\xA4"},
        {"http://example.com/a", nullptr},
        // A "%" at the end or with one character after it reads nothing beyond the text and is kept.
        {"file:/a%", "/a%"},
        {"file:/a%4", "/a%4"},
        // Escapes decoding to the byte 0 would cut the text short: they stay as written.
        {"file:/a%00b", "/a%00b"},
        {"file:/a%zzb", "/a%zzb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        Text got(ZelUrl_getPosixPath(c.url));
        EXPECT_EQ(got.str(), c.path ? std::string(c.path) : "<null>");
    }
    // Null input yields null.
    EXPECT_EQ(ZelUrl_getPosixPath(nullptr), nullptr);
}

TEST(ZelUrl, EscapingAndDecoding) {
    // escapePosixPath reverses getPosixPath: spaces and colons are escaped, and the three-byte
    // sequence turns back into %3A. Other non-ASCII UTF-8 stays raw, while the reserved
    // characters, "%" and control bytes in the later case are escaped.
    EXPECT_EQ(take(ZelUrl_escapePosixPath("/a b:c")), "/a%20b%3Ac");
    EXPECT_EQ(take(ZelUrl_escapePosixPath("/x\xEA\x9E\x89y")), "/x%3Ay");
    EXPECT_EQ(take(ZelUrl_escapePosixPath("/\xC3\xA4")), "/\xC3\xA4");
    EXPECT_EQ(take(ZelUrl_escapePosixPath("/\"$&+,;=?@#%\x01")), "/%22%24%26%2B%2C%3B%3D%3F%40%23%25%01");
    // escapeUTF8 escapes only the bytes of non-ASCII characters and leaves the space as it is.
    EXPECT_EQ(take(ZelUrl_escapeUTF8("/\xC3\xA4 \xF0\x9F\x98\x80")), "/%C3%A4 %F0%9F%98%80");
    EXPECT_EQ(take(ZelUrl_decodeRFC3986("a%20b%C3%A4")), "a b\xC3\xA4");
    // Unlike getPosixPath, decodeRFC3986 drops a trailing "%" or "%4" instead of keeping it, while
    // %00 and invalid escapes stay as written.
    EXPECT_EQ(take(ZelUrl_decodeRFC3986("abc%")), "abc");
    EXPECT_EQ(take(ZelUrl_decodeRFC3986("abc%4")), "abc");
    EXPECT_EQ(take(ZelUrl_decodeRFC3986("a%00b%zz!")), "a%00b%zz!");
}

TEST(ZelUrl, SchemeAndPathTests) {
    // A single letter before the colon, as in "c:/x", or a leading digit, as in "1ab:x", is not
    // taken as a scheme, so both count as relative paths; letters, "+", "." and "-" are accepted
    // in a scheme. Empty text matches none of the four checks.
    const struct {
        const char *text;
        bool scheme, absolute, home, relative;
    } cases[] = {
        {"https://x", true, false, false, false}, {"c:/x", false, false, false, true},
        {"/a", false, true, false, false},         {"~/a", false, false, true, false},
        {"a/b", false, false, false, true},       {"", false, false, false, false},
        {"a+b.c-d:x", true, false, false, false}, {"1ab:x", false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZelUrl_urlContainsScheme(c.text), c.scheme);
        EXPECT_EQ(ZelUrl_urlIsAbsoluteFilePath(c.text), c.absolute);
        EXPECT_EQ(ZelUrl_urlIsUserRelativeFilePath(c.text), c.home);
        EXPECT_EQ(ZelUrl_isRelativePath(c.text), c.relative);
    }
}

TEST(ZelUrl, FileParts) {
    // The folder keeps its trailing slash, and the name is decoded and ends before the last dot,
    // with the extension after it. "archive.tar.gz" splits into "archive.tar" and "gz", ".profile"
    // into an empty name and "profile", and a folder URL gives an empty name and a null extension.
    const struct {
        const char *url;
        bool ok;
        const char *folder, *name, *extension;
    } cases[] = {
        {"file:/a/b/", true, "/a/b/", "", nullptr},
        {"file:/a/archive.tar.gz", true, "/a/", "archive.tar", "gz"},
        {"file:/a/.profile", true, "/a/", "", "profile"},
        {"file:/a/My%20Movie.mov", true, "/a/", "My Movie", "mov"},
        {"http://x/a.png", false, nullptr, nullptr, nullptr},
        {"", false, nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const char *path = nullptr, *folder = nullptr, *name = nullptr, *extension = nullptr;
        // Non-file URLs and empty text fail, and their outputs are then not read.
        ASSERT_EQ(ZelUrl_getFileParts(c.url, &path, &folder, &name, &extension), c.ok);
        if (!c.ok)
            continue;
        // All four outputs are heap text, including the unchecked path, so each one is wrapped for
        // release.
        Text p(path), f(folder), n(name), e(extension);
        EXPECT_EQ(f.str(), c.folder ? c.folder : "<null>");
        EXPECT_EQ(n.str(), c.name ? c.name : "<null>");
        EXPECT_EQ(e.str(), c.extension ? c.extension : "<null>");
    }
}

TEST(ZelUrl, Normalize) {
    EXPECT_EQ(take(ZelUrl_normalize("https://example.com/a b?q=1", (ZelUrlNormalizeFlags)0)),
              "https://example.com/a%20b?q=1");
    EXPECT_EQ(take(ZelUrl_normalize("/nonexistent/dir/", (ZelUrlNormalizeFlags)0)), "file:/nonexistent/dir");
    EXPECT_EQ(take(ZelUrl_normalize("example.com", ZelUrlNormalize_assumeHttp)), "http://example.com");
    EXPECT_EQ(take(ZelUrl_normalize("/nonexistent/\xC3\xA4 x", (ZelUrlNormalizeFlags)0)),
              "file:/nonexistent/%C3%A4%20x");
    EXPECT_EQ(ZelUrl_normalize(nullptr, (ZelUrlNormalizeFlags)0), nullptr);

    // "..", "~" and relative paths resolve against the file system, HOME and the working directory.
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("zelurl-" + std::to_string(getpid()));
    fs::create_directories(root / "sub" / "my dir");
    // canonical resolves any symlinks in the temporary folder's path, so the expected text matches
    // the resolved path that normalize produces when it evaluates "..".
    std::string realRoot = fs::canonical(root).string();
    std::string dotted = realRoot + "/sub/../sub/my dir/";
    // ".." is resolved, the space in "my dir" is escaped and the trailing slash is dropped.
    EXPECT_EQ(take(ZelUrl_normalize(dotted.c_str(), (ZelUrlNormalizeFlags)0)),
              "file:" + realRoot + "/sub/my%20dir");
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    // "~" expands to HOME, so HOME is pointed at the test folder and set back afterwards.
    setenv("HOME", realRoot.c_str(), 1);
    EXPECT_EQ(take(ZelUrl_normalize("~/sub", (ZelUrlNormalizeFlags)0)), "file:" + realRoot + "/sub");
    setenv("HOME", oldHome.c_str(), 1);
    std::string oldCwd = fs::current_path().string();
    fs::current_path(realRoot);
    // With the working directory at the test folder, "c:/x" is a relative path, so it resolves
    // there with its colon escaped as %3A; "file:sub" resolves the same way.
    EXPECT_EQ(take(ZelUrl_normalize("c:/x", (ZelUrlNormalizeFlags)0)), "file:" + realRoot + "/c%3A/x");
    EXPECT_EQ(take(ZelUrl_normalize("file:sub", (ZelUrlNormalizeFlags)0)), "file:" + realRoot + "/sub");
    fs::current_path(oldCwd);

    // "/tmp/..." that does not exist moves into the per-user temporary folder, unless saving.
    setenv("TMPDIR", realRoot.c_str(), 1);
    // A /tmp file that does not exist moves into TMPDIR and keeps its escape, while forSaving
    // leaves the /tmp path as given.
    EXPECT_EQ(take(ZelUrl_normalize("file:///tmp/x%20y-zel-missing", (ZelUrlNormalizeFlags)0)),
              "file:" + realRoot + "/x%20y-zel-missing");
    EXPECT_EQ(take(ZelUrl_normalize("/tmp/x-zel-missing", ZelUrlNormalize_forSaving)), "file:/tmp/x-zel-missing");
    unsetenv("TMPDIR");
    fs::remove_all(root);
}

TEST(ZelUrl, AppendFileExtension) {
    json_object *allowed = json_tokener_parse("[\"mov\",\"mp4\"]");
    // The extension check ignores case, so "MOV" matches "mov". A name without an allowed
    // extension gets the list's first entry appended, even after another extension.
    EXPECT_EQ(take(ZelUrl_appendFileExtension("Movie.MOV", allowed)), "Movie.MOV");
    EXPECT_EQ(take(ZelUrl_appendFileExtension("Movie", allowed)), "Movie.mov");
    EXPECT_EQ(take(ZelUrl_appendFileExtension("Movie.avi", allowed)), "Movie.avi.mov");
    json_object_put(allowed);
}

TEST(ZelUrl, IsBundle) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("zelbundle-" + std::to_string(getpid()));
    fs::create_directories(root / "Thing.app");
    fs::create_directories(root / "plain");
    std::string app = "file:" + (root / "Thing.app").string();
    std::string plain = "file:" + (root / "plain").string();
    // A directory whose name ends in .app is a bundle, a plain directory is not, and a non-file
    // URL gives false.
    EXPECT_TRUE(ZelUrl_isBundle(app.c_str()));
    EXPECT_FALSE(ZelUrl_isBundle(plain.c_str()));
    EXPECT_FALSE(ZelUrl_isBundle("http://x/a.app"));

    // ZelTestLog collects log lines until stop, so the error for the URL with a raw space can be
    // compared exactly.
    ZelTestLog log;
    EXPECT_FALSE(ZelUrl_isBundle("file:/no where/x.app"));
    log.stop();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Couldn't check 'file:/no where/x.app': Invalid URL."});
    fs::remove_all(root);
}

} // namespace
