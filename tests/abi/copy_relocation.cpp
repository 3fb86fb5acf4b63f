// A program built without PIE (-fno-pie, -no-pie) that reads the exported gSyncAwbState
// directly: the linker gives the program its own copy of the variable (a copy relocation), and
// the library must write that copy, not one of its own, or the program never sees the AWB
// half's lifecycle. The library binds only its functions inside itself (-Bsymbolic-functions);
// -Bsymbolic or protected data would make it write its own copy.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "vyr3a/vyr3a.h"

int main() {
    int failures = 0;
    auto expect = [&](uint32_t want, const char* when) {
        if (gSyncAwbState != want) {
            std::fprintf(stderr, "FAIL: gSyncAwbState %u after %s, want %u\n", gSyncAwbState, when, want);
            ++failures;
        }
    };
    gSyncAwbState = 77;
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    expect(0, "createInstance");
    void* init = std::calloc(1, sizeof(SYNC_AWB_INIT_INFO_STRUCT));
    awb->SyncAwbInit(init);
    expect(1, "SyncAwbInit");
    awb->destroyInstance();
    expect(4, "destroyInstance");
    std::free(init);
    if (failures == 0) std::printf("the program's copy of gSyncAwbState follows the library\n");
    return failures == 0 ? 0 : 1;
}
