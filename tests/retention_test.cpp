// The library keeps no pointer into a caller's record past the call: every record and
// buffer handed in is a fresh heap block, freed right after the call returns. Under
// AddressSanitizer (the sanitizer CI stage) any later use of one is a reported fault; the
// debug records are asked for after everything is gone and further frames run on new
// buffers, and their results must equal a run that kept its buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "tests/rel/scene.h"
#include "tests/support/log_capture.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

namespace {

using namespace vyr3a_rel;

// Heap copies of caller records, released together.
class Blocks {
public:
    template <typename T>
    T* copy(const T& v) {
        return static_cast<T*>(copy_bytes(&v, sizeof v));
    }
    void* copy_bytes(const void* p, size_t n) {
        void* b = std::malloc(n);
        std::memcpy(b, p, n);
        held_.push_back(b);
        return b;
    }
    template <typename T>
    T* fresh() {
        void* b = std::malloc(sizeof(T));
        std::memset(b, 0x6b, sizeof(T));
        held_.push_back(b);
        return static_cast<T*>(b);
    }
    void release() {
        for (void* b : held_) std::free(b);
        held_.clear();
    }
    ~Blocks() { release(); }

private:
    std::vector<void*> held_;
};

// Rewrites one AE input so that everything it points to is a fresh heap block.
SYNC_AE_INPUT_STRUCT* detach_ae(Blocks& b, const AeScene& s) {
    SYNC_AE_INPUT_STRUCT* in = b.copy(s.in);
    SYNC_AE_INPUT_INFO_STRUCT* ch[2] = {&in->main_ch, &in->sub_ch};
    for (int d = 0; d < 2; ++d) {
        SYNC_AE_PLINE_INFO_STRUCT* pl = b.copy(s.cam[d].pline);
        pl->pEvSetting =
            static_cast<strEvSetting*>(b.copy_bytes(s.cam[d].table, sizeof(strEvSetting) * s.cam[d].pline.u4IndexNum));
        ch[d]->pPlineInfo = pl;
        ch[d]->pAeNvram = b.copy(s.cam[d].nvram);
        ch[d]->rAaoBuf.pAaoBuf = b.copy_bytes(s.cam[d].stats, sizeof s.cam[d].stats);
    }
    return in;
}

struct AeRun {
    std::vector<SYNC_AE_OUTPUT_STRUCT> outs;
    std::vector<dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T> dbgs;
};

// Runs the AE frames; `detached` makes every call use (and then lose) fresh buffers.
AeRun run_ae(bool detached) {
    auto s = std::make_unique<AeScene>();
    AeVariant v;
    make_ae_scene(*s, v, 77);
    AeRun r;
    XelSyncAe* ae = XelSyncAe::createInstance();
    {
        Blocks b;
        SYNC_AE_INIT_INFO_STRUCT* init = detached ? b.copy(s->init) : &s->init;
        if (detached) {
            init->rMainCam.pAeNvram = b.copy(s->cam[0].nvram);
            init->rSubCam.pAeNvram = b.copy(s->cam[1].nvram);
        }
        EXPECT_EQ(ae->SyncAeInit(init), S_SYNC_OK);
    }
    for (uint32_t f = 0; f < 12; ++f) {
        make_ae_frame(*s, static_cast<SYNC_AE_MODE_SELECTION>(f % 5), f, 77);
        Blocks b;
        SYNC_AE_INPUT_STRUCT* in = detached ? detach_ae(b, *s) : &s->in;
        SYNC_AE_OUTPUT_STRUCT* out = detached ? b.fresh<SYNC_AE_OUTPUT_STRUCT>() : &s->out;
        EXPECT_EQ(ae->SyncAeMain(in, out), S_SYNC_OK);
        r.outs.push_back(*out);
        b.release();
        // Asked for after the frame's buffers are gone.
        Blocks d;
        auto* dbg = d.fresh<dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T>();
        EXPECT_EQ(ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, dbg, nullptr), S_SYNC_OK);
        r.dbgs.push_back(*dbg);
        if (f % 4 == 1) {
            SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT* q = d.fresh<SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT>();
            std::memset(q, 0, sizeof *q);
            q->i4MasterIdx = static_cast<i32>(f * 3);
            q->pMasterPlineInfo = b.copy(s->cam[0].pline);
            q->pMasterPlineInfo->pEvSetting = static_cast<strEvSetting*>(
                b.copy_bytes(s->cam[0].table, sizeof(strEvSetting) * s->cam[0].pline.u4IndexNum));
            q->pSlavePlineInfo = b.copy(s->cam[1].pline);
            q->pSlavePlineInfo->pEvSetting = static_cast<strEvSetting*>(
                b.copy_bytes(s->cam[1].table, sizeof(strEvSetting) * s->cam[1].pline.u4IndexNum));
            auto* res = d.fresh<SYNC_AE_DIRECT_MAP_RESULT_STRUCT>();
            EXPECT_EQ(ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_MAPPING_INDEX, q, res), S_SYNC_OK);
            b.release();
        }
    }
    ae->destroyInstance();
    return r;
}

