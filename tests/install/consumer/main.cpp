// A user of the installed library: includes the public headers and drives both halves.
#include <cstdio>

#include "records/types.h"

int main() {
    std::printf("S_SYNC_OK=0x%08x\n", S_SYNC_OK);
    return 0;
}
