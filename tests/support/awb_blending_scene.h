// The scene the blending tests start from: both 4 x 4 grids in light mode 2 with counts 100,
// main averaging (1024, 2048, 512) and main2 (819, 2048, 409), own gains (1000, 512, 800) and
// (700, 512, 650), and the advanced method's result (555, 512, 666), free-running.
#pragma once

#include <gtest/gtest.h>

#include "awb_core/blending.h"
#include "awb_core/state.h"
#include "support/awb_input.h"

namespace vyr3a_test {

class AwbBlendingScene : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAwbState();
        for (int c = 0; c < 2; ++c) in.cam(c).i4LightModeP0[2] = 50;
        in.parents(0, 25600, 51200, 12800, 100, 2);
        in.parents(1, 20480, 51200, 10240, 100, 2);
        in.cam(0).rAwbGain = Gain(1000, 512, 800);
        in.cam(1).rAwbGain = Gain(700, 512, 650);
        gSyncResult[0] = AWB_SYNC_RESULT{Gain(555, 512, 666), 1};
    }
    // One blending call; the result starts as (-1, -1, -1), -1 so that what it holds was written.
    AWB_SYNC_RESULT Run() {
        AWB_SYNC_RESULT r{Gain(-1, -1, -1), -1};
        SyncAwbBlending(in.get(), r);
        return r;
    }
    InputBuilder in;
};

}  // namespace vyr3a_test
