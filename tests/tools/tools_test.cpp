// Tests of the tools: the simulator's default run shows the library matching the two
// cameras better than free-running; a capture replays to the simulator's outputs byte for
// byte, with the capture's debug properties; the decoder round-trips the library's own
// debug records; truncated, corrupt and malformed files are refused with a clear message.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "lib/capture.h"
#include "lib/debug_fields.h"
#include "lib/simulator.h"
#include "tool_run.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

#include <zstd.h>

using namespace vyr3a_tools;
using namespace vyr3a_tool_tests;


TEST(ToolsSim, DefaultRunMatchesTheCamerasBetterThanFreeRunning) {
    std::string d = scratch("default");
    Outcome r = run(kSim + " --no-progress -o " + d);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("Summary over"), std::string::npos);
    EXPECT_NE(r.out.find("Report: " + d), std::string::npos);
    auto j = nlohmann::json::parse(slurp(d + "/summary.json"));
    ASSERT_GE(j["settled_frames"].get<int>(), 60);
    // Over the frames after each light change has settled: the library's settings bring the
    // two cameras' brightness and white-balanced colour much closer than free-running.
    double bs = j["brightness_ev"]["sync"]["median"], bf = j["brightness_ev"]["free"]["median"];
    double cs = j["colour_diff_percent"]["sync"]["median"], cf = j["colour_diff_percent"]["free"]["median"];
    EXPECT_LT(bs, 0.1);
    EXPECT_LT(bs * 3, bf);
    EXPECT_LT(cs, 5.0);
    EXPECT_LT(cs * 3, cf);
    std::string csv = slurp(d + "/frames.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 301);
    std::string svg = slurp(d + "/chart.svg");
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    auto count = [&](const std::string& w) {
        size_t n = 0;
        for (size_t at = svg.find(w); at != std::string::npos; at = svg.find(w, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<text"), count("</text>"));  // every label closed
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(ToolsReplay, ReproducesTheSimulatorOutputsWithTheCapturedProperties) {
    std::string d = scratch("replay");
    // Forced AE settings change the outputs; the capture carries them to the replay.
    Outcome s = run(kSim + " -q --no-progress -n 45 --rig mono -o " + d + " --record " + d +
                    "/cap.bin --prop debug.sync2a.forceae=1 --prop debug.sync2a.evdiff=4");
    ASSERT_EQ(s.rc, 0) << s.err;
    Outcome r = run("env -u DEBUG_SYNC2A_FORCEAE DEBUG_SYNC2A_EVDIFF=0 " + kReplay + " --verify " + d + "/cap.bin");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("all 45 frames reproduce"), std::string::npos);
    EXPECT_EQ(r.out, slurp(d + "/outputs.txt"));
    // Without the capture's properties the same inputs give other outputs.
    Outcome k = run("env DEBUG_SYNC2A_FORCEAE=0 " + kReplay + " --keep-env --verify " + d + "/cap.bin");
    EXPECT_EQ(k.rc, 3);
    // JSON form and saved debug records.
    Outcome js = run(kReplay + " --json --save-debug " + d + "/dbg " + d + "/cap.bin");
    ASSERT_EQ(js.rc, 0) << js.err;
    auto j = nlohmann::json::parse(js.out);
    ASSERT_EQ(j.size(), 45u);
    EXPECT_EQ(j[44]["frame"], 44);
    EXPECT_EQ(slurp(d + "/dbg/frame_000044_ae.bin").size(), 280u);
    EXPECT_EQ(slurp(d + "/dbg/frame_000044_awb.bin").size(), 2736u);
}

namespace {

// Offsets of every chunk of a capture: (type, offset, payload length).
struct ChunkPos {
    uint32_t type;
    size_t at, len;
};
std::vector<ChunkPos> chunks(const std::string& b) {
    std::vector<ChunkPos> v;
    size_t at = kCaptureHeaderSize;
    while (at + 8 <= b.size()) {
        uint32_t t, n;
        std::memcpy(&t, b.data() + at, 4);
        std::memcpy(&n, b.data() + at + 4, 4);
        v.push_back({t, at, n});
        at += 12 + n;
    }
    return v;
}

}  // namespace

TEST(ToolsReplay, RefusesTruncatedCorruptAndForeignCaptures) {
    std::string d = scratch("bad");
    Outcome s = run(kSim + " -q --no-progress -n 3 -o " + d + " --record " + d + "/cap.bin");
    ASSERT_EQ(s.rc, 0) << s.err;
    const std::string good = slurp(d + "/cap.bin");
    auto cs = chunks(good);
    std::vector<ChunkPos> frames;
    for (auto& c : cs)
        if (c.type == kChunkFrame) frames.push_back(c);
    ASSERT_EQ(frames.size(), 3u);
    const ChunkPos f1 = frames[1];

    std::string flipped = good;
    flipped[f1.at + 8 + f1.len / 2] ^= 0x40;
    // AE input blob of frame 1 claims 900 bytes: the frame decompressed, changed, compressed
    // again and its checksum fixed up.
    std::string bad_len = good.substr(0, f1.at);
    {
        std::string raw(ZSTD_getFrameContentSize(good.data() + f1.at + 8, f1.len), '\0');
        ASSERT_EQ(ZSTD_decompress(&raw[0], raw.size(), good.data() + f1.at + 8, f1.len), raw.size());
        uint32_t n = 900;
        std::memcpy(&raw[4], &n, 4);
        std::string packed(ZSTD_compressBound(raw.size()), '\0');
        packed.resize(ZSTD_compress(&packed[0], packed.size(), raw.data(), raw.size(), 3));
        uint32_t head[2] = {kChunkFrame, static_cast<uint32_t>(packed.size())};
        uint32_t crc = crc32(packed.data(), packed.size());
        bad_len += std::string(reinterpret_cast<const char*>(head), 8) + packed +
                   std::string(reinterpret_cast<const char*>(&crc), 4) + good.substr(frames[2].at);
    }
    std::string garbled = good;  // a valid checksum over bytes that are no zstd frame
    {
        for (size_t k = 0; k < 16; ++k) garbled[f1.at + 8 + k] = static_cast<char>(0xA5);
        uint32_t crc = crc32(garbled.data() + f1.at + 8, f1.len);
        std::memcpy(&garbled[f1.at + 8 + f1.len], &crc, 4);
    }
    std::string version = good;
    version[8] = 9;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> says;
    } cases[] = {
        {"empty", "", {"truncated", "header", "offset 0"}},
        {"not a capture", std::string(64, 'x'), {"bad magic"}},
        {"future version", version, {"version 9", "offset 8"}},
        {"cut inside frame 1", good.substr(0, f1.at + 8 + f1.len / 2), {"frame 1", "truncated", std::to_string(f1.at)}},
        {"cut after frame 1", good.substr(0, frames[2].at), {"no end marker after 2 frames"}},
        {"flipped byte in frame 1", flipped, {"frame 1", "corrupt", "checksum", std::to_string(f1.at)}},
        {"bad record length in frame 1", bad_len, {"frame 1", "AE input record is 900 bytes, expected 912"}},
        {"frame 1 no zstd frame", garbled, {"frame 1", "corrupt", "does not", std::to_string(f1.at)}},
        {"junk after the end", good + "junk", {"after the end marker"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit(d + "/bad.bin", c.bytes);
        Outcome r = run(kReplay + " " + d + "/bad.bin");
        EXPECT_EQ(r.rc, 1) << r.err;
        for (const std::string& w : c.says) EXPECT_NE(r.err.find(w), std::string::npos) << r.err;
    }
}

namespace {

// A few simulated frames in-process, then the library's own debug records.
void library_records(std::vector<uint8_t>& ae, std::vector<uint8_t>& awb) {
    ::setenv("VYR3A_LOG", "/dev/null", 1);
    SimConfig cfg;
    cfg.frames = 12;
    cfg.table = false;
    SimResult res;
    std::string err;
    std::ostringstream table;
    ASSERT_TRUE(run_simulation(cfg, table, res, err)) << err;
    dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T a;
    dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T w;
    XelSyncAe::createInstance()->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &a, nullptr);
    XelSyncAwb::createInstance()->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, &w, nullptr);
    ae.assign(reinterpret_cast<uint8_t*>(&a), reinterpret_cast<uint8_t*>(&a) + sizeof a);
    awb.assign(reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + sizeof w);
}

int64_t field(const DecodedRecord& r, const std::string& name) {
    for (const auto& f : r.fields)
        if (f.name == name) return f.value;
    ADD_FAILURE() << "no field " << name;
    return 0;
}

}  // namespace

TEST(ToolsDbg, RoundTripsTheLibrarysRecords) {
    std::vector<uint8_t> ae, awb;
    library_records(ae, awb);
    ASSERT_EQ(ae.size(), kAeDebugSize);
    ASSERT_EQ(awb.size(), kAwbDebugSize);
    DecodedRecord a, w;
    std::string err;
    ASSERT_TRUE(decode_debug_record(ae, a, err)) << err;
    ASSERT_TRUE(decode_debug_record(awb, w, err)) << err;
    EXPECT_EQ(a.fields.size(), 25u);
    EXPECT_EQ(w.fields.size(), 307u);
    EXPECT_EQ(w.fields.back().entry, 331);
    EXPECT_EQ(encode_debug_record(a), ae);
    EXPECT_EQ(encode_debug_record(w), awb);
    EXPECT_EQ(field(a, "version"), 2);
    EXPECT_EQ(field(a, "cam_num"), 2);
    EXPECT_EQ(field(w, "version"), 2);
    EXPECT_EQ(field(w, "tuning.smooth.weight2"), 2);  // the simulator's smoothing tuning
    EXPECT_EQ(field(w, "tuning.blend_th3"), 24 * 18);
    EXPECT_EQ(field(w, "output.sub_cct"), field(w, "output.main_cct"));

    // The command-line decoder on a file and on standard input.
    std::string d = scratch("dbg");
    spit(d + "/ae.bin", std::string(ae.begin(), ae.end()));
    spit(d + "/awb.bin", std::string(awb.begin(), awb.end()));
    Outcome r = run(kDbg + " --json " + d + "/ae.bin");
    ASSERT_EQ(r.rc, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["record"], "ae");
    EXPECT_EQ(j["fields"]["cal_offset"].get<int64_t>(), field(a, "cal_offset"));
    Outcome t = run(kDbg + " < " + d + "/awb.bin");
    ASSERT_EQ(t.rc, 0) << t.err;
    EXPECT_NE(t.out.find("AWB debug record (2736 bytes, 307 fields)"), std::string::npos);
}

TEST(ToolsDbg, RefusesRecordsOfTheWrongSizeOrWithBadTags) {
    std::vector<uint8_t> ae(kAeDebugSize, 0), awb(kAwbDebugSize, 0);
    for (uint32_t k = 0; k < 25; ++k) {
        uint32_t tag = 0x01000000u + k;
        std::memcpy(&ae[8 * k], &tag, 4);
    }
    for (uint32_t k = 25; k < 332; ++k) {
        uint32_t tag = 0x02000000u + k;
        std::memcpy(&awb[8 * k], &tag, 4);
    }
    auto poke = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "record is 0 bytes"},
        {"one byte short", std::vector<uint8_t>(279, 0), "record is 279 bytes"},
        {"AE tag of another entry", poke(ae, 8 * 3, 0x01000004u),
         "entry 3 (offset 24) has tag 0x01000004, expected 0x01000003"},
        {"AE tag of the AWB half", poke(ae, 0, 0x02000000u), "entry 0 (offset 0)"},
        {"AE unused entry written", poke(ae, 8 * 30 + 4, 7), "entry 30 (offset 240) is unused"},
        {"AWB unused head entry", poke(awb, 8 * 2, 0x02000002u), "entry 2 (offset 16) is unused"},
        {"AWB tag off by one", poke(awb, 8 * 200, 0x020000C9u), "entry 200 (offset 1600) has tag 0x020000C9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedRecord r;
        std::string err;
        EXPECT_FALSE(decode_debug_record(c.bytes, r, err));
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    DecodedRecord ok;
    std::string err;
    EXPECT_TRUE(decode_debug_record(ae, ok, err)) << err;
    EXPECT_TRUE(decode_debug_record(awb, ok, err)) << err;

    std::string d = scratch("dbgbad");
    auto bad = poke(ae, 8 * 3, 0x01000004u);
    spit(d + "/bad.bin", std::string(bad.begin(), bad.end()));
    Outcome r = run(kDbg + " " + d + "/bad.bin");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("bad.bin: AE debug record: entry 3"), std::string::npos) << r.err;
    spit(d + "/ae.bin", std::string(ae.begin(), ae.end()));
    Outcome t = run(kDbg + " --type awb " + d + "/ae.bin");
    EXPECT_EQ(t.rc, 1);
    EXPECT_NE(t.err.find("expected an awb record, found an ae record"), std::string::npos) << t.err;
}

TEST(ToolsSim, UltraWideHoldsTheMainWindowWhereTheTeleCannot) {
    auto count = [](const std::string& text, const std::string& w) {
        size_t n = 0;
        for (size_t at = text.find(w); at != std::string::npos; at = text.find(w, at + 1)) ++n;
        return n;
    };
    std::string d = scratch("rigs");
    Outcome t = run(kSim + " -q --no-progress -n 10 --rig tele -o " + d + "/tele");
    Outcome u = run(kSim + " -q --no-progress -n 10 --rig ultrawide -o " + d + "/uw");
    ASSERT_EQ(t.rc, 0) << t.err;
    ASSERT_EQ(u.rc, 0) << u.err;
    const std::string tl = slurp(d + "/tele/sync.log"), ul = slurp(d + "/uw/sync.log");
    // The narrower tele cannot hold the main camera's window: the AE mapping says so each frame.
    EXPECT_EQ(count(tl, "CalAEStatWinMapping - main2 config error"), 10u);
    // The ultra-wide holds it: the AE mapping passes, and the AWB mapping maps by the matrix.
    EXPECT_EQ(count(ul, "config error"), 0u);
    EXPECT_EQ(count(ul, "D/AppSyncAwb: Do AAO mapping"), 10u);
    EXPECT_EQ(count(ul, "[calAAO_AE_Mapping_Info] Main LU:(0,0), Main2 LU:(20,15)"), 10u);
}

TEST(ToolsSim, WhitePointMethodActsOnTheDefaultScene) {
    std::string d = scratch("awb2");
    Outcome one = run(kSim + " -q --no-progress -n 60 --awb-method 1 -o " + d + "/m1");
    Outcome two = run(kSim + " -q --no-progress -n 60 --awb-method 2 -o " + d + "/m2");
    ASSERT_EQ(one.rc, 0) << one.err;
    ASSERT_EQ(two.rc, 0) << two.err;
    // The AE outputs are the same; the second camera's white balance is not.
    std::vector<std::string> a, b;
    std::istringstream sa(slurp(d + "/m1/outputs.txt")), sb(slurp(d + "/m2/outputs.txt"));
    for (std::string l; std::getline(sa, l);) a.push_back(l);
    for (std::string l; std::getline(sb, l);) b.push_back(l);
    ASSERT_EQ(a.size(), 60u);
    ASSERT_EQ(b.size(), 60u);
    int differ = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].substr(0, a[i].find(" | awb")), b[i].substr(0, b[i].find(" | awb")));
        if (a[i] != b[i]) ++differ;
    }
    EXPECT_GT(differ, 30);
    auto j = nlohmann::json::parse(slurp(d + "/m2/summary.json"));
    double c2 = j["colour_diff_percent"]["sync"]["median"];
    EXPECT_GT(c2, 0.0);
    EXPECT_LT(c2, 200.0);
}

