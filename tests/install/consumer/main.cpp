// A user of the installed library: includes only the public headers and drives both halves.
#include <cstdio>
#include <cstring>

#include <vyr3a/vyr3a.h>

// Each step returns its own exit code, 1 to 6, so the status alone tells which call gave the wrong
// answer.
int main() {
    XelSyncAe* ae = XelSyncAe::createInstance();
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    if (ae == nullptr || awb == nullptr) return 1;
    if (ae->SyncAeInit(nullptr) != E_SYNC_NULL_INIT) return 2;
    if (awb->SyncAwbInit(nullptr) != E_SYNC_NULL_INIT) return 3;
    static SYNC_AWB_INIT_INFO_STRUCT init;
    std::memset(&init, 0, sizeof init);
    init.SyncScenario = 2;
    // This call and the next differ in one field, so the refusal can come from nothing but
    // scenario 2.
    if (awb->SyncAwbInit(&init) != E_SYNC_BAD_SCENARIO) return 4;
    init.SyncScenario = 0;
    if (awb->SyncAwbInit(&init) != S_SYNC_OK) return 5;
    dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T dbg;
    if (awb->SyncAwbFeatureCtrl(0, &dbg, nullptr) != S_SYNC_OK) return 6;
    ae->destroyInstance();
    awb->destroyInstance();
    std::printf("ok\n");
    return 0;
}
