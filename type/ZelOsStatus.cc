// ZelOsStatus: the table of known status codes and the fallback spelling of unknown ones.
#include "type/ZelOsStatus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// A JSON description of the module, exported with C linkage so it can be found by its unmangled
// name.
const char *ZelOsStatus__moduleDetails =
    "{ \"title\" : \"ZelOsStatus\", \"dependencies\" : [ \"CoreFoundation.framework\" ] }";
}

namespace {

// Packs four characters into a code with the first character in the most significant byte, the
// same order the fallback in ZelOsStatus_getText unpacks: "abcd" gives 0x61626364. Each char
// passes through unsigned char first, so a byte of 0x80 or above is not sign-extended into the
// higher bytes. Being constexpr, the packing happens when the table is built, and the literal's
// terminating NUL is ignored.
constexpr int32_t fourCharCode(const char (&c)[5]) {
    // Each shift is done on uint32_t, so a high first character cannot overflow a signed int; the
    // final cast gives back the signed form in which codes are compared.
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(c[3])));
}

// One table row: a status code and a static message that ZelOsStatus_getText copies on a match.
struct StatusMessage {
    // The code is signed, so a four-character code whose first byte is 0x80 or above would be
    // stored as a negative number.
    int32_t code;
    // Points at a string literal; it is never freed and is copied before it leaves this file.
    const char *message;
};

