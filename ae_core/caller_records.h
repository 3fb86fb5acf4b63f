// The caller's P-line and NVRAM records as the AE core reads them. A null pointer where a
// record or a table is required reads as the nearest case the core already handles, so that
// a caller's bug never makes the library read through a null pointer:
//   - a null P-line record reads as an all-zero record (0 entries, BVs 0);
//   - a P-line record whose table pointer is null reads as stating 0 entries;
//   - a null NVRAM record reads as zeros with open sensor-gain limits (0 .. 0xffffffff), the
//     record cameras 2 and 3 get.
// Records behind valid pointers are read as they are.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/ae_core.h"
#include "vyr3a/ae_records.h"

// What a null pointer reads as: the all-zero P-line record and table entry, and the NVRAM
// record with open limits.
extern const SYNC_AE_PLINE_INFO_STRUCT kNoPlineRecord;
extern const strEvSetting kNoPlineEntry;
extern const SYNC_AE_NVRAM_STRUCT kOpenLimitsNvram;

// Entries a synchronised table holds (the core's tables have room for 200).
constexpr u32 kUsablePlineEntries = 200;

// The P-line record itself (its BVs); the all-zero record for a null pointer.
inline const SYNC_AE_PLINE_INFO_STRUCT& pline_record(const SYNC_AE_PLINE_INFO_STRUCT* p) {
    return p != nullptr ? *p : kNoPlineRecord;
}

// Entries the record states, 0 when the record or its table is null.
inline u32 pline_stated_entries(const SYNC_AE_PLINE_INFO_STRUCT* p) {
    return p != nullptr && p->pEvSetting != nullptr ? p->u4IndexNum : 0u;
}

// The table as the core indexes it: at most its first 200 entries, and a single all-zero entry
// for a record stating none (its table is then never read).
inline u32 pline_usable_entries(const SYNC_AE_PLINE_INFO_STRUCT* p) {
    const u32 n = pline_stated_entries(p);
    return n > kUsablePlineEntries ? kUsablePlineEntries : n;
}
inline const strEvSetting* pline_usable_table(const SYNC_AE_PLINE_INFO_STRUCT* p) {
    return pline_stated_entries(p) == 0 ? &kNoPlineEntry : p->pEvSetting;
}

// An NVRAM record; the open-limits record for a null pointer.
inline const SYNC_AE_NVRAM_STRUCT& nvram_record(const SYNC_AE_NVRAM_STRUCT* p) {
    return p != nullptr ? *p : kOpenLimitsNvram;
}
// Camera dev's NVRAM record of this pass (m_pNVRAMS); cameras without one (2, 3, a number
// beyond the table, or a null pointer from the caller) read the open-limits record. Inline: the
// pass reads it a dozen times a frame.
inline const SYNC_AE_NVRAM_STRUCT& nvram_of(u32 dev) { return nvram_record(dev < 4u ? m_pNVRAMS[dev] : nullptr); }
