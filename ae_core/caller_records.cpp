// The caller's P-line and NVRAM records as the AE core reads them, null pointers included
// (see caller_records.h).
#include "ae_core/caller_records.h"

#include "ae_core/exposure.h"
#include "ae_core/state.h"

static_assert(kUsablePlineEntries == static_cast<u32>(kSyncPlineEntries), "one table capacity");

const SYNC_AE_PLINE_INFO_STRUCT kNoPlineRecord = {};
const strEvSetting kNoPlineEntry = {};

namespace {

SYNC_AE_NVRAM_STRUCT open_limits() {
    SYNC_AE_NVRAM_STRUCT nv{};
    nv.u4MaxAfeGain = 0xffffffffu;
    return nv;
}

}  // namespace

const SYNC_AE_NVRAM_STRUCT kOpenLimitsNvram = open_limits();