TEST(ToolsSim, WhitePointMethodMatchesTheCamerasColour) {
    // Over the settled frames of the default scene the white-point method keeps the two
    // cameras' colour within a few percent on both Bayer rigs (measured: 1.8 % on the tele,
    // 3.3 % on the ultra-wide; 16 % and 25 % free-running). A white-point gain built from
    // statistics in the wrong domain (say, without main's balance in the second pre-gain)
    // drives the second camera's colour tens of percent away.
    struct Case {
        const char* rig;
        double median_below, p90_below;
    };
    const Case cases[] = {{"tele", 3.0, 6.0}, {"ultrawide", 5.0, 6.0}};
    for (const Case& k : cases) {
        std::string d = scratch(std::string("awb2-") + k.rig);
        Outcome r = run(kSim + " -q --no-progress --awb-method 2 --rig " + k.rig + " -o " + d);
        ASSERT_EQ(r.rc, 0) << r.err;
        auto j = nlohmann::json::parse(slurp(d + "/summary.json"));
        const auto& c = j["colour_diff_percent"];
        EXPECT_LT(c["sync"]["median"].get<double>(), k.median_below) << k.rig;
        EXPECT_LT(c["sync"]["p90"].get<double>(), k.p90_below) << k.rig;
        EXPECT_LT(c["sync"]["median"].get<double>() * 4, c["free"]["median"].get<double>()) << k.rig;
    }
}

