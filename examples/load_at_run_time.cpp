// Loading libvyr3a at run time instead of linking it: dlopen the library by its SONAME (or a
// path), look up the two factories under the version node of the headers it was built with,
// and drive both halves through the interface classes as a linked program does. Only the
// headers are needed to build it; the library is found when the program runs.
// Usage: load_at_run_time [path-or-soname]   (default libvyr3a.so.<major>)
#include <dlfcn.h>

#include <cstdio>

#include <vyr3a/vyr3a.h>

#define VYR3A_STR2(x) #x
#define VYR3A_STR(x) VYR3A_STR2(x)

// The factories' symbol names and the version node of these headers' major version.
constexpr const char kSoname[] = "libvyr3a.so." VYR3A_STR(VYR3A_VERSION_MAJOR);
constexpr const char kVersionNode[] = "VYR3A_" VYR3A_STR(VYR3A_VERSION_MAJOR);
constexpr const char kCreateAe[] = "_ZN9XelSyncAe14createInstanceEv";     // XelSyncAe::createInstance()
constexpr const char kCreateAwb[] = "_ZN10XelSyncAwb14createInstanceEv";  // XelSyncAwb::createInstance()

template <typename Factory>
Factory find_factory(void* lib, const char* name) {
    // dlvsym: the factory of this major version, even beside another build in the process.
    void* sym = dlvsym(lib, name, kVersionNode);
    return reinterpret_cast<Factory>(sym);
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : kSoname;
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "dlopen %s: %s\n", path, dlerror());
        return 1;
    }
    auto createAe = find_factory<XelSyncAe* (*)()>(lib, kCreateAe);
    auto createAwb = find_factory<XelSyncAwb* (*)()>(lib, kCreateAwb);
    if (createAe == nullptr || createAwb == nullptr) {
        std::fprintf(stderr, "%s has no %s factories\n", path, kVersionNode);
        return 1;
    }
    XelSyncAe* ae = createAe();
    XelSyncAwb* awb = createAwb();
    // From here on, the same calls as a linked program: SyncAeInit, SyncAeMain ... (the
    // operations are virtual, so nothing else needs resolving). A null record is refused:
    const bool answers = ae->SyncAeInit(nullptr) == E_SYNC_NULL_INIT && awb->SyncAwbInit(nullptr) == E_SYNC_NULL_INIT;
    // Always destroyInstance, never delete: the library keeps the singleton and would hand
    // out the deleted pointer again.
    ae->destroyInstance();
    awb->destroyInstance();
    dlclose(lib);
    std::printf("loaded %s (%s) at run time: %s\n", path, kVersionNode, answers ? "both halves answer" : "no answer");
    return answers ? 0 : 1;
}
