/*
 * Checks UTF-8 by running a table-driven automaton one byte at a time: each byte is mapped to a
 * class, and the class with the current state picks the next state. State 0 means a whole
 * character has just ended, state 1 means rejection, and any other state is inside a character.
 * One entry point stops after the first character; the other runs to the last byte.
 */
#include "platform/heap/ZelUtf8.h"

#include <cstdint>

namespace {

/// The published 400-byte UTF-8 decoding automaton: 256 byte classes, then 9 states of 16 transitions (state 0
/// accepts, state 1 rejects).
constexpr uint8_t utf8Automaton[400] = {
    // 0x00-0x7F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    // 0x80-0xBF
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, //
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, //
    // 0xC0-0xFF
    8, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,   //
    10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 11, 6, 6, 6, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, //
    // transitions
    0, 1, 2, 3, 5, 8, 7, 1, 1, 1, 4, 6, 1, 1, 1, 1, //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, //
    1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, //
    1, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, //
    1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, //
    1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, //
    1, 1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1, //
    1, 3, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1, //
    1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, //
};
constexpr uint32_t utf8Accept = 0;
constexpr uint32_t utf8Reject = 1;

// Classes fill the first 256 entries; transition rows start at 256, 16 per state, so the next
// state is entry 256 + state * 16 + class.
uint32_t step(uint32_t state, unsigned char byte) { return utf8Automaton[256 + state * 16 + utf8Automaton[byte]]; }

} // namespace

extern "C" size_t ZelUtf8_sequenceLength(const unsigned char *bytes, size_t length) {
    uint32_t state = utf8Accept;
    // Every character takes at most 4 bytes: the automaton is back in its accepting state by then, or has rejected.
    for (size_t i = 0; i < length && i < 4; ++i) {
        state = step(state, bytes[i]);
        if (state == utf8Accept)
            return i + 1;
        if (state == utf8Reject)
            return 0;
    }
    // Reached for a length of 0, or when the bytes end inside a character, such as a two-byte lead
    // byte with a length of 1.
    return 0;
}

extern "C" bool ZelUtf8_isValid(const char *bytes, size_t length) {
    // Unsigned so that bytes from 0x80 up index classes 128 to 255.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes);
    uint32_t state = utf8Accept;
    for (size_t i = 0; i < length; ++i) {
        state = step(state, data[i]);
        if (state == utf8Reject)
            return false;
    }
    // A character cut off at the end leaves a middle state and fails; with a length of 0 no byte
    // is read and the result is true.
    return state == utf8Accept;
}
