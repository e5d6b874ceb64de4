/*
 * Turns a 16-bit display manufacturer id into a vendor name. It unpacks three 5-bit letters into a
 * code, binary-searches the sorted table for it, and returns a heap copy of the name. When the
 * code is not in the table, it returns the letters themselves.
 */
#include "library/ZelPnpId.h"

#include "type/ZelText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

const char *ZelPnpId__moduleDetails = "{ \"title\" : \"Plug and Play IDs\", \"dependencies\" : [ \"ZelText\" ] }";

namespace {

struct PnpEntry {
    const char *code;
    const char *name;
};

// Sorted by code; generated from the registry.
constexpr PnpEntry pnpEntries[] = {
#include "library/ZelPnpIdTable.inc"
};

} // namespace

extern "C" char *ZelPnpId_getString(uint16_t id) {
    // Adding 64 maps 1 to 'A': id 0x0421 gives "AAA". A zero field gives '@'.
    char code[4] = {static_cast<char>(((id >> 10) & 31) + 64), static_cast<char>(((id >> 5) & 31) + 64),
                    static_cast<char>((id & 31) + 64), 0};
    // lower_bound needs the table in strcmp order. It finds the first entry not below the code,
    // and the next line checks that entry for an exact match.
    auto found = std::lower_bound(std::begin(pnpEntries), std::end(pnpEntries), code,
                                  [](const PnpEntry &e, const char *c) { return strcmp(e.code, c) < 0; });
    if (found != std::end(pnpEntries) && strcmp(found->code, code) == 0)
        return strdup(found->name);
    return ZelText_format("%c%c%c", code[0], code[1], code[2]);
}
