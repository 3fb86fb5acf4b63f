// Two builds of libvyr3a with different major versions in one process, the first loaded with
// RTLD_GLOBAL, as when a HAL and a vendor service each bring their own: each build's factory
// returns that build's instance, whose operations run in that build's code, and each build
// keeps its own state (the singletons, the exported AWB lifecycle status). Internal calls bind
// inside the library and its exports carry the version node VYR3A_<major>; without either, the
// second build's factory handed out the first build's instance.
// Usage: vyr3a_two_builds <first build (major N)> N <second build (major M)> M
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vyr3a/vyr3a.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

// The loaded object an address lies in, as its base address.
const void* object_of(const void* addr) {
    Dl_info info{};
    return dladdr(addr, &info) != 0 ? info.dli_fbase : nullptr;
}

struct Build {
    void* handle = nullptr;
    std::string version;
    const void* base = nullptr;  // where the build is loaded
    XelSyncAwb* (*createAwb)() = nullptr;
    XelSyncAe* (*createAe)() = nullptr;
    uint32_t* awbState = nullptr;

    Build(const char* path, const char* major, int mode) : version(std::string("VYR3A_") + major) {
        handle = dlopen(path, mode);
        if (handle == nullptr) {
            std::fprintf(stderr, "dlopen %s: %s\n", path, dlerror());
            std::exit(1);
        }
        void* f = lookup("_ZN10XelSyncAwb14createInstanceEv");
        void* g = lookup("_ZN9XelSyncAe14createInstanceEv");
        awbState = static_cast<uint32_t*>(lookup("gSyncAwbState"));
        if (f == nullptr || g == nullptr || awbState == nullptr) {
            std::fprintf(stderr, "%s: the factories or gSyncAwbState are not exported\n", path);
            std::exit(1);
        }
        std::memcpy(&createAwb, &f, sizeof f);
        std::memcpy(&createAe, &g, sizeof g);
        base = object_of(f);
    }

    // A name as the build's version exports it (any version, and a failure, when it has none).
    void* lookup(const char* name) {
        if (void* p = dlvsym(handle, name, version.c_str())) return p;
        std::fprintf(stderr, "FAIL: %s is not exported as %s\n", name, version.c_str());
        ++failures;
        return dlsym(handle, name);
    }
};

// Whether an instance's table of operations and its SyncAwbInit are the given build's.
bool runs_in(const XelSyncAwb* inst, const Build& b) {
    void* const* vtable = *reinterpret_cast<void* const* const*>(inst);
    return object_of(vtable) == b.base && object_of(vtable[3]) == b.base;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FIRST MAJOR SECOND MAJOR\n", argv[0]);
        return 2;
    }
    Build first(argv[1], argv[2], RTLD_NOW | RTLD_GLOBAL);
    Build second(argv[3], argv[4], RTLD_NOW);
    check(first.base != second.base, "the two builds are two loaded objects");
    check(dlvsym(second.handle, "gSyncAwbState", first.version.c_str()) == nullptr,
          "the second build exports no symbol of the first's version");

    XelSyncAwb* awb1 = first.createAwb();
    XelSyncAwb* awb2 = second.createAwb();
    check(awb1 != awb2, "each build's factory returns its own AWB instance");
    check(runs_in(awb1, first), "the first build's AWB instance runs the first build's code");
    check(runs_in(awb2, second), "the second build's AWB instance runs the second build's code");
    check(first.awbState != second.awbState, "each build has its own gSyncAwbState");

    // An all-zero initialisation record is a valid one (scenario 0).
    void* init = std::calloc(1, sizeof(SYNC_AWB_INIT_INFO_STRUCT));
    check(awb2->SyncAwbInit(init) == S_SYNC_OK, "the second build initialises");
    check(*second.awbState == 1 && *first.awbState == 0, "initialising the second build leaves the first's state");
    check(awb1->SyncAwbInit(init) == S_SYNC_OK, "the first build initialises");
    awb2->destroyInstance();
    check(*second.awbState == 4 && *first.awbState == 1, "destroying the second build's instance leaves the first's");
    check(first.createAwb() == awb1, "the first build's singleton survives the second's destruction");
    XelSyncAwb* again = second.createAwb();
    check(again != awb1 && runs_in(again, second), "the second build makes a new instance of its own");
    again->destroyInstance();
    awb1->destroyInstance();
    std::free(init);

    XelSyncAe* ae1 = first.createAe();
    XelSyncAe* ae2 = second.createAe();
    check(ae1 != ae2, "each build's factory returns its own AE instance");
    check(object_of(*reinterpret_cast<void* const*>(ae2)) == second.base, "the second build's AE instance is its own");
    ae2->destroyInstance();
    check(first.createAe() == ae1, "the first build's AE singleton survives the second's destruction");
    ae1->destroyInstance();

    if (failures == 0) std::printf("two builds (%s, %s) in one process stay apart\n", argv[2], argv[4]);
    return failures == 0 ? 0 : 1;
}
