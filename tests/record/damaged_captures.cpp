// Writes the table of damaged captures for vyr3a-replay --check: one AE and one AWB call of
// the reliability scenes in capture format 3, once clean and once per damage, each damage
// outside the integration guide's contract in one field. Beside each NAME.vcap goes
// NAME.expect, the text of the one finding --check must report (empty for the clean one).
// Usage: vyr3a_damaged_captures DIR
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "record/call_copy.h"
#include "record/capture_chunks.h"
#include "record/capture_file.h"
#include "tests/rel/scene.h"

namespace {

using namespace vyr3a_rel;
using namespace vyr3a_record;
using namespace vyr3a_capture;

// One scene of each half plus three switches for damage that no scene field can express: a null AE
// input, a null AWB output and a missing AE initialisation chunk. The inputs in ae.in point at
// tables in ae.cam, where index 0 is the main and 1 the sub camera, so a Frame is changed in place
// and not copied.
struct Frame {
    AeScene ae;
    AwbScene awb;
    bool ae_in = true, awb_out = true, ae_init = true;
};

// apply changes a finished scene just before it is written. The name becomes the file name of both
// outputs, so two entries with the same name would overwrite each other.
struct Damage {
    const char* name;
    std::function<void(Frame&)> apply;
    const char* finding;  // the start of the one finding line, "" for none
};

// Each entry should trip one check only. The swap of entries 40 and 60 shows the aim: entry 40
// then holds the longer exposure, so the first entry seen to fall back is 41, and that index
// stands in the finding.
const Damage kDamages[] = {
    {"clean", [](Frame&) {}, ""},
    {"ae_input_null", [](Frame& f) { f.ae_in = false; }, "AE call 0 pIn: is null"},
    {"awb_output_null", [](Frame& f) { f.awb_out = false; }, "AWB call 0 pOutput: is null"},
    {"ae_before_init", [](Frame& f) { f.ae_init = false; }, "AE call 0 SyncAeMain: comes before any AE initialisation"},
    {"pline_null", [](Frame& f) { f.ae.in.main_ch.pPlineInfo = nullptr; }, "AE call 0 main_ch.pPlineInfo: is null"},
    {"pline_table_null", [](Frame& f) { f.ae.cam[1].pline.pEvSetting = nullptr; },
     "AE call 0 sub_ch.pPlineInfo->pEvSetting: is null although the record states"},
    {"pline_zero_entries", [](Frame& f) { f.ae.cam[0].pline.u4IndexNum = 0; },
     "AE call 0 main_ch.pPlineInfo->u4IndexNum: states 0 entries"},
    {"pline_too_long",
     [](Frame& f) {
         // Entries up to the 200 the library reads, then a count beyond them.
         for (uint32_t i = f.ae.cam[0].pline.u4IndexNum; i < 200; ++i) f.ae.cam[0].table[i] = f.ae.cam[0].table[i - 1];
         // Only the count may be wrong here. The loop repeats the last entry up to index 199,
         // which keeps exposure times from falling and leaves no unfilled entry to cause a second
         // finding.
         f.ae.cam[0].pline.u4IndexNum = 201;
     },
     "AE call 0 main_ch.pPlineInfo->u4IndexNum: states 201 entries"},
    {"pline_not_monotonic", [](Frame& f) { std::swap(f.ae.cam[0].table[40], f.ae.cam[0].table[60]); },
     "AE call 0 main_ch.pPlineInfo->pEvSetting[41]: gives a shorter exposure time"},
    {"pline_zero_gain", [](Frame& f) { f.ae.cam[1].table[7].u4AfeGain = 0; },
     "AE call 0 sub_ch.pPlineInfo->pEvSetting[7]: holds exposure"},
    {"nvram_null", [](Frame& f) { f.ae.in.sub_ch.pAeNvram = nullptr; }, "AE call 0 sub_ch.pAeNvram: is null"},
    {"ae_stats_null", [](Frame& f) { f.ae.in.main_ch.rAaoBuf.pAaoBuf = nullptr; },
     "AE call 0 main_ch.rAaoBuf.pAaoBuf: is null"},
    {"ae_line_size", [](Frame& f) { f.ae.in.main_ch.rAaoBuf.u4LineSize = 240; },
     "AE call 0 main_ch.rAaoBuf.u4LineSize: is 240"},
    {"ae_zero_exposure", [](Frame& f) { f.ae.in.main_ch.Input.rEvSetting.u4Eposuretime = 0; },
     "AE call 0 main_ch.Input.rEvSetting: exposure 0"},
    {"ae_zero_sync_gain", [](Frame& f) { f.ae.in.sub_ch.u4SyncGain = 0; }, "AE call 0 sub_ch.u4SyncGain: is 0"},
    {"light_prob_zero",
     [](Frame& f) { std::memset(f.awb.in.rMainCam.u4LightSourceProb, 0, sizeof f.awb.in.rMainCam.u4LightSourceProb); },
     "AWB call 0 rMainCam.u4LightSourceProb: are all 0"},
    {"child_8bit",
     [](Frame& f) {
         // Dividing by 16 brings a level of 4095 down to 255, so the grid keeps its shape but its
         // levels look like 8-bit data.
         for (uint16_t& v : f.awb.child[0].v) v = static_cast<uint16_t>(v >> 4);
     },
     "AWB call 0 rMainCam.pAaoBuf: levels reach only"},
    {"awb_layout_mismatch", [](Frame& f) { f.awb.in.rLocationTrans.rMain2AaoCfg.u4BlockNumX = 100; },
     "AWB call 0 rLocationTrans.rMain2AaoCfg.u4BlockNumX: the layout has 100 x 90 child blocks"},
    {"child_null", [](Frame& f) { f.awb.in.rMain2Cam.pAaoBuf = nullptr; },
     "AWB call 0 rMain2Cam.pAaoBuf: is null with a grid of"},
    {"awb_zero_gain", [](Frame& f) { f.awb.in.rMain2Cam.rAwbGain.i4G = 0; }, "AWB call 0 rMain2Cam.rAwbGain: is "},
    {"tuning_y_low", [](Frame& f) { f.awb.init.rPPTuning.u4YLowTh = 200; },
     "AWB initialisation rPPTuning.u4YLowTh: is 200"},
    {"tuning_sync_mode", [](Frame& f) { f.awb.init.SyncMode = 7; }, "AWB initialisation SyncMode: is 7"},
};

// One scratch buffer of 1 MiB shared by all chunks. Each put() starts again at its beginning and
// hands the bytes on before the next one, so calls must not overlap.
std::vector<uint8_t> g_slot(1 << 20);

// Lets fill serialise into the scratch buffer and passes on only the bytes used. A record that
// does not fit is refused with a message, so no shortened chunk reaches the file. The last flag is
// false for the two initialisation types, as for the property chunk in write_capture(), and true
// for the calls.
bool put(CaptureFile& file, uint32_t type, const std::function<void(SlotWriter&)>& fill, std::string& err) {
    SlotWriter w(g_slot.data(), g_slot.size());
    fill(w);
    if (!w.ok()) {
        err = "the slot is too small";
        return false;
    }
    return file.chunk(type, g_slot.data(), w.size(), type != kChunkAeInit && type != kChunkAwbInit, err);
}

// Writes the chunks in the order a reader needs them: properties, initialisations, then one AE and
// one AWB call. The first failure ends the work and leaves its reason in err. Leaving out the AE
// initialisation is the damage of ae_before_init; the AWB one is always written.
bool write_capture(const std::string& path, Frame& f, std::string& err) {
    CaptureFile file;
    if (!file.open_as(path, err) || !file.chunk(kChunkProps, nullptr, 0, false, err)) return false;
    if (f.ae_init && !put(
                         file, kChunkAeInit, [&](SlotWriter& w) { put_ae_init(w, f.ae.init); }, err))
        return false;
    if (!put(
            file, kChunkAwbInit, [&](SlotWriter& w) { put_awb_init(w, f.awb.init); }, err))
        return false;
    if (!put(
            file, kChunkAeCall,
            [&](SlotWriter& w) {
                // A null pointer is passed on as it is, so the record itself states that the input
                // was null. The outputs are still recorded with an OK result, which leaves the
                // input as the only damage.
                put_ae_inputs(w, 0, f.ae_in ? &f.ae.in : nullptr);
                put_ae_outputs(w, S_SYNC_OK, &f.ae.out);
            },
            err))
        return false;
    if (!put(
            file, kChunkAwbCall,
            [&](SlotWriter& w) {
                put_awb_inputs(w, 0, &f.awb.in);
                put_awb_outputs(w, S_SYNC_OK, f.awb_out ? &f.awb.out : nullptr);
            },
            err))
        return false;
    std::string final_path;
    return file.close(2, 0, 0, final_path, err);
}

}  // namespace

