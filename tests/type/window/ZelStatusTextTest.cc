// Status, renderer and pixel-format attribute texts, and the pixel-format difference log.
#include "library/ZelCglPixelFormat.h"
#include "tests/support/ZelTestLog.h"
#include "type/ZelOsStatus.h"

#include "ZelWindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Packs four characters into a 32-bit code, first character in the high byte: fourChars("ab\001c")
// is 0x61620163, which is 1633812835.
constexpr int32_t fourChars(const char *c) {
    return static_cast<int32_t>((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                                (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])));
}

// Codes outside the table are written as signed decimal, or as four quoted characters when all
// four bytes are printable; "ab\001c" has byte 1 in it, so it comes out as plain decimal.
TEST(ZelOsStatus, KnownAndUnknownCodes) {
    const std::pair<int32_t, const char *> rows[] = {
        {0, "(no error)"},
        {-37, "Bad file name"},
        {-43, "File not found"},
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
        {-67072, "unimplemented code signing feature"},
        {-67006, "operation was terminated by explicit cancellation"},
        {-10810, "Unexpected internal error"},
        {-10660, "The app cannot be run when inside a Trash folder"},
        {-6670, "A CVDisplayLink cannot be created for the given DisplayRef."},
        {-6661, "At least one of the arguments passed in is not valid. Either out of range or the wrong type."},
        {fourChars("deny"), "The function call failed because because access been suspended by the system."},
        {fourChars("who?"), "The object doesn't know about the property at the given address."},
        // Outside the table.
        {-50, "-50"},
        {1005, "1005"},
        {-67038, "-67038"},
        {fourChars("fmt!"), "'fmt!'"},
        {fourChars("ab\001c"), "1633812835"},
        {INT32_MIN, "-2147483648"},
    };
    for (auto [code, text] : rows)
        EXPECT_EQ(takeText(ZelOsStatus_getText(code)), std::string(text)) << code;
}

// Every code in each inclusive range, and each listed four-character code, must have a message of
// its own instead of the plain number or quoted-characters fallback.
TEST(ZelOsStatus, EveryTabledRangeHasAMessage) {
    const std::pair<int32_t, int32_t> ranges[] = {{-67072, -67039}, {-67037, -67006}, {-10829, -10810},
                                                  {-10666, -10660}, {-6692, -6689},   {-6684, -6680},
                                                  {-6673, -6670},   {-6663, -6661}};
    int count = 0;
    for (auto [first, last] : ranges)
        for (int32_t code = first; code <= last; ++code, ++count) {
            std::string text = takeText(ZelOsStatus_getText(code));
            EXPECT_NE(text, std::to_string(code)) << code;
            EXPECT_FALSE(text.empty());
        }
    for (const char *name : {"!buf", "!dat", "!dev", "!hog", "!obj", "!siz", "!str", "!stt", "deny", "nope", "run ",
                             "stop", "unop", "what", "who?"}) {
        EXPECT_NE(takeText(ZelOsStatus_getText(fourChars(name))), std::string("'") + name + "'") << name;
        ++count;
    }
    // The ranges give 109 codes and the names 15 more. Adding the two file codes, the no-error
    // code and the ten 1000-series codes must total 137.
    EXPECT_EQ(count + 2 + 1 + 10, 137);
}

// Masking explains the unknown row: 0x12345 loses its low byte (0x12300) and bit 0x10000 (0x2300),
// and 0x2300 has no name.
TEST(ZelCglPixelFormat, RendererNames) {
    const std::pair<int32_t, const char *> rows[] = {
        {0x24400, "Intel HD 4000"},
        {0x244FF, "Intel HD 4000"},   // the low byte is masked
        {0x2C400, "Intel HD 4000"},   // so is bit 0x8000
        {0x34400, "Intel HD 4000"},   // and bit 0x10000
        {0x1024400, "Intel HD 4000"}, // and everything above bit 23
        {0x20400, "Apple Software Renderer (GenericFloat)"},
        {0x40000, "Mesa 3DFX"},
        {0x22700, "NVIDIA GeForce 6xx or Quadro 4000/K5000"},
        {0x12345, "unknown (0x2300)"},
        {0, "unknown (0x0)"},
    };
    for (auto [id, name] : rows)
        EXPECT_EQ(takeText(ZelCglRenderer_getText(id)), name) << std::hex << id;
}

// Unknown attributes are named by their decimal value, including negative ones.
TEST(ZelCglPixelFormat, AttributeNames) {
    const std::pair<int32_t, const char *> rows[] = {
        {1, "kCGLPFAAllRenderers"},
        {5, "kCGLPFADoubleBuffer"},
        {56, "kCGLPFASamples"},
        {99, "kCGLPFAOpenGLProfile"},
        {101, "kCGLPFASupportsAutomaticGraphicsSwitching"},
        {128, "kCGLPFAVirtualScreenCount"},
        {2, "unknown (2)"},
        {-1, "unknown (-1)"},
    };
    for (auto [attribute, name] : rows)
        EXPECT_EQ(takeText(ZelCglPixelFormat_getAttributeText(attribute)), name) << attribute;
}

TEST(ZelCglPixelFormat, IdenticalFormatsDifferInNothing) {
    // The log object captures the lines written while it exists, so the diff's output can be
    // checked line by line.
    ZelTestLog log;
    // Two null formats count as identical: the diff writes only a header and "(none)".
    ZelCglPixelFormat_logDiff(nullptr, nullptr);
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CGLPixelFormat differences:");
    EXPECT_EQ(lines[1], "\t(none)");
}

TEST(ZelCglPixelFormat, Metadata) {
    // The pixel-format metadata is compared as an exact string, spacing included, while the status
    // metadata is parsed.
    EXPECT_STREQ(ZelCglPixelFormat__moduleDetails, "{ \"title\" : \"ZelCglPixelFormat\" }");
    json_object *json = parseMetadata(ZelOsStatus__moduleDetails);
    ASSERT_NE(json, nullptr);
    json_object *member;
    ASSERT_TRUE(json_object_object_get_ex(json, "title", &member));
    EXPECT_STREQ(json_object_get_string(member), "ZelOsStatus");
    json_object_put(json);
}

} // namespace
