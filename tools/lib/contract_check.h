// The contract check of vyr3a-replay --check: every input of a capture that lies outside what
// docs/integration.md calls the contract, or that makes the library fall back without a
// sign, found per call and field without running the library, each with what the library
// does with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"

namespace vyr3a_tools {

struct Finding {
    std::string where;    // "AE call 3", "frame 12 (AWB)", "AWB initialisation"
    std::string field;    // "main_ch.pPlineInfo"
    std::string what;     // what is wrong
    std::string library;  // what the library does with it
    std::string kind;     // a short name the summary counts by ("null pointer")
};

class ContractCheck {
public:
    void ae_init(const CapturedInit& init);
    void awb_init(const CapturedInit& init);
    // One AE or AWB call (version 3) or one frame (versions 1 and 2, both halves).
    void ae_call(const CapturedAeCall& c);
    void awb_call(CapturedAwbCall& c);
    void frame(CapturedFrame& f);
    const std::vector<Finding>& findings() const { return findings_; }

private:
    void ae_input(const std::string& where, const SYNC_AE_INPUT_STRUCT& in, const CapturedAeCam (&cam)[2]);
    void awb_input(const std::string& where, const SYNC_AWB_INPUT_INFO_STRUCT& in,
                   const std::vector<uint8_t> (&child)[2]);
    void add(const std::string& where, const std::string& field, const std::string& kind, const std::string& what,
             const std::string& library);
    bool ae_initialised_ = false, awb_initialised_ = false;
    uint32_t y_low_th_ = 0;  // the last AWB initialisation's rPPTuning.u4YLowTh
    std::vector<Finding> findings_;
};

// "WHERE FIELD: WHAT; the library: LIBRARY"
std::string finding_text(const Finding& f);

}  // namespace vyr3a_tools
