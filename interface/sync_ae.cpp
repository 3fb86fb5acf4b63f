// The exposure half's interface classes: the lazily created AppSyncAe singleton, the
// rearrangement of the caller's initialisation record into the core's order, and the
// per-frame and feature-control entry points that run the mapping and the AE core.
#include "vyr3a/sync_ae.h"

#include <cstring>

#include "ae_core/caller_records.h"
#include "ae_core/debug_info.h"
#include "ae_core/exposure.h"
#include "ae_core/pass.h"
#include "ae_core/state.h"
#include "interface/ae_init_record.h"
#include "mapping/ae_window.h"
#include "platform/platform.h"

// Serves the AE calls through one shared object that has no fields of its own: the debug switch
// and the core-ordered record are globals, so both outlive destroyInstance. SyncAeInit fills the
// record and passes its address to the core. SyncAeMain then builds each frame's mapping and
// camera arrays on its own stack, lets the core work on them and copies two results to the caller.
// The switch is read only in SyncAeInit, so a changed property takes effect at the next
// initialisation.
u32 bDbgAppSyncAe;
// Static storage keeps the address given to VyrAECoreInit valid after SyncAeInit returns.
VYR_AE_INIT_STRUCT gSyncAeInitRecord;

namespace {

constexpr const char* kTag = "AppSyncAe";

// Null means that no instance exists; getInstance fills it and destroyInstance clears it.
AppSyncAe* gAeInstance = nullptr;

// Called on the caller's record after the copy back, so the lines show what the caller receives.
// Unsigned fields are cast for %d, so a value above 2147483647 prints as negative.
void log_output(const char* name, const SYNC_AE_OUTPUT_INFO_STRUCT& out) {
    const SYNC_AE_CAM_RESULT_STRUCT& r = out.rResult;
    VYR_LOG(kTag, "SyncAeMain %s Bv=%d\n", name, r.i4Bv);
    VYR_LOG(kTag, "SyncAeMain %s u4AfeGain=%d\n", name, static_cast<int>(r.rEvSetting.u4AfeGain));
    VYR_LOG(kTag, "SyncAeMain %s u4Eposuretime=%d\n", name, static_cast<int>(r.rEvSetting.u4Eposuretime));
    VYR_LOG(kTag, "SyncAeMain %s u4IspGain=%d\n", name, static_cast<int>(r.rEvSetting.u4IspGain));
    VYR_LOG(kTag, "SyncAeMain %s i2FlareOffset=%d\n", name, static_cast<int>(r.i2FlareOffset));
    VYR_LOG(kTag, "SyncAeMain %s i2FlareGain=%d\n", name, static_cast<int>(r.i2FlareGain));
}

}  // namespace

// ---- XelSyncAe: the abstract base ----

XelSyncAe* XelSyncAe::createInstance() { return AppSyncAe::getInstance(); }

// Defined out of line as the first virtual that is neither pure nor inline, which under the
// Itanium C++ ABI places the class's vtable in this object file.
XelSyncAe::~XelSyncAe() {}

// The base operations answer with an error code (bit 31 set), so an implementation that leaves one
// out does not appear to succeed.
u32 XelSyncAe::SyncAeInit(void* /*pInit*/) { return E_SYNC_NOT_IMPLEMENTED; }

u32 XelSyncAe::SyncAeMain(SYNC_AE_INPUT_STRUCT* /*pIn*/, SYNC_AE_OUTPUT_STRUCT* /*pOut*/) {
    return E_SYNC_NOT_IMPLEMENTED;
}

u32 XelSyncAe::SyncAeFeatureCtrl(u32 /*cmd*/, void* /*pIn*/, void* /*pOut*/) { return E_SYNC_NOT_IMPLEMENTED; }

// ---- AppSyncAe: the singleton implementation ----

AppSyncAe* AppSyncAe::getInstance() {
    if (gAeInstance == nullptr) gAeInstance = new AppSyncAe();
    return gAeInstance;
}

void AppSyncAe::destroyInstance() {
    // Acts on the stored singleton, whichever pointer it is called through.
    AppSyncAe* inst = gAeInstance;
    // Cleared before the delete so that the next getInstance builds a new object. If nothing is
    // stored, the delete receives null and does nothing.
    gAeInstance = nullptr;
    delete inst;
}

AppSyncAe::~AppSyncAe() {}

