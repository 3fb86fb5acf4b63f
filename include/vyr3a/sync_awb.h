// Public surface of the white-balance half: the abstract XelSyncAwb and its singleton
// implementation AppSyncAwb, which checks the initialisation record, latches the mapping
// values, maps the statistics windows each frame and hands the work to the AWB core.
#pragma once

#include "vyr3a/awb_records.h"
#include "vyr3a/types.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

// Feature-control command of the AWB family.
#define SYNC_AWB_FEATURE_GET_DEBUG_INFO 0u

// AWB interface debug switch: "debug.sync2a.enable" as read by the last SyncAwbInit (the AWB
// window mapping reads it too).
extern "C" VYR3A_EXPORT uint32_t bDbgAppSyncAwb;

class VYR3A_EXPORT XelSyncAwb {
public:
    static XelSyncAwb* createInstance();

    // Table of operations, in this order: destroyInstance, destructor (complete and deleting),
    // SyncAwbInit, SyncAwbMain, SyncAwbFeatureCtrl.
    virtual void destroyInstance();
    virtual ~XelSyncAwb();
    virtual uint32_t SyncAwbInit(void* pInit);
    virtual uint32_t SyncAwbMain(SYNC_AWB_INPUT_INFO_STRUCT* pInput, SYNC_AWB_OUTPUT_INFO_STRUCT* pOutput);
    virtual uint32_t SyncAwbFeatureCtrl(uint32_t cmd, void* pIn, void* pOut);

protected:
    XelSyncAwb() = default;
    XelSyncAwb(const XelSyncAwb&) = delete;
    XelSyncAwb& operator=(const XelSyncAwb&) = delete;
};

class VYR3A_EXPORT AppSyncAwb : public XelSyncAwb {
public:
    static AppSyncAwb* getInstance();

    void destroyInstance() override;
    ~AppSyncAwb() override;
    uint32_t SyncAwbInit(void* pInit) override;
    uint32_t SyncAwbMain(SYNC_AWB_INPUT_INFO_STRUCT* pInput, SYNC_AWB_OUTPUT_INFO_STRUCT* pOutput) override;
    uint32_t SyncAwbFeatureCtrl(uint32_t cmd, void* pIn, void* pOut) override;

private:
    AppSyncAwb();
};

#endif  // VYR3A_UNSUPPORTED_TARGET
