// Display vendor names: the Plug and Play vendor id registry, from the EDID manufacturer id to the company name.
// Threads: any. The table is generated at build time from the system's PNP id list.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelPnpId__moduleDetails;

/// The company name of the id's three-letter code (bit 15 ignored; bits 14-10, 9-5, 4-0 are letters, 1 = 'A'), or
/// the three letters when the registry lacks the code. Newly allocated; the caller frees it.
char *ZelPnpId_getString(uint16_t id);

#ifdef __cplusplus
}
#endif