u32 AppSyncAe::SyncAeInit(void* pInit) {
    // The switch still holds the value read by the previous initialisation.
    if (bDbgAppSyncAe) VYR_LOG(kTag, "[%s] Enter SyncAeInit\n", "SyncAeInit");
    // Read ahead of the null check, so even a rejected call refreshes the switch for later frames.
    bDbgAppSyncAe = static_cast<u32>(vyr3a::platform::property_int("debug.sync2a.enable", "0"));
    if (pInit == nullptr) {
        if (bDbgAppSyncAe) VYR_LOG(kTag, "[%s] NULL Init parameter!", "SyncAeInit");
        // Returning here leaves the record of an earlier initialisation untouched and does not
        // call the core.
        return E_SYNC_NULL_INIT;
    }
    const SYNC_AE_INIT_INFO_STRUCT* in = static_cast<const SYNC_AE_INIT_INFO_STRUCT*>(pInit);
    gSyncAeInitRecord.u4Reserved = in->u4Reserved;
    gSyncAeInitRecord.u4CamNum = in->u4CamNum;
    // bEnRegression .. i4NoiseRatio share one layout in both orders.
    constexpr size_t kBlock = offsetof(SYNC_AE_INIT_INFO_STRUCT, reserved_at_372) -
                              offsetof(SYNC_AE_INIT_INFO_STRUCT, bEnRegression);
    // One copy covers the block up to, but not including, reserved_at_372. The length comes from
    // the caller's layout alone, so a field added or resized inside the block must change
    // identically in both structures.
    std::memcpy(&gSyncAeInitRecord.bEnRegression, &in->bEnRegression, kBlock);
    gSyncAeInitRecord.rMainCam = in->rMainCam;
    gSyncAeInitRecord.rSubCam = in->rSubCam;

    if (bDbgAppSyncAe) {
        // Printed from the rearranged record rather than from the input, so these 60 lines also
        // show whether the block copy landed correctly.
        for (int t = 0; t < 2; ++t) {
            for (int k = 0; k < 30; ++k) {
                VYR_LOG(kTag, "[%s] NoiseRatio[%d][%d]=%d", "SyncAeInit", t, k, gSyncAeInitRecord.i4NoiseRatio[t][k]);
            }
        }
        VYR_LOG(kTag, "[%s] Enter SyncAeInitCore", "SyncAeInit");
    }
    VyrAECoreInit(&gSyncAeInitRecord);
    if (bDbgAppSyncAe) VYR_LOG(kTag, "[%s] Leave SyncAeInitCore", "SyncAeInit");
    return S_SYNC_OK;
}

