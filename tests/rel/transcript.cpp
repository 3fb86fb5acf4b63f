// Identity driver: replays a fixed set of frames over every AE sync mode and every AWB method
// and prints a canonical transcript (output records, debug records, lookup results, every
// log line, every dump file's size and hash). CI runs it on the host and on AArch64 and
// requires the two transcripts to be byte-identical.
// Usage: vyr3a_transcript <dump-dir>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/rel/scene.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

namespace {

using namespace vyr3a_rel;
namespace plat = vyr3a::platform;

// Pointers appear in a few log lines ("%p"); they differ between runs and architectures,
// so the transcript names them instead.
struct NamedPtr {
    // The address exactly as "%p" prints it here, since sink() finds pointers by comparing text.
    std::string text;
    std::string name;
};
std::vector<NamedPtr> g_ptrs;

// Must run before the first log line that can show p. The address is formatted once with the same
// "%p" the messages use, and sink() then replaces it with the name in angle brackets.
void name_ptr(const void* p, const char* name) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%p", p);
    g_ptrs.push_back({buf, std::string("<") + name + ">"});
}

// Receives log lines while installed by main() and prints each as an "L" line among the R, O and D
// lines, so the transcript also fixes the order of logging relative to results. Work is done on a
// copy because the message is const.
void sink(void*, const char* tag, const char* message) {
    std::string m(message);
    for (const NamedPtr& p : g_ptrs) {
        size_t at = 0;
        while ((at = m.find(p.text, at)) != std::string::npos) {
            // Only whole tokens: the next character must not continue a hex number.
            size_t end = at + p.text.size();
            // With a registered 0x7f10, the text 0x7f10a is left alone because "a" continues the
            // number, while "0x7f10," is replaced. The cast is needed because isxdigit is
            // undefined for negative char values.
            if (end < m.size() && std::isxdigit(static_cast<unsigned char>(m[end]))) {
                at = end;
                continue;
            }
            m.replace(at, p.text.size(), p.name);
            // Resuming after the inserted name keeps the replacement from being searched again.
            at += p.name.size();
        }
    }
    std::printf("L %s: %s\n", tag, m.c_str());
}

// Prints the object's bytes in memory order, padding included, so equal output needs equal layout,
// equal byte order and defined contents in every byte.
void hex(const char* label, const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    std::printf("%s ", label);
    for (size_t i = 0; i < n; ++i) std::printf("%02x", b[i]);
    std::printf("\n");
}

void prop(const char* key, const char* value) {
    plat::set_property(key, value);
    std::printf("P %s=%s\n", key, value ? value : "(unset)");
}

// Properties outlive a single case, so each case starts here to drop what the previous one set. A
// property newly used by this driver must be added to the list, or it leaks into later cases.
void clear_props() {
    static const char* keys[] = {"debug.sync2a.enable",     "debug.sync2a.dumptable", "debug.sync2a.dumpstat",
                                 "debug.sync2a.forceae",    "debug.sync2a.mode",      "debug.sync2a.evdiff",
                                 "debug.sync2a.regression", "debug.sync2a.forceexp",  "debug.sync2a.forceawb",
                                 "debug.sync2a.awbmode"};
    for (const char* k : keys) plat::set_property(k, nullptr);
    std::printf("P cleared\n");
}

// The xor comes before the multiplication, and the unsigned product wraps modulo 2^64, so the
// value is the same on every machine. Empty data returns the initial h.
uint64_t fnv1a(const std::vector<unsigned char>& d) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : d) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Lists whatever the directory holds, including files from an earlier run, so comparable
// transcripts need a directory that starts empty. A file that cannot be opened is still listed,
// with size 0.
void list_dumps(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        }
        closedir(d);
    }
    // readdir returns entries in no defined order, so they are sorted to make the listing
    // repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::vector<unsigned char> data;
        if (std::FILE* f = std::fopen((dir + "/" + n).c_str(), "rb")) {
            unsigned char buf[4096];
            size_t r;
            while ((r = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + r);
            std::fclose(f);
        }
        std::printf("F %s %zu %016llx\n", n.c_str(), data.size(), static_cast<unsigned long long>(fnv1a(data)));
    }
}

