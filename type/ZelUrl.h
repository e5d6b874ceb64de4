// ZelUrl: a uniform resource locator held as a heap text (same representation as ZelText: a NUL-terminated
// UTF-8 string registered with the heap, `free` as deallocator; NULL is a legal value), and the URL library:
// splitting (through http-parser), file parts, POSIX paths, escaping and normalising what a user typed or dropped.
//
// Threads: no shared state; every function may be called from any thread.
// Ownership: every text result is a new heap text, unretained (the caller retains it to keep it).
#pragma once

#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const char *ZelUrl;

/// Bits of ZelUrl_normalize's flags.
typedef enum {
    ZelUrlNormalize_forSaving = 1,    ///< the URL names a file about to be written
    ZelUrlNormalize_assumeHttp = 2,   ///< a bare name is a web address
    ZelUrlNormalize_forLaunching = 4, ///< the URL names an application to be launched
} ZelUrlNormalizeFlags;

/// The 44 bytes escaped in POSIX paths: 0x01-0x1F, then " $ & + , : ; = ? @ # space %.
extern const char ZelUrl_reservedCharacters[44];

extern const char *ZelUrl__moduleDetails;

/// A JSON string gives a new heap copy; anything else gives a new empty URL "" (never NULL).
ZelUrl ZelUrl_makeFromJson(struct json_object *js);
/// NULL gives the JSON string "".
struct json_object *ZelUrl_getJson(const ZelUrl value);
/// The URL cut to 1024 UTF-16 units with "…" behind; NULL gives "". malloc'd, the caller frees it.
char *ZelUrl_getSummary(const ZelUrl value);
ZelUrl ZelUrl_makeFromString(const char *str);
char *ZelUrl_getString(const ZelUrl value);
bool ZelUrl_areEqual(const ZelUrl valueA, const ZelUrl valueB);
bool ZelUrl_isLessThan(const ZelUrl valueA, const ZelUrl valueB);
void ZelUrl_retain(ZelUrl value);
void ZelUrl_release(ZelUrl value);

/// Splits a URL; each out-pointer may be NULL. False (outputs untouched) for NULL, "" or what the parser refuses.
/// Text outputs are new heap texts, or NULL for a missing part; port is the URL's, else 80/443 for http/https.
bool ZelUrl_getParts(ZelUrl url, ZelUrl *scheme, ZelUrl *user, ZelUrl *host, int64_t *port, ZelUrl *path,
                     ZelUrl *query, ZelUrl *fragment);
/// For a non-empty file URL: its POSIX path, the folder (with trailing "/"), the file name and the extension.
bool ZelUrl_getFileParts(ZelUrl url, ZelUrl *path, ZelUrl *folder, ZelUrl *fileName, ZelUrl *extension);
/// The POSIX path of a "file:" URL ("%" escapes decoded, ":" written as U+A789); NULL for anything else.
ZelUrl ZelUrl_getPosixPath(ZelUrl url);
/// An absolute, escaped URL; NULL gives NULL.
ZelUrl ZelUrl_normalize(ZelUrl url, ZelUrlNormalizeFlags flags);
bool ZelUrl_isRelativePath(ZelUrl url);
bool ZelUrl_urlContainsScheme(ZelUrl url);
bool ZelUrl_urlIsAbsoluteFilePath(ZelUrl url);
bool ZelUrl_urlIsUserRelativeFilePath(ZelUrl url);
ZelUrl ZelUrl_escapePosixPath(const char *path);
ZelUrl ZelUrl_escapeUTF8(const char *text);
/// Decodes "%" escapes; a "%" with fewer than two characters after it ends the result there.
ZelUrl ZelUrl_decodeRFC3986(const char *text);
/// True when a file URL names a package: a folder whose name ends in a registered package extension
/// (".app", ".bundle", ".framework", ".plugin", ".kext", ".pkg" ...).
bool ZelUrl_isBundle(ZelUrl url);
/// The file name with the first allowed extension added unless it already has one of them (case-insensitive).
ZelUrl ZelUrl_appendFileExtension(const char *fileName, struct json_object *validExtensions);

#ifdef __cplusplus
}
#endif