// Returns 2 for a wrong argument count, 1 at the first file that cannot be written and 0 once all
// pairs exist.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    for (const Damage& d : kDamages) {
        // A fresh Frame for each entry keeps one damage from carrying over into the next capture.
        // The scene arguments are the same every time, so captures differ from the clean one only
        // through their damage.
        auto f = std::make_unique<Frame>();
        AwbVariant v;
        make_ae_scene(f->ae, AeVariant{}, 11);
        make_ae_frame(f->ae, SYNC_AE_MODE_INDEX, 3, 11);
        make_awb_scene(f->awb, v, 13);
        make_awb_frame(f->awb, v, 3, 13);
        // Must follow the scene and frame builders, which would otherwise write over the damaged
        // field.
        d.apply(*f);
        std::string err;
        if (!write_capture(dir + "/" + d.name + ".vcap", *f, err)) {
            std::printf("%s: %s\n", d.name, err.c_str());
            return 1;
        }
        // The text is written without a newline, so the clean entry leaves an empty file. fclose
        // is checked as well, because a buffered write may fail only when it is flushed there.
        FILE* e = std::fopen((dir + "/" + d.name + ".expect").c_str(), "w");
        if (e == nullptr || std::fputs(d.finding, e) < 0 || std::fclose(e) != 0) return 1;
    }
    std::printf("%zu captures written\n", sizeof kDamages / sizeof kDamages[0]);
    return 0;
}