// Initialises once, then runs four frames in each of five modes. The frame number keeps counting
// across modes, 0 to 19, so each mode sees different input. The caller passes the same instance
// for every case, so state may carry over and the order of cases is part of the transcript.
void ae_frames(AeScene& s, XelSyncAe* ae, const AeVariant& v, uint32_t seed, const char* title) {
    static const SYNC_AE_MODE_SELECTION modes[] = {SYNC_AE_MODE_INDEX, SYNC_AE_MODE_EXPTIME, SYNC_AE_MODE_GAIN,
                                                   SYNC_AE_MODE_COPY, static_cast<SYNC_AE_MODE_SELECTION>(7)};
    make_ae_scene(s, v, seed);
    std::printf("# AE %s seed %u\n", title, seed);
    std::printf("R init %08x\n", ae->SyncAeInit(&s.init));
    uint32_t frame = 0;
    for (SYNC_AE_MODE_SELECTION mode : modes) {
        for (int k = 0; k < 4; ++k, ++frame) {
            make_ae_frame(s, mode, frame, seed);
            std::printf("# AE frame %u mode %d\n", frame, static_cast<int>(mode));
            std::printf("R main %08x\n", ae->SyncAeMain(&s.in, &s.out));
            hex("O main_ch", &s.out.main_ch, sizeof s.out.main_ch);
            hex("O sub_ch", &s.out.sub_ch, sizeof s.out.sub_ch);
            dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T dbg;
            // Bytes the library leaves unwritten show up as ee instead of stack leftovers, which
            // would differ between runs.
            std::memset(&dbg, 0xee, sizeof dbg);
            std::printf("R dbg %08x\n", ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &dbg, nullptr));
            hex("D ae", &dbg, sizeof dbg);
            SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT q;
            std::memset(&q, 0, sizeof q);
            // Runs from -20 at frame 0 to 151 at frame 19. With the default table sizes of 150 and
            // 120, this covers negative indexes (frames 0 to 2) and indexes past the end of camera
            // 1's table (frame 17 gives 133).
            q.i4MasterIdx = static_cast<i32>(frame * 9) - 20;
            q.i4MasterBVOffset = static_cast<i32>(frame % 5);
            // Even frames map from camera 0 to camera 1, odd frames the other way round.
            q.pMasterPlineInfo = &s.cam[frame & 1].pline;
            q.i4SlaveBVOffset = -static_cast<i32>(frame % 3);
            q.pSlavePlineInfo = &s.cam[(frame + 1) & 1].pline;
            SYNC_AE_DIRECT_MAP_RESULT_STRUCT r;
            std::memset(&r, 0, sizeof r);
            std::printf("R map %08x\n", ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_MAPPING_INDEX, &q, &r));
            hex("M ae", &r, sizeof r);
        }
    }
}

void run_ae() {
    AeScene* s = new AeScene();
    // Named before initialisation so that no log line can print a raw buffer address.
    for (int d = 0; d < 2; ++d) {
        char n[16];
        std::snprintf(n, sizeof n, "aao%d", d);
        name_ptr(s->cam[d].stats, n);
    }
    XelSyncAe* ae = XelSyncAe::createInstance();
    struct Case {
        const char* title;
        AeVariant v;
        bool debug;
        bool dumps;
    };
    std::vector<Case> cases;
    Case c{"bayer-bayer policy", AeVariant{}, false, false};
    cases.push_back(c);
    // c still holds the first case, so only the title and switches change; the later cases assign
    // c afresh.
    c.title = "bayer-bayer policy, debug and dumps";
    c.debug = true;
    c.dumps = true;
    cases.push_back(c);
    c = Case{"bayer-mono camera 0 master", AeVariant{}, true, false};
    c.v.syncPolicy = 0;
    c.v.subType = 1;
    cases.push_back(c);
    c = Case{"fixed sync gain, uncalibrated, full tables", AeVariant{}, true, false};
    c.v.fixedSyncGain = 1300;
    c.v.calibrated = false;
    // 200 is the full capacity of AeCamera's table.
    c.v.entries[0] = 200;
    c.v.entries[1] = 200;
    cases.push_back(c);
    c = Case{"one-entry master, no regression", AeVariant{}, true, false};
    c.v.entries[0] = 1;
    c.v.entries[1] = 60;
    c.v.regression = 0;
    cases.push_back(c);
    // The five cases take seeds 11 to 15 and the forced run 16. Inserting a case shifts the seeds
    // after it and so changes their output.
    uint32_t seed = 11;
    for (const Case& k : cases) {
        clear_props();
        if (k.debug) prop("debug.sync2a.enable", "1");
        if (k.dumps) {
            prop("debug.sync2a.dumptable", "1");
            prop("debug.sync2a.dumpstat", "1");
        }
        ae_frames(*s, ae, k.v, seed++, k.title);
    }
    // Forced settings from the properties.
    clear_props();
    // The frames still request all five modes in turn while these settings stay in place.
    prop("debug.sync2a.enable", "1");
    prop("debug.sync2a.forceae", "1");
    prop("debug.sync2a.mode", "3");
    prop("debug.sync2a.evdiff", "5");
    prop("debug.sync2a.regression", "0");
    prop("debug.sync2a.forceexp", "33");
    ae_frames(*s, ae, AeVariant{}, seed++, "forced mode, ev difference and exposure");
    clear_props();
    std::printf("R null-init %08x\n", ae->SyncAeInit(nullptr));
    // The instance goes first, so the scene whose pointers it was given outlives it.
    ae->destroyInstance();
    delete s;
}

