// A framework-side user of the installed headers only, built with -std=c++17 -Wall -Wextra
// -Wpedantic -Wshadow -Werror. It brings its own short scalar names, as a HAL's headers may,
// so a public header that defined them too would not compile. It takes the address of every
// name libvyr3a exports (calls members non-virtually so the member symbols are referenced)
// and derives from both abstract interfaces; it links only if every declared name exists,
// and tests/install/check.cmake checks that it references every exported symbol.
#include <stdint.h>

typedef unsigned long u32;
typedef signed char u8;
typedef long i16;
typedef long long i32;

#include <vyr3a/vyr3a.h>

#include <cstdio>
#include <typeinfo>

namespace {

typedef void (*AnyFunction)();

const volatile void* const kVariables[] = {
    &Bgaindiff_main,
    &Bgaindiff_sub,
    &BlendingTh,
    &Ggaindiff_main,
    &Ggaindiff_sub,
    &Rgaindiff_main,
    &Rgaindiff_sub,
    &bDbgAppSyncAe,
    &bDbgAppSyncAwb,
    &bDbgSyncAe,
    &bDbgSyncAwb,
    &gAWBChildBlk_main,
    &gAWBChildBlk_sub,
    &gAWBSyncMethod,
    &gAWB_init_flag,
    &gAdvPPInfo,
    &gBlendInfo,
    &gCamFovRatio,
    &gDisplay_cam,
    &gEnhance_gainchange_b,
    &gEnhance_gainchange_g,
    &gEnhance_gainchange_r,
    &gGainDiff_delta_b,
    &gGainDiff_delta_g,
    &gGainDiff_delta_r,
    &gIsFixMapRatio,
    &gOriAdvpp,
    &gPPTuningParam,
    &gSyncAwbState,
    &gSyncResult,
    &gSyncWBPreferParam_lv,
    &gSyncWBPreferParam,
    &gSyncWBSmoothParam,
    &gSyncWB_prefer_baseLV,
    &gVyr_ae_init_info,
    &gWPTuningParam,
    &g_aao_apply_awb_b,
    &g_aao_apply_awb_g,
    &g_aao_apply_awb_r,
    &g_main_ccm,
    &g_main_inv_ccm,
    &g_rAWB_sync_prefer_bias,
    &g_rApplyPreferGain_norm,
    &g_rApplyPreferGain,
    &g_rAreaWP_ApplyWBGain_info_main,
    &g_rAreaWP_info_sub,
    &g_rMain_CCM_Result,
    &g_rResultGain,
    &g_rSlave,
    &g_rSub_AAO_Target,
    &g_rSub_CCM_Target,
    &g_rSyncWBSmoothBuf,
    &g_rWPArea_WPCount_main,
    &g_rWPArea_WPCount_sub,
    &g_sub_ccm,
    &g_sub_inv_ccm,
    &g_u4LU_x,
    &g_u4LU_y,
    &g_u4RD_x,
    &g_u4RD_y,
    &gbInvCCMok,
    &glv_th_high,
    &glv_th_low,
    &gmain_curr_lv,
    &gprefer_lv_range,
    &m_AE_Output,
    &m_AE_SyncGain,
    &m_pNVRAMS,
    &m_vyrAE,
    &m_vyrAWB,
    &rMain_preGain,
    &rSub_preGain,
};

const AnyFunction kFunctions[] = {
    reinterpret_cast<AnyFunction>(&AAOAdvPPSync),
    reinterpret_cast<AnyFunction>(&BayerBayerRegression),
    reinterpret_cast<AnyFunction>(&BayerMonoRegression),
    reinterpret_cast<AnyFunction>(&CCMinverse),
    reinterpret_cast<AnyFunction>(&CalAEStatWinMapping),
    reinterpret_cast<AnyFunction>(&CalAWBStatWinMapping),
    reinterpret_cast<AnyFunction>(&Calculate_SyncWB_weight_baseLV),
    reinterpret_cast<AnyFunction>(&DIV_ROUND),
    reinterpret_cast<AnyFunction>(&DumpPlineTbl),
    reinterpret_cast<AnyFunction>(&DumpStatBuff),
    reinterpret_cast<AnyFunction>(&GeneratePlineTbl),
    reinterpret_cast<AnyFunction>(&GetAeSyncDebugConfig),
    reinterpret_cast<AnyFunction>(&GetAeSyncPolicy),
    reinterpret_cast<AnyFunction>(&GetAeSyncSetting),
    reinterpret_cast<AnyFunction>(&GetAwbSyncDebugConfig),
    reinterpret_cast<AnyFunction>(&GetStaticAverageW),
    reinterpret_cast<AnyFunction>(&GetStaticAverageY),
    reinterpret_cast<AnyFunction>(&SyncAwbAdvancePP),
    reinterpret_cast<AnyFunction>(&SyncAwbBlending),
    reinterpret_cast<AnyFunction>(&SyncAwbWhitePoint),
    reinterpret_cast<AnyFunction>(&VyrAECoreCalculate),
    reinterpret_cast<AnyFunction>(&VyrAECoreInit),
    reinterpret_cast<AnyFunction>(&VyrAECoreMain),
    reinterpret_cast<AnyFunction>(&VyrAECoreProcess),
    reinterpret_cast<AnyFunction>(&VyrAeCoreGetDebugInfo),
    reinterpret_cast<AnyFunction>(&VyrAeCoreGetMappingIndex),
    reinterpret_cast<AnyFunction>(&VyrAwbCoreGetDebugInfo),
    reinterpret_cast<AnyFunction>(&VyrAwbCoreInit),
    reinterpret_cast<AnyFunction>(&VyrAwbCoreMain),
    reinterpret_cast<AnyFunction>(&calAAO_AE_Mapping_Info),
    reinterpret_cast<AnyFunction>(&calAAO_AWB_Mapping_Info),
    reinterpret_cast<AnyFunction>(&calPpWpGainWeight),
    reinterpret_cast<AnyFunction>(&reformatAWBGain),
    reinterpret_cast<AnyFunction>(&setDebugTag),
};

// A framework's stand-ins for the interfaces (as a test double would be): they reach the
// base classes' constructors, destructors and typeinfo.
class FrameworkAe : public XelSyncAe {
public:
    void destroyInstance() override { delete this; }
};
class FrameworkAwb : public XelSyncAwb {};

}  // namespace