u32 AppSyncAe::SyncAeMain(SYNC_AE_INPUT_STRUCT* pIn, SYNC_AE_OUTPUT_STRUCT* pOut) {
    // A null record is not a frame: nothing to read or to fill.
    if (pIn == nullptr || pOut == nullptr) return S_SYNC_OK;
    const SYNC_AE_CAM_SCENARIO_ENUM scenario = pIn->Scenario;
    const SYNC_AE_MODE_SELECTION mode = pIn->SyncAEMode;

    SYNC_AE_AAO_MAPPING_INFO_STRUCT mapping;
    // The mapping writes only two 32-byte corner groups, at bytes 0 and 160 of the 320-byte
    // record. Without this clearing the core would receive stack leftovers in the rest.
    std::memset(&mapping, 0, sizeof mapping);
    // A failed mapping does not stop the frame. A zero divisor clears the record and a rejected
    // window yields zero corners, so in both cases the core runs with zeros there.
    calAAO_AE_Mapping_Info(&pIn->rLocationTrans, &mapping);

    if (bDbgAppSyncAe) {
        const SYNC_AE_INPUT_INFO_STRUCT& m = pIn->main_ch;
        const SYNC_AE_INPUT_INFO_STRUCT& s = pIn->sub_ch;
        VYR_LOG(kTag, "[Input Check]Scenario= %d ", static_cast<int>(scenario));
        VYR_LOG(kTag, "[Input Check]SyncAEMode= %d ", static_cast<int>(mode));
        VYR_LOG(kTag, "[Input Check] main: Exposure=%d", static_cast<int>(m.Input.rEvSetting.u4Eposuretime));
        VYR_LOG(kTag, "[Input Check] main: AfeGain=%d", static_cast<int>(m.Input.rEvSetting.u4AfeGain));
        VYR_LOG(kTag, "[Input Check] main: IspGain=%d", static_cast<int>(m.Input.rEvSetting.u4IspGain));
        // In these messages main2 stands for sub_ch.
        VYR_LOG(kTag, "[Input Check] main2: Eposuretime=%d", static_cast<int>(s.Input.rEvSetting.u4Eposuretime));
        VYR_LOG(kTag, "[Input Check] main2: AfeGain=%d", static_cast<int>(s.Input.rEvSetting.u4AfeGain));
        VYR_LOG(kTag, "[Input Check] main2: IspGain=%d", static_cast<int>(s.Input.rEvSetting.u4IspGain));
        // A null NVRAM record reads as the core reads it: offset 0.
        VYR_LOG(kTag, "[Input Check] main : BVoffset=%d, main2 : BVoffset=%d", nvram_record(m.pAeNvram).i4BVOffset,
                nvram_record(s.pAeNvram).i4BVOffset);
        VYR_LOG(kTag, "[Input Check]main_ch.Input.u4CWValue=%d ", static_cast<int>(m.Input.u4CWValue));
        VYR_LOG(kTag, "[Input Check]sub_ch.Input.u4CWValue=%d ", static_cast<int>(s.Input.u4CWValue));
        VYR_LOG(kTag, "[Input Check]main_ch.u4SyncGain=%d", static_cast<int>(m.u4SyncGain));
        VYR_LOG(kTag, "[Input Check]sub_ch.u4SyncGain=%d", static_cast<int>(s.u4SyncGain));
        VYR_LOG(kTag, "[Input Check]main_ch.Input.i4DeltaBV=%d ", m.Input.i4DeltaBV);
        VYR_LOG(kTag, "[Input Check]sub_ch.Input.i4DeltaBV=%d ", s.Input.i4DeltaBV);
        VYR_LOG(kTag, "[%s] Enter SyncAeCoreMain", "SyncAeMain");
    }

    SYNC_AE_INPUT_INFO_STRUCT inputs[2];
    // The core takes both cameras as one array, main at index 0 and sub at index 1. The copies are
    // shallow: pAeNvram still points to the caller's memory, which must stay valid during the
    // call.
    std::memcpy(&inputs[0], &pIn->main_ch, sizeof inputs[0]);
    std::memcpy(&inputs[1], &pIn->sub_ch, sizeof inputs[1]);
    // Cleared so that an output the pass does not fill (fewer than two cameras) reads zero.
    SYNC_AE_OUTPUT_INFO_STRUCT outputs[2];
    std::memset(outputs, 0, sizeof outputs);
    VyrAECoreMain(scenario, mode, &mapping, inputs, outputs);
    if (bDbgAppSyncAe) VYR_LOG(kTag, "[%s] Leave SyncAeCoreMain", "SyncAeMain");

    // The caller's record is written only once the core has finished, and just these two members
    // of it are touched.
    std::memcpy(&pOut->main_ch, &outputs[0], sizeof pOut->main_ch);
    std::memcpy(&pOut->sub_ch, &outputs[1], sizeof pOut->sub_ch);

    if (bDbgAppSyncAe) {
        log_output("main_ch", pOut->main_ch);
        log_output("sub_ch", pOut->sub_ch);
    }
    return S_SYNC_OK;
}

// The result is S_SYNC_OK for unknown commands and null pointers too, so it does not tell the
// caller whether anything was done. The pointers are cast unchecked, so each must refer to the
// structure its command expects.
u32 AppSyncAe::SyncAeFeatureCtrl(u32 cmd, void* pIn, void* pOut) {
    switch (cmd) {
        case SYNC_AE_FEATURE_GET_MAPPING_INDEX:
            if (pIn != nullptr && pOut != nullptr) {
                VyrAeCoreGetMappingIndex(static_cast<SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT*>(pIn),
                                         static_cast<SYNC_AE_DIRECT_MAP_RESULT_STRUCT*>(pOut));
            }
            break;
        case SYNC_AE_FEATURE_GET_DEBUG_INFO:
            // The debug record is passed in pIn for this command; pOut is ignored and may be null.
            if (pIn != nullptr) VyrAeCoreGetDebugInfo(static_cast<dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T*>(pIn));
            break;
        default: break;
    }
    return S_SYNC_OK;
}
