// Public surface of the exposure half: the abstract XelSyncAe and its singleton
// implementation AppSyncAe, which rearranges the initialisation record for the AE core, runs
// the statistics-window mapping and the AE pass each frame and copies the results back.
#pragma once

#include "vyr3a/ae_records.h"
#include "vyr3a/types.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

// Feature-control commands of the AE family.
#define SYNC_AE_FEATURE_GET_DEBUG_INFO 1u
#define SYNC_AE_FEATURE_GET_MAPPING_INDEX 2u

// AE interface debug switch: "debug.sync2a.enable" as read by the last SyncAeInit.
extern "C" VYR3A_EXPORT uint32_t bDbgAppSyncAe;

class VYR3A_EXPORT XelSyncAe {
public:
    static XelSyncAe* createInstance();

    // Table of operations, in this order: destroyInstance, destructor (complete and deleting),
    // SyncAeInit, SyncAeMain, SyncAeFeatureCtrl.
    virtual void destroyInstance() = 0;
    virtual ~XelSyncAe();
    virtual uint32_t SyncAeInit(void* pInit);
    virtual uint32_t SyncAeMain(SYNC_AE_INPUT_STRUCT* pIn, SYNC_AE_OUTPUT_STRUCT* pOut);
    virtual uint32_t SyncAeFeatureCtrl(uint32_t cmd, void* pIn, void* pOut);

protected:
    XelSyncAe() = default;
    XelSyncAe(const XelSyncAe&) = delete;
    XelSyncAe& operator=(const XelSyncAe&) = delete;
};

class VYR3A_EXPORT AppSyncAe : public XelSyncAe {
public:
    static AppSyncAe* getInstance();

    void destroyInstance() override;
    ~AppSyncAe() override;
    uint32_t SyncAeInit(void* pInit) override;
    uint32_t SyncAeMain(SYNC_AE_INPUT_STRUCT* pIn, SYNC_AE_OUTPUT_STRUCT* pOut) override;
    uint32_t SyncAeFeatureCtrl(uint32_t cmd, void* pIn, void* pOut) override;

private:
    AppSyncAe() = default;
};

#endif  // VYR3A_UNSUPPORTED_TARGET