void awb_frames(AwbScene& s, XelSyncAwb* awb, const AwbVariant& v, uint32_t seed, const char* title, int frames) {
    make_awb_scene(s, v, seed);
    std::printf("# AWB %s seed %u\n", title, seed);
    std::printf("R init %08x\n", awb->SyncAwbInit(&s.init));
    for (int f = 0; f < frames; ++f) {
        make_awb_frame(s, v, static_cast<uint32_t>(f), seed);
        std::printf("# AWB frame %d\n", f);
        std::printf("R main %08x\n", awb->SyncAwbMain(&s.in, &s.out));
        hex("O awb", &s.out, sizeof s.out);
        // Printed after the call, so it shows this part of the input as the call left it.
        hex("I loc", &s.in.rLocationTrans, sizeof s.in.rLocationTrans);
        dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T dbg;
        std::memset(&dbg, 0xee, sizeof dbg);
        std::printf("R dbg %08x\n", awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, &dbg, nullptr));
        hex("D awb", &dbg, sizeof dbg);
    }
}

void run_awb() {
    AwbScene* s = new AwbScene();
    for (int d = 0; d < 2; ++d) {
        char n[16];
        std::snprintf(n, sizeof n, "child%d", d);
        name_ptr(s->child[d].v, n);
    }
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    uint32_t seed = 101;
    // 9 lies outside the methods 0 to 3. Each method runs with debug off and on under different
    // seeds, so the two outputs are not meant to match.
    for (uint32_t method : {0u, 1u, 2u, 3u, 9u}) {
        for (int debug = 0; debug < 2; ++debug) {
            clear_props();
            if (debug) prop("debug.sync2a.enable", "1");
            AwbVariant v;
            v.syncMode = method;
            char title[64];
            std::snprintf(title, sizeof title, "method %u debug %d", method, debug);
            awb_frames(*s, awb, v, seed++, title, 5);
        }
    }
    struct Case {
        const char* title;
        AwbVariant v;
    };
    std::vector<Case> cases;
    Case c{"fixed ratio crop", AwbVariant{}};
    c.v.fixMapRatio = 1;
    c.v.fovRatio = 48;
    cases.push_back(c);
    c = Case{"unit ratio, smaller grid, no smoothing", AwbVariant{}};
    c.v.fovRatio = 32;
    // The child buffers are sized for a 24 x 18 grid. This one uses 100 x 75 = 7500 of their 10800
    // blocks.
    c.v.gridX = 20;
    c.v.gridY = 15;
    c.v.smooth = false;
    cases.push_back(c);
    c = Case{"matrices not considered, blending", AwbVariant{}};
    c.v.considerCcm = false;
    c.v.syncMode = 1;
    cases.push_back(c);
    for (const Case& k : cases) {
        clear_props();
        prop("debug.sync2a.enable", "1");
        awb_frames(*s, awb, k.v, seed++, k.title, 5);
    }
    // Method forced through the properties, including one that is not a method.
    for (const char* mode : {"0", "1", "7"}) {
        clear_props();
        prop("debug.sync2a.enable", "1");
        prop("debug.sync2a.forceawb", "1");
        prop("debug.sync2a.awbmode", mode);
        awb_frames(*s, awb, AwbVariant{}, seed++, "forced method", 4);
    }
    clear_props();
    std::printf("R null-init %08x\n", awb->SyncAwbInit(nullptr));
    awb->destroyInstance();
    delete s;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "transcript-dumps";
    ::mkdir(dir.c_str(), 0755);
    ::setenv("VYR3A_DUMP_DIR", dir.c_str(), 1);
    plat::set_log_sink(sink, nullptr);
    run_ae();
    run_awb();
    plat::set_log_sink(nullptr, nullptr);
    // Runs after both halves have finished, so the dump files are complete when hashed.
    list_dumps(dir);
    std::fflush(stdout);
    // Result codes are only printed, so a failing call still exits with 0 and shows up when
    // transcripts are compared.
    return 0;
}
