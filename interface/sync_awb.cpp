// The white-balance half behind its public interface: a lazily created singleton that validates
// the initialisation record, latches the two mapping values, maps the statistics windows each
// frame and runs the AWB core, recording its lifecycle in gSyncAwbState.
#include "vyr3a/sync_awb.h"

#include <cstring>

#include "awb_core/debug_info.h"
#include "awb_core/pass.h"
#include "awb_core/state.h"
#include "mapping/awb_window.h"
#include "platform/platform.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"

namespace {

const char* const kTag = "AppSyncAwb";

// Null while no instance exists; set by getInstance and reset by destroyInstance.
AppSyncAwb* g_instance = nullptr;

}  // namespace

// ---- XelSyncAwb: the abstract base; its operations have no implementation behind them ----

XelSyncAwb* XelSyncAwb::createInstance() { return AppSyncAwb::getInstance(); }

// Does nothing in the base, which makes the call valid on a class that does not override it.
// AppSyncAwb supplies the version that releases the singleton.
void XelSyncAwb::destroyInstance() {}

XelSyncAwb::~XelSyncAwb() {}

u32 XelSyncAwb::SyncAwbInit(void*) { return E_SYNC_NOT_IMPLEMENTED; }

u32 XelSyncAwb::SyncAwbMain(SYNC_AWB_INPUT_INFO_STRUCT*, SYNC_AWB_OUTPUT_INFO_STRUCT*) {
    return E_SYNC_NOT_IMPLEMENTED;
}

u32 XelSyncAwb::SyncAwbFeatureCtrl(u32, void*, void*) { return E_SYNC_NOT_IMPLEMENTED; }

// ---- AppSyncAwb ----

AppSyncAwb::AppSyncAwb() { gSyncAwbState = 0; }

// Last of the lifecycle values kept in gSyncAwbState: 0 constructed, 1 initialised, 2 core pass
// running, 3 pass finished, 4 destroyed. A new instance sets it back to 0.
AppSyncAwb::~AppSyncAwb() { gSyncAwbState = 4; }

AppSyncAwb* AppSyncAwb::getInstance() {
    if (g_instance == nullptr) g_instance = new AppSyncAwb();
    return g_instance;
}

void AppSyncAwb::destroyInstance() {
    // Acts on the stored singleton, whichever pointer it is called through.
    AppSyncAwb* instance = g_instance;
    // The destructor runs here and sets the state to 4 before the stored pointer is cleared.
    if (instance != nullptr) delete instance;
    g_instance = nullptr;
}

u32 AppSyncAwb::SyncAwbInit(void* pInit) {
    // Read ahead of the checks, so a rejected initialisation still updates the switch.
    bDbgAppSyncAwb = static_cast<u32>(vyr3a::platform::property_int("debug.sync2a.enable", "0"));
    if (pInit == nullptr) {
        if (bDbgAppSyncAwb) VYR_LOG(kTag, "[SyncAwbInit] NULL init parameter\n");
        return E_SYNC_NULL_INIT;
    }
    const SYNC_AWB_INIT_INFO_STRUCT* init = static_cast<const SYNC_AWB_INIT_INFO_STRUCT*>(pInit);
    // Valid scenarios are 0 and 1. Returning here leaves the latched mapping values, the state and
    // the core as they were.
    if (init->SyncScenario >= 2u) {
        if (bDbgAppSyncAwb) VYR_LOG(kTag, "[SyncAwbInit] Error init parameter : SyncScenario\n");
        return E_SYNC_BAD_SCENARIO;
    }
    // This check and the next one just report. 128 passes silently and 129 is logged, but
    // initialisation continues with the value unchanged, and with the switch off nothing is
    // printed.
    if (bDbgAppSyncAwb && init->rPPTuning.u4YLowTh > 128u) {
        VYR_LOG(kTag, "[SyncAwbInit] Error tuning paramete : PP_method_Y_threhold = %d\n", init->rPPTuning.u4YLowTh);
    }
    if (init->rPPTuning.u4ValidBlkNumRatio > 100u && bDbgAppSyncAwb) {
        VYR_LOG(kTag, "[SyncAwbInit] Error tuning paramete =%d \n", init->rPPTuning.u4ValidBlkNumRatio);
    }
    // Kept for later because SyncAwbMain does not receive the initialisation record; it copies
    // both values into each frame's location record.
    gIsFixMapRatio = init->isFixMapRatio;
    gCamFovRatio = init->CamFovRatio;
    // Printed whatever the debug switch says.
    VYR_LOG(kTag, "AppSyncAwb SyncMode = %d", init->SyncMode);
    gSyncAwbState = 1;
    VyrAwbCoreInit(init);
    return S_SYNC_OK;
}

