// Layout of the AE boundary records as a framework declares it on its own: a table of field,
// offset and size per record, checked against the library's records, so a record laid out
// with another pointer size or packing is caught here and not on a device.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "ae_core/state.h"
#include "vyr3a/ae_mapping_records.h"
#include "vyr3a/ae_records.h"

namespace {

// One field seen from both sides. The want values are typed in by hand and the other two come from
// the compiler, so the comparison means something only while the want values are not derived from
// the library's headers.
struct FieldLayout {
    const char* field;
    size_t want_offset, want_size;  // the framework's declaration
    size_t offset, size;            // the library's record
};

// The total size is kept beside the fields because the lists are not complete for all records.
// SYNC_AE_PLINE_INFO_STRUCT, for one, starts its list at offset 4. A change in an unlisted tail
// shows only in the size.
struct RecordLayout {
    const char* record;
    size_t want_size, size;
    std::vector<FieldLayout> fields;
};

// Builds one row from the hand-written offset and size plus the compiler's own. The null pointer
// is not dereferenced, since sizeof does not evaluate its operand. The field argument may carry an
// index, as in i4NoiseRatio[1], which pins the distance between two rows of an array. The macro is
// undefined after the table because a name this short would clash easily.
#define F(T, f, off, sz) \
    FieldLayout { #f, off, sz, offsetof(T, f), sizeof(static_cast <T*>(nullptr)->f) }

// The numbers hold for 8-byte pointers aligned to 8. In SYNC_AE_INPUT_STRUCT the mode (4 bytes),
// the location data (100) and the scenario (4) end at 108, but main_ch contains pointers and so
// starts at 112; two channels of 400 bytes then give 912. With 4-byte pointers
// SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT would shrink from 32 bytes to 20. Changing a record means
// changing its row and the framework's declaration together.
std::vector<RecordLayout> framework_layouts() {
    // SYNC_AE_INIT_INFO_STRUCT and VYR_AE_INIT_STRUCT share their field names and their size of
    // 376 but not their order: rMainCam sits at 8 in the first and 264 in the second,
    // bEnRegression at 120 and 8. A block copy between them would scramble the values, so
    // conversion has to go field by field. In the second record the noise table ends at 260 and
    // four bytes of padding bring rMainCam to its 8-byte boundary; in the first the padding falls
    // at the end, from 372 to 376.
    return {
        {"strEvSetting",
         16,
         sizeof(strEvSetting),
         {F(strEvSetting, u4Eposuretime, 0, 4), F(strEvSetting, u4AfeGain, 4, 4), F(strEvSetting, u4IspGain, 8, 4)}},
        {"SYNC_AE_PLINE_INFO_STRUCT",
         6440,
         sizeof(SYNC_AE_PLINE_INFO_STRUCT),
         {F(SYNC_AE_PLINE_INFO_STRUCT, u4IndexNum, 4, 4), F(SYNC_AE_PLINE_INFO_STRUCT, i4MaxBV, 12, 4),
          F(SYNC_AE_PLINE_INFO_STRUCT, i4MinBV, 16, 4), F(SYNC_AE_PLINE_INFO_STRUCT, pEvSetting, 6432, 8)}},
        {"SYNC_AE_NVRAM_STRUCT",
         348,
         sizeof(SYNC_AE_NVRAM_STRUCT),
         {F(SYNC_AE_NVRAM_STRUCT, u4MinAfeGain, 0, 4), F(SYNC_AE_NVRAM_STRUCT, u4MaxAfeGain, 4, 4),
          F(SYNC_AE_NVRAM_STRUCT, u4IsoAt1x, 8, 4), F(SYNC_AE_NVRAM_STRUCT, i4BVOffset, 344, 4)}},
        {"SYNC_AE_AAO_BUFFER_INTO_STRUCT",
         16,
         sizeof(SYNC_AE_AAO_BUFFER_INTO_STRUCT),
         {F(SYNC_AE_AAO_BUFFER_INTO_STRUCT, pAaoBuf, 0, 8), F(SYNC_AE_AAO_BUFFER_INTO_STRUCT, u4LineSize, 8, 4)}},
        {"SYNC_AE_CAM_RESULT_STRUCT",
         172,
         sizeof(SYNC_AE_CAM_RESULT_STRUCT),
         {F(SYNC_AE_CAM_RESULT_STRUCT, rEvSetting, 8, 16), F(SYNC_AE_CAM_RESULT_STRUCT, u4CWValue, 92, 4),
          F(SYNC_AE_CAM_RESULT_STRUCT, i4Bv, 100, 4), F(SYNC_AE_CAM_RESULT_STRUCT, i4DeltaBV, 116, 4),
          F(SYNC_AE_CAM_RESULT_STRUCT, i4CurNoiseRatio, 124, 8), F(SYNC_AE_CAM_RESULT_STRUCT, u4ISO, 132, 4),
          F(SYNC_AE_CAM_RESULT_STRUCT, i2FlareOffset, 138, 2), F(SYNC_AE_CAM_RESULT_STRUCT, i2FlareGain, 140, 2),
          F(SYNC_AE_CAM_RESULT_STRUCT, i4PlineIdx, 152, 4)}},
        {"SYNC_AE_INPUT_INFO_STRUCT",
         400,
         sizeof(SYNC_AE_INPUT_INFO_STRUCT),
         {F(SYNC_AE_INPUT_INFO_STRUCT, Input, 0, 172), F(SYNC_AE_INPUT_INFO_STRUCT, u4SyncGain, 172, 4),
          F(SYNC_AE_INPUT_INFO_STRUCT, pPlineInfo, 352, 8), F(SYNC_AE_INPUT_INFO_STRUCT, rAaoBuf, 376, 16),
          F(SYNC_AE_INPUT_INFO_STRUCT, pAeNvram, 392, 8)}},
        {"SYNC_AE_OUTPUT_INFO_STRUCT",
         176,
         sizeof(SYNC_AE_OUTPUT_INFO_STRUCT),
         {F(SYNC_AE_OUTPUT_INFO_STRUCT, rResult, 0, 172), F(SYNC_AE_OUTPUT_INFO_STRUCT, u4SyncGain, 172, 4)}},
        {"SYNC_AE_INPUT_STRUCT",
         912,
         sizeof(SYNC_AE_INPUT_STRUCT),
         {F(SYNC_AE_INPUT_STRUCT, SyncAEMode, 0, 4), F(SYNC_AE_INPUT_STRUCT, rLocationTrans, 4, 100),
          F(SYNC_AE_INPUT_STRUCT, Scenario, 104, 4), F(SYNC_AE_INPUT_STRUCT, main_ch, 112, 400),
          F(SYNC_AE_INPUT_STRUCT, sub_ch, 512, 400)}},
        {"SYNC_AE_OUTPUT_STRUCT",
         352,
         sizeof(SYNC_AE_OUTPUT_STRUCT),
         {F(SYNC_AE_OUTPUT_STRUCT, main_ch, 0, 176), F(SYNC_AE_OUTPUT_STRUCT, sub_ch, 176, 176)}},
        {"SYNC_AE_CAM_INIT_STRUCT",
         56,
         sizeof(SYNC_AE_CAM_INIT_STRUCT),
         {F(SYNC_AE_CAM_INIT_STRUCT, pAeNvram, 0, 8), F(SYNC_AE_CAM_INIT_STRUCT, i4BVOffset, 8, 8),
          F(SYNC_AE_CAM_INIT_STRUCT, u4RGB2YCoef, 16, 12), F(SYNC_AE_CAM_INIT_STRUCT, u4CalMeasured, 28, 12),
          F(SYNC_AE_CAM_INIT_STRUCT, u4CalReference, 40, 12), F(SYNC_AE_CAM_INIT_STRUCT, u4CamType, 52, 4)}},
        {"SYNC_AE_INIT_INFO_STRUCT",
         376,
         sizeof(SYNC_AE_INIT_INFO_STRUCT),
         {F(SYNC_AE_INIT_INFO_STRUCT, u4Reserved, 0, 4), F(SYNC_AE_INIT_INFO_STRUCT, u4CamNum, 4, 4),
          F(SYNC_AE_INIT_INFO_STRUCT, rMainCam, 8, 56), F(SYNC_AE_INIT_INFO_STRUCT, rSubCam, 64, 56),
          F(SYNC_AE_INIT_INFO_STRUCT, bEnRegression, 120, 1), F(SYNC_AE_INIT_INFO_STRUCT, u4FixedSyncGain, 124, 4),
          F(SYNC_AE_INIT_INFO_STRUCT, u4SyncPolicy, 128, 4), F(SYNC_AE_INIT_INFO_STRUCT, i4NoiseRatio, 132, 240),
          F(SYNC_AE_INIT_INFO_STRUCT, i4NoiseRatio[1], 252, 120)}},
        {"VYR_AE_INIT_STRUCT",
         376,
         sizeof(VYR_AE_INIT_STRUCT),
         {F(VYR_AE_INIT_STRUCT, u4Reserved, 0, 4), F(VYR_AE_INIT_STRUCT, u4CamNum, 4, 4),
          F(VYR_AE_INIT_STRUCT, bEnRegression, 8, 1), F(VYR_AE_INIT_STRUCT, u4FixedSyncGain, 12, 4),
          F(VYR_AE_INIT_STRUCT, u4SyncPolicy, 16, 4), F(VYR_AE_INIT_STRUCT, i4NoiseRatio, 20, 240),
          F(VYR_AE_INIT_STRUCT, i4NoiseRatio[1], 140, 120), F(VYR_AE_INIT_STRUCT, rMainCam, 264, 56),
          F(VYR_AE_INIT_STRUCT, rSubCam, 320, 56)}},
        {"SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT",
         32,
         sizeof(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT),
         {F(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, i4MasterIdx, 0, 4),
          F(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, i4MasterBVOffset, 4, 4),
          F(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, pMasterPlineInfo, 8, 8),
          F(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, i4SlaveBVOffset, 16, 4),
          F(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, pSlavePlineInfo, 24, 8)}},
        {"SYNC_AE_DIRECT_MAP_RESULT_STRUCT",
         20,
         sizeof(SYNC_AE_DIRECT_MAP_RESULT_STRUCT),
         {F(SYNC_AE_DIRECT_MAP_RESULT_STRUCT, i4SlaveIdx, 0, 4),
          F(SYNC_AE_DIRECT_MAP_RESULT_STRUCT, rEvSetting, 4, 16)}},
        {"SYNC_AE_AAO_CONFIG_STRUCT",
         32,
         sizeof(SYNC_AE_AAO_CONFIG_STRUCT),
         {F(SYNC_AE_AAO_CONFIG_STRUCT, u4Width, 0, 4), F(SYNC_AE_AAO_CONFIG_STRUCT, u4Height, 4, 4),
          F(SYNC_AE_AAO_CONFIG_STRUCT, u4OffsetX, 8, 4), F(SYNC_AE_AAO_CONFIG_STRUCT, u4OffsetY, 12, 4),
          F(SYNC_AE_AAO_CONFIG_STRUCT, u4BlockWidth, 16, 4), F(SYNC_AE_AAO_CONFIG_STRUCT, u4BlockHeight, 20, 4),
          F(SYNC_AE_AAO_CONFIG_STRUCT, u4BlockNumX, 24, 4), F(SYNC_AE_AAO_CONFIG_STRUCT, u4BlockNumY, 28, 4)}},
        {"SYNC_AE_LOCATION_TRANS_STRUCT",
         100,
         sizeof(SYNC_AE_LOCATION_TRANS_STRUCT),
         {F(SYNC_AE_LOCATION_TRANS_STRUCT, rMainAaoCfg, 0, 32), F(SYNC_AE_LOCATION_TRANS_STRUCT, rMain2AaoCfg, 32, 32),
          F(SYNC_AE_LOCATION_TRANS_STRUCT, M11, 64, 4), F(SYNC_AE_LOCATION_TRANS_STRUCT, M12, 68, 4),
          F(SYNC_AE_LOCATION_TRANS_STRUCT, M13, 72, 4), F(SYNC_AE_LOCATION_TRANS_STRUCT, M21, 76, 4),
          F(SYNC_AE_LOCATION_TRANS_STRUCT, M22, 80, 4), F(SYNC_AE_LOCATION_TRANS_STRUCT, M23, 84, 4),
          F(SYNC_AE_LOCATION_TRANS_STRUCT, M31, 88, 4), F(SYNC_AE_LOCATION_TRANS_STRUCT, M32, 92, 4),
          F(SYNC_AE_LOCATION_TRANS_STRUCT, M33, 96, 4)}},
        {"SYNC_AE_POINT_T", 8, sizeof(SYNC_AE_POINT_T), {F(SYNC_AE_POINT_T, i4X, 0, 4), F(SYNC_AE_POINT_T, i4Y, 4, 4)}},
        {"SyncAE_LocationInfo_Input_Strurct",
         128,
         sizeof(SyncAE_LocationInfo_Input_Strurct),
         {F(SyncAE_LocationInfo_Input_Strurct, rMainAaoCfg, 0, 32),
          F(SyncAE_LocationInfo_Input_Strurct, rMain2AaoCfg, 32, 32),
          F(SyncAE_LocationInfo_Input_Strurct, rMainLU, 64, 8), F(SyncAE_LocationInfo_Input_Strurct, rMainRU, 72, 8),
          F(SyncAE_LocationInfo_Input_Strurct, rMainLD, 80, 8), F(SyncAE_LocationInfo_Input_Strurct, rMainRD, 88, 8),
          F(SyncAE_LocationInfo_Input_Strurct, rMain2LU, 96, 8), F(SyncAE_LocationInfo_Input_Strurct, rMain2RU, 104, 8),
          F(SyncAE_LocationInfo_Input_Strurct, rMain2LD, 112, 8),
          F(SyncAE_LocationInfo_Input_Strurct, rMain2RD, 120, 8)}},
        {"SyncAE_LocationInfo_Output_Strurct",
         64,
         sizeof(SyncAE_LocationInfo_Output_Strurct),
         {F(SyncAE_LocationInfo_Output_Strurct, rMainLU, 0, 8), F(SyncAE_LocationInfo_Output_Strurct, rMainRU, 8, 8),
          F(SyncAE_LocationInfo_Output_Strurct, rMainLD, 16, 8), F(SyncAE_LocationInfo_Output_Strurct, rMainRD, 24, 8),
          F(SyncAE_LocationInfo_Output_Strurct, rMain2LU, 32, 8),
          F(SyncAE_LocationInfo_Output_Strurct, rMain2RU, 40, 8),
          F(SyncAE_LocationInfo_Output_Strurct, rMain2LD, 48, 8),
          F(SyncAE_LocationInfo_Output_Strurct, rMain2RD, 56, 8)}},
        {"SYNC_AE_AAO_MAPPING_INFO_STRUCT",
         320,
         sizeof(SYNC_AE_AAO_MAPPING_INFO_STRUCT),
         {F(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMainLU, 0, 8), F(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMainRU, 8, 8),
          F(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMainLD, 16, 8), F(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMainRD, 24, 8),
          F(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMain2LU, 160, 8), F(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMain2RU, 168, 8),
          F(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMain2LD, 176, 8), F(SYNC_AE_AAO_MAPPING_INFO_STRUCT, rMain2RD, 184, 8)}},
        {"SYNC_AE_BV_BOUND_T",
         16,
         sizeof(SYNC_AE_BV_BOUND_T),
         {F(SYNC_AE_BV_BOUND_T, i4BV, 0, 4), F(SYNC_AE_BV_BOUND_T, u4Dev, 4, 4),
          F(SYNC_AE_BV_BOUND_T, pPlineInfo, 8, 8)}},
        {"m_vyrAE",
         112,
         sizeof(m_vyrAE),
         {F(VYR_AE_CORE_STATE_STRUCT, u4MasterDev, 0, 4), F(VYR_AE_CORE_STATE_STRUCT, u4SyncGain, 4, 16),
          F(VYR_AE_CORE_STATE_STRUCT, rUnionMaxBV, 24, 16), F(VYR_AE_CORE_STATE_STRUCT, rUnionMinBV, 40, 16),
          F(VYR_AE_CORE_STATE_STRUCT, i4CalGain, 56, 12), F(VYR_AE_CORE_STATE_STRUCT, i4YGain, 68, 4),
          F(VYR_AE_CORE_STATE_STRUCT, i4CalOffset, 72, 4), F(VYR_AE_CORE_STATE_STRUCT, i4RegrOffset, 76, 4),
          F(VYR_AE_CORE_STATE_STRUCT, u4DumpStat, 80, 4), F(VYR_AE_CORE_STATE_STRUCT, u4DumpTable, 84, 4),
          F(VYR_AE_CORE_STATE_STRUCT, u4RegrEn, 88, 4), F(VYR_AE_CORE_STATE_STRUCT, u4ForceAe, 92, 4),
          F(VYR_AE_CORE_STATE_STRUCT, i4ForceMode, 96, 4), F(VYR_AE_CORE_STATE_STRUCT, i4SyncMode, 100, 4),
          F(VYR_AE_CORE_STATE_STRUCT, i4ForceEvDiff, 104, 4), F(VYR_AE_CORE_STATE_STRUCT, u4ForceExp, 108, 4)}},
    };
}

#undef F

// Walks the table and reports differences by record and field name. EXPECT is used and not ASSERT,
// so one run lists all the mismatches of a layout change and not just the first.
TEST(AeRecordsLayout, MatchesTheFrameworksDeclarations) {
    // The table is returned by value; the range-for keeps the temporary alive until the loop ends,
    // so the references to its rows stay valid.
    for (const auto& r : framework_layouts()) {
        // Catches added or lost trailing fields and tail padding, which no offset would reveal. It
        // also matters for arrays of records, where the size is the distance from one camera to
        // the next.
        EXPECT_EQ(r.size, r.want_size) << r.record;
        for (const auto& f : r.fields) {
            // One field inserted or widened early shifts those behind it, so a run of failures
            // usually has its cause at the first field reported for that record.
            EXPECT_EQ(f.offset, f.want_offset) << r.record << "." << f.field;
            // Needed beside the offset, because padding can hide a changed width. If
            // pMasterPlineInfo at offset 8 shrank to 4 bytes and the following field kept its
            // place at 16, all offsets would still agree.
            EXPECT_EQ(f.size, f.want_size) << r.record << "." << f.field;
        }
    }
}

TEST(AeRecordsLayout, GlobalsHaveTheirDescribedSizes) {
    // Both initialisation records are 376 bytes, so this size alone does not tell which layout the
    // global has; the field rows above tell the two apart.
    EXPECT_EQ(sizeof gVyr_ae_init_info, 376u);
    // Four pointers of 8 bytes. A 32-bit build would give 16 and fail here.
    EXPECT_EQ(sizeof m_pNVRAMS, 32u);
    // Room for four cameras with 172 bytes each, the size pinned for SYNC_AE_CAM_RESULT_STRUCT
    // above, although a pass handles at most two.
    EXPECT_EQ(sizeof m_AE_Output, 4u * 172u);
    // Four 4-byte gains, the same number as u4SyncGain inside m_vyrAE.
    EXPECT_EQ(sizeof m_AE_SyncGain, 16u);
    // Written as 61 entries of 4 bytes, so the valid indexes run from 0 to 60. Code that computes
    // an index into this table has to stay inside that range.
    EXPECT_EQ(sizeof gEvTbl, 61u * 4u);
}

// A record built byte by byte the way a framework fills it reads back through the library's
// field names (little-endian, 64-bit pointers).
TEST(AeRecordsLayout, FrameworkBytesReadThroughNamedFields) {
    // Zero-filled, so bytes not written below read back as 0. The size is taken from the library's
    // record; the offsets used below are literal numbers, and a field that moved would read back
    // as zero or as another field's value.
    alignas(8) u8 raw[sizeof(SYNC_AE_INPUT_STRUCT)] = {};
    // Writes through memcpy because the target is a byte array: storing through a cast u32 pointer
    // would break the aliasing rules. The value goes in with the host's byte order, hence the
    // little-endian condition above.
    auto put32 = [&](size_t off, uint32_t v) { std::memcpy(raw + off, &v, 4); };
    put32(0, 3);                // SyncAEMode
    // Nested offsets add up: the channel's start at 112 plus the index's place at 152 inside
    // Input, which itself starts the channel, gives byte 264.
    put32(112 + 152, 77);       // main_ch.Input.i4PlineIdx
    put32(512 + 172, 1536);     // sub_ch.u4SyncGain
    // Three levels: channel at 512, buffer descriptor at 376 within it, line size at 8 behind the
    // 8-byte buffer pointer. The result is byte 896; with 4-byte pointers the sum would be
    // different at more than one level.
    put32(512 + 376 + 8, 480);  // sub_ch.rAaoBuf.u4LineSize
    // All eight bytes differ, so a pointer cut to 32 bits, shifted or read in the wrong byte order
    // gives another number.
    const uint64_t p = 0x1122334455667788ull;
    // Bytes 904 to 911, the last eight of the 912-byte record, so the write also touches the very
    // end of the buffer.
    std::memcpy(raw + 512 + 392, &p, 8);  // sub_ch.pAeNvram
    SYNC_AE_INPUT_STRUCT in;
    // Copied into a real object and not read through a cast of raw, which keeps the field accesses
    // below well defined.
    std::memcpy(&in, raw, sizeof in);
    // Ties the raw number 3 to its enumerator, so renumbering the modes fails here even when the
    // layout is unchanged.
    EXPECT_EQ(in.SyncAEMode, SYNC_AE_MODE_COPY);
    EXPECT_EQ(in.main_ch.Input.i4PlineIdx, 77);
    EXPECT_EQ(in.sub_ch.u4SyncGain, 1536u);
    EXPECT_EQ(in.sub_ch.rAaoBuf.u4LineSize, 480u);
    // The address is made up and must not be followed; it is compared as an integer only.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(in.sub_ch.pAeNvram), static_cast<uintptr_t>(p));
}

}  // namespace