// Lookup walks this table from the top and stops at the first equal code, so it does not rely on
// the order of rows. If a code appeared twice, only the earlier message would ever be returned.
// Codes from different groups share one int32_t space, including the packed four-character codes
// at the end. A code missing from here is not an error; it falls through to the generic spelling
// built below.
const StatusMessage statusMessages[] = {
    // Code signing.
    {-67072, "unimplemented code signing feature"},
    {-67071, "invalid API object reference"},
    {-67070, "invalid or inappropriate API flag(s) specified"},
    {-67069, "a required pointer argument was NULL"},
    {-67068, "cannot find code object on disk"},
    {-67067, "cannot locate guests using this attribute set"},
    {-67066, "given attribute values are invalid"},
    {-67065, "host has no guest with the requested attributes"},
    {-67064, "ambiguous guest selection (host has multiple guests with these attribute values)"},
    {-67063, "code identity has been invalidated"},
    {-67062, "code object is not signed at all"},
    {-67061, "invalid signature (code or signature have been modified)"},
    {-67060, "the code cannot be read by the verifier (file system permissions etc.)"},
    {-67059, "unsupported type or version of signature"},
    {-67058, "a required plist file or resource is malformed"},
    {-67057, "resources are present but not sealed by signature"},
    {-67056, "code has no resources but signature indicates they must be present"},
    {-67055, "the sealed resource directory is invalid"},
    {-67054, "a sealed resource is missing or invalid"},
    {-67053, "invalid resource rule(s)"},
    {-67052, "invalid or corrupted code requirement(s)"},
    {-67051, "unsupported type or version of code requirement(s)"},
    {-67050, "code failed to satisfy specified code requirement(s)"},
    {-67049, "object file format unrecognized, invalid, or unsuitable"},
    {-67048, "internal error in Code Signing subsystem"},
    {-67047, "code rejected its host"},
    {-67046, "attempt to use a code object as a host that is not one"},
    {-67045, "invalid or unsupported format for signature"},
    {-67044, "host protocol violation - absolute guest path required"},
    {-67043, "host protocol violation - contradictory hosting modes"},
    {-67042, "host protocol violation - operation not allowed with/for a dedicated guest"},
    {-67041, "host protocol violation - proxy hosting not engaged"},
    {-67040, "host protocol violation - invalid guest state change request"},
    {-67039, "host protocol violation - the given guest is not a guest of the given host"},
    {-67037, "operation not supported for this type of code"},
    {-67036, "signature too large to embed (size limitation of on-disk representation)"},
    {-67035, "host protocol violation - invalid guest hash"},
    {-67034, "the code on disk does not match what is running"},
    {-67033, "permission to use a database denied"},
    {-67032, "cannot access a database"},
    {-67031, "host returned invalid or inconsistent guest attributes"},
    {-67030, "invalid Info.plist (plist or signature have been modified)"},
    {-67029, "the code has no main executable file"},
    {-67028, "bundle format unrecognized, invalid, or unsuitable"},
    {-67027, "no matches for search or update operation"},
    {-67026, "file created by an AppSandbox, exec/open not allowed"},
    {-67025, "presented data is out of date"},
    {-67024, "a system database or file is corrupt"},
    {-67023, "invalid resource directory (directory or signature have been modified)"},
    {-67022, "nested code is unsigned"},
    {-67021, "nested code is modified or invalid"},
    {-67020, "monitor callback returned invalid value"},
    {-67019, "the codesign_allocate helper tool cannot be found or used"},
    {-67018, "operation was vetoed by a monitor callback"},
    {-67017, "invalid architecture for a library-validated process"},
    {-67016, "unsupported resource found (something not a directory, file or symlink)"},
    {-67015, "the main executable or Info.plist must be a regular file (no symlinks, etc.)"},
    {-67014, "unsealed contents present in the bundle root"},
    {-67013, "resource envelope is obsolete (custom omit rules)"},
    {-67012, "invalid or unsupported symbolic link in the bundle (.DS_Store)"},
    {-67011, "bundle format is ambiguous (could be app or framework)"},
    {-67010, "main executable failed strict validation"},
    {-67009, "embedded framework contains modified or invalid version"},
    {-67008, "unsealed contents present in the root directory of an embedded framework"},
    {-67007, "resource envelope is obsolete (version 1 signature)"},
    {-67006, "operation was terminated by explicit cancellation"},

    // Application launching.
    {-10829, "The application cannot run simultaneously in two different user sessions"},
    {-10828, "The Classic emulation environment was required but is not available"},
    {-10827, "The executable file is missing or has an unusable format"},
    {-10826, "The user does not have permission to launch the application"},
    {-10825, "The application cannot run on the current system version"},
    {-10824, "No registration information is available for the item"},
    {-10823, "The information cannot be set for the item"},
    {-10822, "There is a problem communicating with the server that maintains the launch database"},
    {-10821, "The application does not support the URL scheme"},
    {-10820, "The application does not claim the document type"},
    {-10819, "The item has not been registered"},
    {-10818, "A launch of the application is already in progress"},
    {-10817, "The data is structured improperly"},
    {-10816, "The registration data is out of date"},
    {-10815, "The type of the item is unknown"},
    {-10814, "No application matches the input criteria"},
    {-10813, "Data of the desired type is not available"},
    {-10812, "The launch services were not initialized"},
    {-10811, "The item needs to be an application, but is not"},
    {-10810, "Unexpected internal error"},
    {-10666, "The app uses garbage collection, which is no longer supported"},
    {-10665, "The translation environment required by the app is not available"},
    {-10664, "The app is incompatible with the current system version"},
    {-10663, "The attribute cannot be set"},
    {-10662, "No attribute of the given name was found"},
    {-10661, "The executable has an incorrect format"},
    {-10660, "The app cannot be run when inside a Trash folder"},

    // CoreVideo.
    {-6692, "The operation could not complete; try again."},
    {-6691, "The pool attributes are not valid."},
    {-6690, "The buffer pool could not allocate a buffer."},
    {-6689, "The allocation would exceed the pool's allocation threshold."},
    {-6684, "The pixel buffer is not compatible with Metal."},
    {-6683, "The pixel buffer is not compatible with OpenGL."},
    {-6682, "The pixel buffer attributes are not valid."},
    {-6681, "The buffer size is not valid."},
    {-6680, "The pixel format is not valid or not supported."},
    {-6673, "The display link's output callback has not been set."},
    {-6672, "The display link is not running."},
    {-6671, "The display link is already running."},
    {-6670, "A CVDisplayLink cannot be created for the given DisplayRef."},
    {-6663, "The requested operation or option is not supported."},
    {-6662, "A memory allocation failed."},
    {-6661, "At least one of the arguments passed in is not valid. Either out of range or the wrong type."},

    // Files.
    {-43, "File not found"},
    {-37, "Bad file name"},

    {0, "(no error)"},

    // CoreGraphics.
    {1000, "Failure."},
    {1001, "Illegal argument."},
    {1002, "Invalid connection."},
    {1003, "Invalid context."},
    {1004, "Cannot complete."},
    {1006, "Not implemented."},
    {1007, "Range check."},
    {1008, "Type check."},
    {1010, "Invalid operation."},
    {1011, "None available."},

    // CoreMediaIO.
    {fourCharCode("!buf"), "The buffer passed to the function call is not valid."},
    {fourCharCode("!dat"), "The stream's data format is not supported."},
    {fourCharCode("!dev"), "The device given to the function call is not valid."},
    {fourCharCode("!hog"), "The device cannot be used because another process holds it exclusively."},
    {fourCharCode("!obj"), "The object given to the function call is not valid."},
    {fourCharCode("!siz"), "An improperly sized buffer was provided when accessing the data of a property."},
    {fourCharCode("!str"), "The stream given to the function call is not valid."},
    {fourCharCode("!stt"), "The object is not in a state that allows the function call."},
    {fourCharCode("deny"), "The function call failed because because access been suspended by the system."},
    {fourCharCode("nope"), "The requested operation is not permitted at this time."},
    {fourCharCode("run "), "The function call requires that the hardware be stopped but it isn't."},
    {fourCharCode("stop"), "The function call requires that the hardware be running but it isn't."},
    {fourCharCode("unop"), "The operation is not supported by the object."},
    {fourCharCode("what"), "The function call failed for an unspecified reason."},
    {fourCharCode("who?"), "The object doesn't know about the property at the given address."},
};