struct AwbRun {
    std::vector<SYNC_AWB_OUTPUT_INFO_STRUCT> outs;
    std::vector<std::vector<u8>> dbgs;
};

AwbRun run_awb(bool detached, uint32_t method) {
    auto s = std::make_unique<AwbScene>();
    AwbVariant v;
    v.syncMode = method;
    make_awb_scene(*s, v, 88 + method);
    AwbRun r;
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    {
        Blocks b;
        EXPECT_EQ(awb->SyncAwbInit(detached ? b.copy(s->init) : &s->init), S_SYNC_OK);
    }
    for (uint32_t f = 0; f < 6; ++f) {
        make_awb_frame(*s, v, f, 88);
        Blocks b;
        SYNC_AWB_INPUT_INFO_STRUCT* in = &s->in;
        if (detached) {
            in = b.copy(s->in);
            size_t bytes = sizeof(uint16_t) * 4 * 25 * v.gridX * v.gridY;
            in->rMainCam.pAaoBuf = b.copy_bytes(s->child[0].v, bytes);
            in->rMain2Cam.pAaoBuf = b.copy_bytes(s->child[1].v, bytes);
        }
        SYNC_AWB_OUTPUT_INFO_STRUCT* out = detached ? b.fresh<SYNC_AWB_OUTPUT_INFO_STRUCT>() : &s->out;
        EXPECT_EQ(awb->SyncAwbMain(in, out), S_SYNC_OK);
        r.outs.push_back(*out);
        b.release();
        Blocks d;
        auto* dbg = d.fresh<dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T>();
        EXPECT_EQ(awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, dbg, nullptr), S_SYNC_OK);
        const u8* p = reinterpret_cast<const u8*>(dbg);
        r.dbgs.emplace_back(p, p + sizeof *dbg);
    }
    awb->destroyInstance();
    return r;
}

TEST(RetentionAe, FreedCallerBuffersAreNeverTouchedAgain) {
    vyr3a_test::LogCapture logs;
    vyr3a_test::ScopedProperties props;
    props.set("debug.sync2a.enable", "1");
    // Methods leave their working state for the debug record; a first run makes the state
    // the other two start from the same.
    run_ae(false);
    AeRun lost = run_ae(true);
    AeRun kept = run_ae(false);
    ASSERT_EQ(kept.outs.size(), lost.outs.size());
    for (size_t i = 0; i < kept.outs.size(); ++i) {
        // The opaque spans carry the caller's own bytes through, so the records compare whole.
        EXPECT_EQ(std::memcmp(&kept.outs[i], &lost.outs[i], sizeof kept.outs[i]), 0) << "frame " << i;
        EXPECT_EQ(std::memcmp(&kept.dbgs[i], &lost.dbgs[i], sizeof kept.dbgs[i]), 0) << "frame " << i;
    }
}

class RetentionAwb : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RetentionAwb, FreedCallerBuffersAreNeverTouchedAgain) {
    vyr3a_test::LogCapture logs;
    vyr3a_test::ScopedProperties props;
    props.set("debug.sync2a.enable", "1");
    run_awb(false, GetParam());
    AwbRun lost = run_awb(true, GetParam());
    AwbRun kept = run_awb(false, GetParam());
    ASSERT_EQ(kept.outs.size(), lost.outs.size());
    for (size_t i = 0; i < kept.outs.size(); ++i) {
        EXPECT_EQ(std::memcmp(&kept.outs[i], &lost.outs[i], sizeof kept.outs[i]), 0) << "frame " << i;
        EXPECT_EQ(kept.dbgs[i], lost.dbgs[i]) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, RetentionAwb, ::testing::Values(0u, 1u, 2u, 3u));

}  // namespace