u32 AppSyncAwb::SyncAwbMain(SYNC_AWB_INPUT_INFO_STRUCT* pInput, SYNC_AWB_OUTPUT_INFO_STRUCT* pOutput) {
    // A pass needs both records; without them there is nothing to read or fill.
    if (pInput == nullptr || pOutput == nullptr) return S_SYNC_OK;
    if (bDbgAppSyncAwb) {
        const AWB_GAIN_T& m = pInput->rMainCam.rAwbGain;
        const AWB_GAIN_T& s = pInput->rMain2Cam.rAwbGain;
        VYR_LOG(kTag, "[SyncAwbMain] Enter VyrAwbCoreMain \n");
        VYR_LOG(kTag, "Before SyncAwbMain Main Rgain = %d\n", m.i4R);
        VYR_LOG(kTag, "Before SyncAwbMain Main Ggain = %d\n", m.i4G);
        VYR_LOG(kTag, "Before SyncAwbMain Main Bgain = %d\n", m.i4B);
        VYR_LOG(kTag, "Before SyncAwbMain Main2 Rgain = %d\n", s.i4R);
        VYR_LOG(kTag, "Before SyncAwbMain Main2 Ggain = %d\n", s.i4G);
        VYR_LOG(kTag, "Before SyncAwbMain Main2 Bgain = %d\n", s.i4B);
    }
    SYNC_AWB_AAO_MAPPING_INFO_STRUCT mapping;
    // Cleared so that fields the mapping leaves alone read as zero in the core.
    std::memset(&mapping, 0, sizeof(mapping));
    // Both latched values have to be in place before calAAO_AWB_Mapping_Info is given this record.
    // They are written into the caller's own input, which is therefore modified by each pass.
    pInput->rLocationTrans.isFixMapRatio = gIsFixMapRatio;
    pInput->rLocationTrans.CamFovRatio = gCamFovRatio;
    calAAO_AWB_Mapping_Info(&pInput->rLocationTrans, &mapping);
    // State 2 covers the core call alone; the mapping above still runs under the previous state.
    gSyncAwbState = 2;
    // The core works directly on the caller's records. Unlike the exposure half, nothing is copied
    // or cleared first, so an output member the core does not write keeps the caller's value.
    VyrAwbCoreMain(&mapping, pInput, pOutput);
    gSyncAwbState = 3;
    if (bDbgAppSyncAwb) {
        const AWB_GAIN_T& m = pOutput->rMainAwbGain;
        const AWB_GAIN_T& s = pOutput->rSubAwbGain;
        VYR_LOG(kTag, "After SyncAwbMain Main Rgain = %d\n", m.i4R);
        VYR_LOG(kTag, "After SyncAwbMain Main Ggain = %d\n", m.i4G);
        VYR_LOG(kTag, "After SyncAwbMain Main Bgain = %d\n", m.i4B);
        VYR_LOG(kTag, "After SyncAwbMain Sub Rgain = %d\n", s.i4R);
        VYR_LOG(kTag, "After SyncAwbMain Sub Ggain = %d\n", s.i4G);
        VYR_LOG(kTag, "After SyncAwbMain Sub Bgain = %d\n", s.i4B);
    }
    return S_SYNC_OK;
}

u32 AppSyncAwb::SyncAwbFeatureCtrl(u32 cmd, void* pIn, void*) {
    // The debug record comes in through pIn, and the third parameter is unused. Other commands and
    // a null pIn are ignored and also return S_SYNC_OK.
    if (cmd == SYNC_AWB_FEATURE_GET_DEBUG_INFO && pIn != nullptr) {
        VyrAwbCoreGetDebugInfo(static_cast<dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T*>(pIn));
    }
    return S_SYNC_OK;
}