// Never run: members called by their qualified names, so each member's own symbol is used.
void vyr3a_consumer_reference_members(XelSyncAe* xae, AppSyncAe* ae, XelSyncAwb* xawb, AppSyncAwb* awb) {
    xae->XelSyncAe::SyncAeInit(nullptr);
    xae->XelSyncAe::SyncAeMain(nullptr, nullptr);
    xae->XelSyncAe::SyncAeFeatureCtrl(0, nullptr, nullptr);
    xae->XelSyncAe::~XelSyncAe();
    ae->AppSyncAe::destroyInstance();
    ae->AppSyncAe::SyncAeInit(nullptr);
    ae->AppSyncAe::SyncAeMain(nullptr, nullptr);
    ae->AppSyncAe::SyncAeFeatureCtrl(0, nullptr, nullptr);
    ae->AppSyncAe::~AppSyncAe();
    xawb->XelSyncAwb::destroyInstance();
    xawb->XelSyncAwb::SyncAwbInit(nullptr);
    xawb->XelSyncAwb::SyncAwbMain(nullptr, nullptr);
    xawb->XelSyncAwb::SyncAwbFeatureCtrl(0, nullptr, nullptr);
    xawb->XelSyncAwb::~XelSyncAwb();
    awb->AppSyncAwb::destroyInstance();
    awb->AppSyncAwb::SyncAwbInit(nullptr);
    awb->AppSyncAwb::SyncAwbMain(nullptr, nullptr);
    awb->AppSyncAwb::SyncAwbFeatureCtrl(0, nullptr, nullptr);
    awb->AppSyncAwb::~AppSyncAwb();
}

int main(int argc, char**) {
    if (argc > 1000) {
        vyr3a_consumer_reference_members(XelSyncAe::createInstance(), AppSyncAe::getInstance(),
                                         XelSyncAwb::createInstance(), AppSyncAwb::getInstance());
    }
    int missing = 0;
    for (const volatile void* v : kVariables) missing += v == nullptr;
    for (AnyFunction f : kFunctions) missing += f == nullptr;
    // The framework's own short names stay its own.
    static_assert(sizeof(u32) == sizeof(unsigned long), "the consumer's u32");
    XelSyncAe* own_ae = new FrameworkAe;
    XelSyncAwb* own_awb = new FrameworkAwb;
    const bool own_ok = own_ae->SyncAeInit(nullptr) == E_SYNC_NOT_IMPLEMENTED &&
                        own_awb->SyncAwbInit(nullptr) == E_SYNC_NOT_IMPLEMENTED;
    own_ae->destroyInstance();
    delete own_awb;
    const std::type_info* const volatile classes[] = {&typeid(XelSyncAe), &typeid(AppSyncAe), &typeid(XelSyncAwb),
                                                      &typeid(AppSyncAwb)};
    for (const std::type_info* t : classes) missing += t == nullptr;
    std::printf("%u variables, %u functions, %u classes; %d missing\n",
                static_cast<unsigned>(sizeof kVariables / sizeof kVariables[0]),
                static_cast<unsigned>(sizeof kFunctions / sizeof kFunctions[0]),
                static_cast<unsigned>(sizeof classes / sizeof classes[0]), missing);
    return missing == 0 && own_ok ? 0 : 1;
}