// Fails compilation when rows are added or removed without updating the count, so a row lost in an
// edit cannot go unnoticed.
static_assert(sizeof statusMessages / sizeof statusMessages[0] == 137, "one row per known code");

// Printable ASCII runs from space (0x20) through tilde (0x7E); a code containing a space, such as
// a trailing one, still gets the quoted spelling.
bool isPrintable(unsigned char c) { return c >= 0x20 && c < 0x7f; }

} // namespace

// Every non-null result is freshly allocated, whether the code is known or not, so the caller
// always frees it. Both strdup and malloc may return null when memory runs out.
char *ZelOsStatus_getText(int32_t code) {
    // On a miss this scans all 137 rows. The message is duplicated so that the caller can free
    // known and unknown results alike.
    for (const StatusMessage &row : statusMessages)
        if (row.code == code)
            return strdup(row.message);

    // Unknown codes: their four-character spelling when they are one, else the number; either fits in 12 bytes.
    char *text = static_cast<char *>(malloc(12));
    // An allocation failure gives null rather than a message; callers printing the result must
    // check for it.
    if (!text)
        return nullptr;
    // Working on the unsigned bits makes the right shifts extract bytes without sign extension:
    // -50 becomes 0xFFFFFFCE.
    const auto bits = static_cast<uint32_t>(code);
    // Bytes are taken most significant first, mirroring fourCharCode, so a packed code that is not
    // in the table prints with its characters in their original order.
    const unsigned char c[4] = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                                static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    // All four bytes must be printable: 1005 is 0x000003ED, whose leading zero byte fails, so it
    // prints as "1005"; -50 fails on 0xFF and prints as "-50". The quoted form takes 7 bytes with
    // its terminator, and the widest decimal, -2147483648, takes 11 plus the terminator, exactly
    // the 12 allocated.
    if (isPrintable(c[0]) && isPrintable(c[1]) && isPrintable(c[2]) && isPrintable(c[3]))
        snprintf(text, 12, "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
    else
        snprintf(text, 12, "%d", code);
    // Ownership passes to the caller, who releases it with free.
    return text;
}
