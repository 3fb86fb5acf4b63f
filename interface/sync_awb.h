// Public surface of the white-balance half: the abstract XelSyncAwb and its singleton
// implementation AppSyncAwb, which checks the initialisation record, latches the mapping
// values, maps the statistics windows each frame and hands the work to the AWB core.
#pragma once

#include "records/awb_records.h"
#include "records/types.h"

// Feature-control command of the AWB family.
#define SYNC_AWB_FEATURE_GET_DEBUG_INFO 0u

class VYR3A_EXPORT XelSyncAwb {
public:
    static XelSyncAwb* createInstance();

    // Table of operations, in this order: destroyInstance, destructor (complete and deleting),
    // SyncAwbInit, SyncAwbMain, SyncAwbFeatureCtrl.
    virtual void destroyInstance();
    virtual ~XelSyncAwb();
    virtual u32 SyncAwbInit(void* pInit);
    virtual u32 SyncAwbMain(SYNC_AWB_INPUT_INFO_STRUCT* pInput, SYNC_AWB_OUTPUT_INFO_STRUCT* pOutput);
    virtual u32 SyncAwbFeatureCtrl(u32 cmd, void* pIn, void* pOut);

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
    u32 SyncAwbInit(void* pInit) override;
    u32 SyncAwbMain(SYNC_AWB_INPUT_INFO_STRUCT* pInput, SYNC_AWB_OUTPUT_INFO_STRUCT* pOutput) override;
    u32 SyncAwbFeatureCtrl(u32 cmd, void* pIn, void* pOut) override;

private:
    AppSyncAwb();
};
