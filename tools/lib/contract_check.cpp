// The contract check: per call and field, the inputs outside the contract of
// docs/integration.md and those that make the library fall back silently.
#include "contract_check.h"

#include <algorithm>
#include <cstring>

namespace vyr3a_tools {

namespace {

// Examines captured initialisations, calls and frames and appends a Finding for each input that
// breaks a rule. The public methods build the location text and pass the records to ae_input or
// awb_input, which test the two cameras in turn. Captured events have to arrive in their original
// order, because the initialisations set the flags and the green threshold that later checks read.
// Findings accumulate over the whole capture and are not merged, so a problem present in ten
// frames is listed ten times.
const char* kCam[2] = {"main_ch", "sub_ch"};
// Index 0 is the main camera here and in kCam, matching the pointer arrays of the two input
// checks.
const char* kAwbCam[2] = {"rMainCam", "rMain2Cam"};

}  // namespace

std::string finding_text(const Finding& f) {
    return f.where + " " + f.field + ": " + f.what + "; the library: " + f.library;
}

// kind is the third argument but the last member of Finding, so the braces reorder it. All five
// are strings, so the compiler would not notice a mix-up.
void ContractCheck::add(const std::string& where, const std::string& field, const std::string& kind,
                        const std::string& what, const std::string& library) {
    findings_.push_back(Finding{where, field, what, library, kind});
}

// The record itself is not inspected; what counts is that an initialisation came before the calls.
// The flag is never cleared again.
void ContractCheck::ae_init(const CapturedInit&) { ae_initialised_ = true; }

void ContractCheck::awb_init(const CapturedInit& init) {
    awb_initialised_ = true;
    // The cast is there because awb_record() is called on a non-const object; from here on the
    // record is only read, through a const reference.
    const SYNC_AWB_INIT_INFO_STRUCT& a = *const_cast<CapturedInit&>(init).awb_record();
    y_low_th_ = a.rPPTuning.u4YLowTh;
    const std::string where = "AWB initialisation";
    // The bounds are inclusive: 128 here and 100 for the ratio below pass, 129 and 101 are
    // reported.
    if (a.rPPTuning.u4YLowTh > 128)
        add(where, "rPPTuning.u4YLowTh", "tuning error",
            "is " + std::to_string(a.rPPTuning.u4YLowTh) + ", above 128 (an 8-bit green level)",
            "logs \"Error tuning paramete\" with the debug switch on and uses it unchanged");
    if (a.rPPTuning.u4ValidBlkNumRatio > 100)
        add(where, "rPPTuning.u4ValidBlkNumRatio", "tuning error",
            "is " + std::to_string(a.rPPTuning.u4ValidBlkNumRatio) + ", above 100 (percent)",
            "logs \"Error tuning paramete\" with the debug switch on and uses it unchanged");
    if (a.SyncMode > 3)
        add(where, "SyncMode", "tuning error", "is " + std::to_string(a.SyncMode) + " (0 to 3)",
            "runs no sync method: main2 keeps its own gain (\"free run\")");
}

// The checks do not exclude each other, so one camera can give several findings in one call. cam
// is needed for the table's captured size, which the input structure does not carry.
void ContractCheck::ae_input(const std::string& where, const SYNC_AE_INPUT_STRUCT& in, const CapturedAeCam (&cam)[2]) {
    // Repeated for every call until an AE initialisation has been seen; the field checks below run
    // all the same.
    if (!ae_initialised_)
        add(where, "SyncAeMain", "call before initialisation", "comes before any AE initialisation",
            "runs the AE core on its all-zero state and answers S_SYNC_OK");
    const SYNC_AE_INPUT_INFO_STRUCT* ch[2] = {&in.main_ch, &in.sub_ch};
    for (int c = 0; c < 2; ++c) {
        const SYNC_AE_INPUT_INFO_STRUCT& k = *ch[c];
        const std::string f = kCam[c];
        const strEvSetting& ev = k.Input.rEvSetting;
        if (ev.u4Eposuretime == 0 || ev.u4AfeGain == 0 || ev.u4IspGain == 0)
            add(where, f + ".Input.rEvSetting", "zero gain or exposure",
                "exposure " + std::to_string(ev.u4Eposuretime) + ", AFE gain " + std::to_string(ev.u4AfeGain) +
                    ", ISP gain " + std::to_string(ev.u4IspGain) + " (all must be positive)",
                "divides by them as given (a division by zero gives 0): main2's setting comes out zero or unlimited");
        if (k.u4SyncGain == 0)
            add(where, f + ".u4SyncGain", "zero gain or exposure", "is 0 (1024 = 1.0x; 1024 at the start)",
                "uses it as given: the regression's ratio divides by zero and gives 0");
        if (k.pPlineInfo == nullptr) {
            add(where, f + ".pPlineInfo", "null pointer", "is null",
                "reads an all-zero P-line record: 0 entries (one all-zero entry), BVs 0");
        } else {
            const SYNC_AE_PLINE_INFO_STRUCT& pl = *k.pPlineInfo;
            if (pl.u4IndexNum == 0)
                add(where, f + ".pPlineInfo->u4IndexNum", "P-line table", "states 0 entries (1 to 200)",
                    "reads a single all-zero entry and not the table");
            else if (pl.u4IndexNum > 200)
                add(where, f + ".pPlineInfo->u4IndexNum", "P-line table",
                    "states " + std::to_string(pl.u4IndexNum) + " entries (1 to 200)",
                    "uses the first 200 and holds every index to 199");
            // A null table with a count of 0 is left out here because the zero count has already
            // been reported above.
            if (pl.u4IndexNum > 0 && pl.pEvSetting == nullptr) {
                add(where, f + ".pPlineInfo->pEvSetting", "null pointer",
                    "is null although the record states " + std::to_string(pl.u4IndexNum) + " entries",
                    "reads the record as stating 0 entries (one all-zero entry)");
            } else if (pl.pEvSetting != nullptr) {
                // The loop is bounded by the bytes the capture holds and not by the stated
                // u4IndexNum, which may be larger. An empty capture gives n = 0 and no entry is
                // read.
                const size_t n = cam[c].table.size() / sizeof(strEvSetting);
                for (size_t i = 0; i < n; ++i) {
                    const strEvSetting& e = pl.pEvSetting[i];
                    if (e.u4Eposuretime == 0 || e.u4AfeGain == 0 || e.u4IspGain == 0) {
                        add(where, f + ".pPlineInfo->pEvSetting[" + std::to_string(i) + "]", "zero gain or exposure",
                            "holds exposure " + std::to_string(e.u4Eposuretime) + ", AFE gain " +
                                std::to_string(e.u4AfeGain) + ", ISP gain " + std::to_string(e.u4IspGain),
                            "copies it into the synchronised table: main2 can be given a zero setting");
                        // One finding per table is enough; a table of 200 zero entries would
                        // otherwise give 200.
                        break;
                    }
                    // Equal neighbours pass, only a drop counts: for times 100, 200, 200, 150
                    // entry 3 is reported against entry 2. The test on i keeps entry 0 from
                    // reading the one before it.
                    if (i > 0 && e.u4Eposuretime < pl.pEvSetting[i - 1].u4Eposuretime) {
                        add(where, f + ".pPlineInfo->pEvSetting[" + std::to_string(i) + "]", "P-line table",
                            "gives a shorter exposure time (" + std::to_string(e.u4Eposuretime) + ") than entry " +
                                std::to_string(i - 1) + " (" + std::to_string(pl.pEvSetting[i - 1].u4Eposuretime) +
                                "): the table must rise with the index",
                            "indexes it as if it rose: the EV difference between the cameras comes out wrong");
                        break;
                    }
                }
            }
        }
        // The null test has to stay first, since the other branch dereferences the pointer. Equal
        // gain limits are accepted.
        if (k.pAeNvram == nullptr)
            add(where, f + ".pAeNvram", "null pointer", "is null",
                "reads an NVRAM record of zeros with open sensor-gain limits (BV offset 0)");
        else if (k.pAeNvram->u4MinAfeGain > k.pAeNvram->u4MaxAfeGain)
            add(where, f + ".pAeNvram->u4MinAfeGain", "NVRAM record",
                "is " + std::to_string(k.pAeNvram->u4MinAfeGain) + ", above u4MaxAfeGain " +
                    std::to_string(k.pAeNvram->u4MaxAfeGain),
                "holds main2's sensor gain to limits that cannot both hold");
        // Example of the overlap: with a line size of 400, block (100, 0) and block (0, 1) both
        // start at byte 400.
        if (k.rAaoBuf.pAaoBuf == nullptr)
            add(where, f + ".rAaoBuf.pAaoBuf", "null pointer", "is null",
                "writes no statistics dump and reads the statistics averages as 0");
        else if (k.rAaoBuf.u4LineSize < 480)
            add(where, f + ".rAaoBuf.u4LineSize", "statistics grid",
                "is " + std::to_string(k.rAaoBuf.u4LineSize) +
                    ": a row of 120 blocks of 4 bytes needs 480, so the rows overlap",
                "reads block (x, y) at y x u4LineSize + 4 x, mixing neighbouring rows");
    }
}

// Each camera is checked from its layout and gains through to the levels in its buffer. A null
// buffer ends the checks for that camera only, and the loop goes on with the other one.
void ContractCheck::awb_input(const std::string& where, const SYNC_AWB_INPUT_INFO_STRUCT& in,
                              const std::vector<uint8_t> (&child)[2]) {
    if (!awb_initialised_)
        add(where, "SyncAwbMain", "call before initialisation", "comes before any AWB initialisation",
            "runs the AWB core on its all-zero state: zero gains for main2, S_SYNC_OK");
    const SYNC_AWB_CAM_INFO_STRUCT* cams[2] = {&in.rMainCam, &in.rMain2Cam};
    const SYNC_AWB_AAO_CONFIG_STRUCT* layouts[2] = {&in.rLocationTrans.rMainAaoCfg, &in.rLocationTrans.rMain2AaoCfg};
    const char* layout_names[2] = {"rLocationTrans.rMainAaoCfg", "rLocationTrans.rMain2AaoCfg"};
    for (int c = 0; c < 2; ++c) {
        const SYNC_AWB_CAM_INFO_STRUCT& k = *cams[c];
        const std::string f = kAwbCam[c];
        const SYNC_AWB_AAO_CONFIG_STRUCT& lay = *layouts[c];
        // Checked only when there is a buffer to disagree with. The products are taken in 64 bits
        // so that a huge parent count cannot wrap round and match by chance. A parent grid of 24 x
        // 18 calls for a layout of 120 x 90; a mismatch on either axis is filed under u4BlockNumX.
        if (k.pAaoBuf != nullptr && (static_cast<uint64_t>(lay.u4BlockNumX) != 5ull * k.u4ParentBlkNumX ||
                                     static_cast<uint64_t>(lay.u4BlockNumY) != 5ull * k.u4ParentBlkNumY))
            add(where, std::string(layout_names[c]) + ".u4BlockNumX", "statistics grid",
                "the layout has " + std::to_string(lay.u4BlockNumX) + " x " + std::to_string(lay.u4BlockNumY) +
                    " child blocks, the buffer of " + f + " " + std::to_string(5ull * k.u4ParentBlkNumX) + " x " +
                    std::to_string(5ull * k.u4ParentBlkNumY) + " (5 per parent block)",
                "maps the window with the layout and holds it to the buffer's grid: the window covers other "
                "blocks than the camera's");
        // A single non-zero probability is enough to pass; the sum is not tested.
        if (std::all_of(std::begin(k.u4LightSourceProb), std::end(k.u4LightSourceProb),
                        [](uint32_t p) { return p == 0; }))
            add(where, f + ".u4LightSourceProb", "light-source probabilities", "are all 0 (percent)",
                "builds the preference bias from zero weights: main2's gain comes out zero, with S_SYNC_OK");
        const AWB_GAIN_T* gains[3] = {&k.rPregain2, &k.rPregain1, &k.rAwbGain};
        const char* gain_names[3] = {"rPregain2", "rPregain1", "rAwbGain"};
        for (int g = 0; g < 3; ++g) {
            // The components are signed, so this catches negative gains as well as zero ones.
            if (gains[g]->i4R > 0 && gains[g]->i4G > 0 && gains[g]->i4B > 0) continue;
            add(where, f + "." + gain_names[g], "zero gain or exposure",
                "is " + std::to_string(gains[g]->i4R) + "," + std::to_string(gains[g]->i4G) + "," +
                    std::to_string(gains[g]->i4B) + " (512 = 1.0, positive)",
                "uses it as given (a division by zero gives 0)");
        }
        if (k.u4ParentBlkNumX > 24 || k.u4ParentBlkNumY > 18)
            add(where, f + ".u4ParentBlkNumX", "statistics grid",
                std::to_string(k.u4ParentBlkNumX) + " x " + std::to_string(k.u4ParentBlkNumY) +
                    " parent blocks, beyond 24 x 18",
                "scans the parent arrays up to 25 x 25 and keeps the first 120 x 90 child blocks");
        // A missing buffer is a finding only when the grid promises blocks. If either count is 0
        // there is nothing to read, and the null pointer is accepted silently.
        const bool grid = k.u4ParentBlkNumX > 0 && k.u4ParentBlkNumY > 0;
        if (k.pAaoBuf == nullptr) {
            if (grid)
                add(where, f + ".pAaoBuf", "null pointer",
                    "is null with a grid of " + std::to_string(k.u4ParentBlkNumX) + " x " +
                        std::to_string(k.u4ParentBlkNumY) + " parent blocks",
                    "reads every child block as zeros: no valid block, main2 runs free");
            continue;
        }
        // Child-block levels: the library takes them as 12-bit, (v + 8) >> 4 being the 8-bit level
        // its thresholds compare after the second pre-gain (512 = 1.0).
        const size_t n = child[c].size() / 8;
        // A child block takes 8 bytes, of which the first three 16-bit values are looked at, the
        // second being green. top covers all three channels and top_g just the green one.
        uint16_t top = 0, top_g = 0;
        for (size_t i = 0; i < n; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                uint16_t v;
                // Copied out because a byte vector promises no alignment for 16-bit reads; the
                // values are taken in the host's byte order.
                std::memcpy(&v, child[c].data() + 8 * i + 2 * ch, 2);
                top = std::max(top, v);
                if (ch == 1) top_g = std::max(top_g, v);
            }
        // The highest green level that any block can reach, still multiplied by 512 so that no
        // division is needed. For top_g 255 and a gain of 512 it is (263 >> 4) x 512 = 16 x 512 =
        // 8192, below a threshold of 20 (10240). A negative gain is raised to 0 first, since the
        // unsigned cast would make it enormous.
        const uint64_t best_g = (static_cast<uint64_t>(top_g + 8u) >> 4) *
                                static_cast<uint64_t>(std::max(0, k.rPregain2.i4G));
        // Low levels alone prove nothing, as a dark 12-bit scene has them too; the finding also
        // needs the brightest green to miss the threshold. It waits for an AWB initialisation
        // because the threshold comes from there.
        if (n > 0 && top <= 255 && awb_initialised_ && best_g < 512ull * y_low_th_)
            add(where, f + ".pAaoBuf", "child-block levels",
                "levels reach only " + std::to_string(top) +
                    ", as 8-bit levels would, where the library expects 12-bit ones (0 to 4095): no block's green "
                    "level reaches u4YLowTh " +
                    std::to_string(y_low_th_),
                "takes (v + 8) >> 4 as the 8-bit level and finds no valid block (\"valid block count: 0\"): main2 "
                "runs free, with S_SYNC_OK");
        else if (top > 4095)
            add(where, f + ".pAaoBuf", "child-block levels",
                "levels reach " + std::to_string(top) + ", beyond the 12-bit range (0 to 4095)",
                "takes (v + 8) >> 4 as the 8-bit level: such blocks lie above u4YHighTh and are skipped");
    }
}

// A missing input leaves nothing to inspect and ends the check, while a missing output is reported
// and the input is still examined.
void ContractCheck::ae_call(const CapturedAeCall& c) {
    const std::string where = "AE call " + std::to_string(c.number);
    if (!c.has_in) {
        add(where, "pIn", "null pointer", "is null", "does nothing and writes nothing");
        return;
    }
    if (!c.has_out) add(where, "pOut", "null pointer", "is null", "does nothing and writes nothing");
    ae_input(where, c.in, c.cam);
}

// Works like ae_call, except that a null record() stands for the missing input.
void ContractCheck::awb_call(CapturedAwbCall& c) {
    const std::string where = "AWB call " + std::to_string(c.number);
    if (c.record() == nullptr) {
        add(where, "pInput", "null pointer", "is null", "does nothing and writes nothing");
        return;
    }
    if (!c.has_out) add(where, "pOutput", "null pointer", "is null", "does nothing and writes nothing");
    awb_input(where, *c.record(), c.child);
}

// Both halves of the frame are checked under separate location texts. There is no test for a
// missing input here, so awb_record() must return a record.
void ContractCheck::frame(CapturedFrame& f) {
    ae_input("frame " + std::to_string(f.index) + " (AE)", f.ae_in, f.ae_cam);
    awb_input("frame " + std::to_string(f.index) + " (AWB)", *f.awb_record(), f.child);
}

}  // namespace vyr3a_tools