TEST(ToolsReplay, ReplaysACaptureOfTheFirstFormatVersion) {
    // Two frames recorded by the simulator before captures were compressed (format version 1,
    // stored here compressed as a whole to keep the fixture small).
    const std::string packed = slurp(VYR3A_TOOLS_DATA "/capture_v1.cap.zst");
    ASSERT_FALSE(packed.empty());
    std::string v1(ZSTD_getFrameContentSize(packed.data(), packed.size()), '\0');
    ASSERT_EQ(ZSTD_decompress(&v1[0], v1.size(), packed.data(), packed.size()), v1.size());
    uint32_t version;
    std::memcpy(&version, v1.data() + 8, 4);
    ASSERT_EQ(version, 1u);
    std::string d = scratch("v1");
    spit(d + "/v1.cap", v1);
    Outcome r = run(kReplay + " --verify " + d + "/v1.cap");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("all 2 frames reproduce the recorded outputs"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.rfind("frame 0 ae main idx=68 exp=3343 ", 0), 0u) << r.out;
    // The same frames recorded today take a fraction of the space and replay to the
    // simulator's outputs. The AE inputs are those of the old capture; the AWB inputs carry
    // the second pre-gain the rig's stack now gives the statistics, so only the AWB answers
    // may differ.
    Outcome s = run(kSim + " -q --no-progress -n 2 -o " + d + " --record " + d + "/v2.cap");
    ASSERT_EQ(s.rc, 0) << s.err;
    const std::string v2 = slurp(d + "/v2.cap");
    std::memcpy(&version, v2.data() + 8, 4);
    EXPECT_EQ(version, 2u);
    EXPECT_LT(v2.size() * 4, v1.size());
    Outcome t = run(kReplay + " --verify " + d + "/v2.cap");
    ASSERT_EQ(t.rc, 0) << t.err;
    EXPECT_EQ(t.out, slurp(d + "/outputs.txt"));
    auto ae_part = [](const std::string& out) {
        std::string kept;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) kept += l.substr(0, l.find(" | awb")) + "\n";
        return kept;
    };
    EXPECT_EQ(ae_part(t.out), ae_part(r.out));
}
