// Built by the tuning tests together with a `vyr3a-sim --export-c` file against the public
// headers: writes the exported records' bytes and properties into a directory, so that the
// test can read them back as the tools read records.
#include <cstdio>
#include <string>

#include "vyr3a/ae_records.h"
#include "vyr3a/awb_records.h"

extern SYNC_AE_NVRAM_STRUCT vyr3a_tuning_ae_nvram_main;
extern SYNC_AE_NVRAM_STRUCT vyr3a_tuning_ae_nvram_sub;
extern SYNC_AE_INIT_INFO_STRUCT vyr3a_tuning_ae_init;
extern SYNC_AWB_INIT_INFO_STRUCT vyr3a_tuning_awb_init;
extern const char* const vyr3a_tuning_properties[][2];

namespace {

bool put(const std::string& path, const void* p, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(p, 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string d = argv[1];
    // The initialisation record points at the exported NVRAM records.
    if (vyr3a_tuning_ae_init.rMainCam.pAeNvram != &vyr3a_tuning_ae_nvram_main ||
        vyr3a_tuning_ae_init.rSubCam.pAeNvram != &vyr3a_tuning_ae_nvram_sub)
        return 3;
    std::string props;
    for (int i = 0; vyr3a_tuning_properties[i][0] != nullptr; ++i)
        props += std::string(vyr3a_tuning_properties[i][0]) + "=" + vyr3a_tuning_properties[i][1] + "\n";
    const bool ok = put(d + "/ae.bin", &vyr3a_tuning_ae_init, sizeof vyr3a_tuning_ae_init) &&
                    put(d + "/nvram_main.bin", &vyr3a_tuning_ae_nvram_main, sizeof vyr3a_tuning_ae_nvram_main) &&
                    put(d + "/nvram_sub.bin", &vyr3a_tuning_ae_nvram_sub, sizeof vyr3a_tuning_ae_nvram_sub) &&
                    put(d + "/awb.bin", &vyr3a_tuning_awb_init, sizeof vyr3a_tuning_awb_init) &&
                    put(d + "/props.txt", props.data(), props.size());
    return ok ? 0 : 1;
}
