// Capture writer and reader. A capture is a 32-byte header followed by chunks (type, length,
// payload, CRC-32); inside a chunk each record or buffer is a length-prefixed blob. Pointers
// inside stored records are written as zero so that a capture depends only on the data.
#include "capture.h"

#include "record/capture_chunks.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <zstd.h>

// POSIX leaves it to the program to declare this variable. It is the process's list of
// "NAME=VALUE" strings, ended by a null pointer, and the property functions below walk it
// directly.
extern char** environ;

namespace vyr3a_tools {

namespace {

// These sizes are the in-memory sizes of the library's records, and the reader demands exactly
// them. A change to the layout or padding of a record therefore changes the capture format, and
// captures written before it no longer read.
constexpr size_t kAeInitSize = sizeof(SYNC_AE_INIT_INFO_STRUCT);
constexpr size_t kNvramSize = sizeof(SYNC_AE_NVRAM_STRUCT);
constexpr size_t kPlineSize = sizeof(SYNC_AE_PLINE_INFO_STRUCT);
constexpr size_t kAwbInitSize = sizeof(SYNC_AWB_INIT_INFO_STRUCT);
constexpr size_t kAwbInSize = sizeof(SYNC_AWB_INPUT_INFO_STRUCT);
constexpr size_t kAeInSize = sizeof(SYNC_AE_INPUT_STRUCT);
constexpr size_t kAeOutSize = sizeof(SYNC_AE_OUTPUT_STRUCT);
constexpr size_t kAwbOutSize = sizeof(SYNC_AWB_OUTPUT_INFO_STRUCT);
// Both directions hold to this bound in frames: write_frame refuses a larger table and read_frame
// a larger count. It also enters kMaxFramePayload, so raising it raises the largest frame the
// reader accepts.
constexpr uint32_t kMaxPlineEntries = 200;
// A version-3 call chunk keeps the statistics of any line size whose buffer fits this bound.
constexpr uint32_t kMaxChunk = 1u << 26;
constexpr size_t kBlob = 4;  // a blob's byte count

// The buffer is 89 full lines plus 480 bytes of the last one, whose padding is not counted. A line
// size of 480 gives 480 * 89 + 480 = 43200 bytes, one of 512 gives 46048. The cast comes first so
// that the product is formed in size_t and a large line size does not wrap at 32 bits.
size_t aao_bytes(uint32_t line_size) { return static_cast<size_t>(line_size) * 89 + 480; }

// The largest payload of each chunk type, checked before anything is allocated for a chunk.
constexpr size_t kMaxPropsPayload = kMaxPropertiesText;
// Three blobs: the AE record and the two NVRAM records. An absent NVRAM record takes only its
// length, so a real payload can be smaller than this but not larger.
constexpr size_t kAeInitPayload = kBlob + kAeInitSize + 2 * (kBlob + kNvramSize);
constexpr size_t kAwbInitPayload = kBlob + kAwbInitSize;
// Each parent block has 25 child blocks of 8 bytes, in a grid of at most 24 x 18 parents: 8 * 25 *
// 432 = 86400 bytes for a camera.
constexpr size_t kMaxChildBytes = 8u * 25u * 24u * 18u;
// The terms follow the order in which write_frame stores a frame, each at its largest. A blob
// added to the frame must be added here too, or the reader refuses a full frame as too long.
constexpr size_t kMaxFramePayload = 4 + kBlob + kAeInSize +
                                    2 * (kBlob + kPlineSize + kBlob + kMaxPlineEntries * sizeof(strEvSetting) + kBlob +
                                         kNvramSize + kBlob + static_cast<size_t>(kMaxAeLineSize) * 89 + 480) +
                                    kBlob + kAwbInSize + 2 * (kBlob + kMaxChildBytes) + kBlob + kAeOutSize + kBlob +
                                    kAwbOutSize;
constexpr size_t kEndPayload = 4;
constexpr size_t kCallsEndPayload = 12;  // version 3: calls and the two dropped counts

// The lowest byte goes first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length is stored in 32 bits, so n must fit them. The bytes are copied, and the caller's
// buffer is not needed afterwards.
void put_blob(std::vector<uint8_t>& out, const void* p, size_t n) {
    put_u32(out, static_cast<uint32_t>(n));
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// An absent record becomes a blob of length 0, which the reader takes as "not there" wherever it
// reads the blob as optional. A present one is stored whole, with any pointers it still holds, so
// the caller clears those first.
template <class T>
void put_record(std::vector<uint8_t>& out, const T* p) {
    if (p == nullptr) {
        put_u32(out, 0);
    } else {
        put_blob(out, p, sizeof(T));
    }
}

// The argument is the address of the pointer member, not the pointer itself. Clearing its bytes
// works for a pointer to any type and leaves the buffer it pointed to alone.
void zero_ptr(void* field) { std::memset(field, 0, sizeof(void*)); }

std::string hex32(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

// Reads blobs out of one chunk payload and reports where a blob does not fit.
class BlobReader {
public:
    // Only a reference to the payload is kept, so the payload must outlive the reader and must not
    // be resized meanwhile. The base is added to the position in messages: the file offset of a
    // plain payload, or 0 for decompressed bytes, which have no offset in the file.
    BlobReader(const std::vector<uint8_t>& p, uint64_t payload_offset) : p_(p), base_(payload_offset) {}
    bool u32v(uint32_t& v, const char* what, std::string& err) {
        // On a failure neither the position nor v changes. The bytes are put together by shifts,
        // the reverse of put_u32, so neither alignment nor the host's byte order matters.
        if (pos_ + 4 > p_.size()) return fail(what, 4, err);
        v = static_cast<uint32_t>(p_[pos_]) | (static_cast<uint32_t>(p_[pos_ + 1]) << 8) |
            (static_cast<uint32_t>(p_[pos_ + 2]) << 16) | (static_cast<uint32_t>(p_[pos_ + 3]) << 24);
        pos_ += 4;
        return true;
    }
    // A blob of exactly `expect` bytes (or 0 bytes when `optional`).
    bool blob(std::vector<uint8_t>& out, size_t expect, bool optional, const char* what, std::string& err) {
        uint64_t at = base_ + pos_;
        uint32_t n = 0;
        if (!u32v(n, what, err)) return false;
        // The stored length is compared with the expected one before it is used, so a wrong length
        // cannot cause a large allocation or a read past the payload. With an expected size of 0
        // only an empty blob passes.
        if (!(n == expect || (optional && n == 0))) {
            err = std::string(what) + " is " + std::to_string(n) + " bytes, expected " + std::to_string(expect) +
                  (optional ? " (or 0)" : "") + " (at offset " + std::to_string(at) + ")";
            return false;
        }
        if (pos_ + n > p_.size()) return fail(what, n, err);
        // Assigning replaces what the buffer held, so an optional blob of length 0 empties it.
        // That keeps data of the previous frame from showing up in one that lacks the record.
        out.assign(p_.begin() + static_cast<std::ptrdiff_t>(pos_), p_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return true;
    }
    bool fixed(void* dst, size_t n, const char* what, std::string& err) {
        // The bytes go through a temporary buffer so that dst stays as it was when the blob is
        // refused. The blob has been checked to be exactly n bytes, which makes the copy stay
        // within it.
        std::vector<uint8_t> tmp;
        if (!blob(tmp, n, false, what, err)) return false;
        std::memcpy(dst, tmp.data(), n);
        return true;
    }
    // Called after the last blob of a chunk. Bytes left over mean that the chunk was laid out
    // differently from what was just read, so they are an error and are not skipped.
    bool done(std::string& err) {
        if (pos_ != p_.size()) {
            err = "unexpected " + std::to_string(p_.size() - pos_) + " trailing bytes (at offset " +
                  std::to_string(base_ + pos_) + ")";
            return false;
        }
        return true;
    }
    uint64_t offset() const { return base_ + pos_; }

private:
    bool fail(const char* what, size_t n, std::string& err) {
        err = std::string(what) + " needs " + std::to_string(n) + " bytes at offset " + std::to_string(base_ + pos_) +
              " but the chunk ends at offset " + std::to_string(base_ + p_.size());
        return false;
    }
    const std::vector<uint8_t>& p_;
    uint64_t base_;
    size_t pos_ = 0;
};

}  // namespace

// The usual reflected CRC-32, inverted at the start and at the end. Because of the two inversions,
// passing the result for one piece as `crc` for the next gives the checksum of the two joined.
// With a `crc` of 0, no bytes give 0 and the text "123456789" gives 0xCBF43926.
uint32_t crc32(const void* data, size_t n, uint32_t crc) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Eight shifts work out what one byte contributes, so that the loop below needs one
            // lookup a byte. For i = 128 the set bit reaches the lowest place after seven shifts,
            // and the eighth step gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Collects the environment variables that start with DEBUG_SYNC2A_ and turns their names back into
// property names: DEBUG_SYNC2A_AB_CD=1 becomes "debug.sync2a.ab.cd" with the value "1". Each
// underscore after the prefix becomes a dot, so only names without underscores of their own come
// back unchanged from property_env_name.
Properties current_properties() {
    Properties out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* s = *e;
        if (std::strncmp(s, "DEBUG_SYNC2A_", 13) != 0) continue;
        const char* eq = std::strchr(s, '=');
        if (eq == nullptr) continue;
        std::string key(s, eq);
        std::string name = "debug.sync2a.";
        for (char c : key.substr(13))
            name += (c == '_') ? '.' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // The first '=' ends the name, so a value may itself contain '=' and may be empty.
        out.emplace_back(name, eq + 1);
    }
    // The order of the environment depends on how it was set up. Sorting by name, then value,
    // makes equal settings give equal lists and so equal bytes in a capture.
    std::sort(out.begin(), out.end());
    return out;
}

std::string property_env_name(const std::string& name) {
    std::string key;
    for (char c : name) key += (c == '.') ? '_' : static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return key;
}

// Replaces the whole set: variables with the prefix that are not in `props` are removed, so no
// setting of the calling shell mixes with those given. It changes the environment of the process
// and thus what current_properties returns afterwards.
void apply_properties(const Properties& props) {
    // The names are gathered first and removed afterwards, because unsetenv may move the entries
    // of the list being walked and the loop would then skip some.
    std::vector<std::string> drop;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* s = *e;
        const char* eq = std::strchr(s, '=');
        if (std::strncmp(s, "DEBUG_SYNC2A_", 13) == 0 && eq != nullptr) drop.emplace_back(s, eq);
    }
    for (const auto& k : drop) ::unsetenv(k.c_str());
    for (const auto& kv : props) ::setenv(property_env_name(kv.first).c_str(), kv.second.c_str(), 1);
}

// Points the AE record at the NVRAM bytes held beside it, or at null where none were stored. The
// pointers lead into the vectors' own memory, so bind must run again after a vector is refilled or
// the object is copied; a copy's pointers would still lead to the source's buffers.
void CapturedInit::bind() {
    ae.rMainCam.pAeNvram = ae_nvram[0].empty() ? nullptr : reinterpret_cast<SYNC_AE_NVRAM_STRUCT*>(ae_nvram[0].data());
    ae.rSubCam.pAeNvram = ae_nvram[1].empty() ? nullptr : reinterpret_cast<SYNC_AE_NVRAM_STRUCT*>(ae_nvram[1].data());
}

// Restores the pointers that were stored as zero, so that the records can be given to the library
// as inputs. The same rule holds as for CapturedInit: the pointers are good only while the vectors
// of this very object keep their memory.
void CapturedFrame::bind() {
    SYNC_AE_INPUT_INFO_STRUCT* ch[2] = {&ae_in.main_ch, &ae_in.sub_ch};
    for (int c = 0; c < 2; ++c) {
        CapturedAeCam& k = ae_cam[c];
        auto* pl = k.pline.empty() ? nullptr : reinterpret_cast<SYNC_AE_PLINE_INFO_STRUCT*>(k.pline.data());
        // The table hangs off the P-line record and not off the AE input, so it can be bound only
        // when that record is there.
        if (pl != nullptr) pl->pEvSetting = k.table.empty() ? nullptr : reinterpret_cast<strEvSetting*>(k.table.data());
        ch[c]->pPlineInfo = pl;
        ch[c]->pAeNvram = k.nvram.empty() ? nullptr : reinterpret_cast<SYNC_AE_NVRAM_STRUCT*>(k.nvram.data());
        ch[c]->rAaoBuf.pAaoBuf = k.aao.empty() ? nullptr : k.aao.data();
    }
    // The AWB record is used without a null check. read_frame demands it in full before it calls
    // bind, so code that fills a frame by other means must supply awb_in first.
    SYNC_AWB_INPUT_INFO_STRUCT* a = awb_record();
    a->rMainCam.pAaoBuf = child[0].empty() ? nullptr : child[0].data();
    a->rMain2Cam.pAaoBuf = child[1].empty() ? nullptr : child[1].data();
}

// ---- writer ----

namespace {
// zstd's default level: about 5.9x on the simulator's frames at a few ms a frame.
constexpr int kCaptureZstdLevel = 3;
}  // namespace

CaptureWriter::~CaptureWriter() = default;

// Creates the file, prepares one compressor for all frames and writes the header. After a failure
// the writer is not to be used for chunks.
bool CaptureWriter::open(const std::string& path, std::string& err) {
    path_ = path;
    // Written under a temporary name and renamed by close(): a capture cut short is removed.
    if (!out_.create(path, err)) return false;
    // The stream is only borrowed. out_ owns it and finishes it in close() by a commit or a
    // discard, so nothing here may call fclose on it.
    f_ = out_.stream();
    // A shared_ptr that is given a deleter calls it even for a null pointer. That does no harm
    // when creation fails, since ZSTD_freeCCtx accepts null.
    cctx_ = std::shared_ptr<void>(ZSTD_createCCtx(), [](void* c) { ZSTD_freeCCtx(static_cast<ZSTD_CCtx*>(c)); });
    if (!cctx_) {
        err = "cannot create: no memory for the compressor";
        return false;
    }
    // The layout is the magic in bytes 0 to 7, then the version at 8, the header size at 12, the
    // byte-order mark at 16 and the flags at 20, with zeros up to byte 32. CaptureReader::open
    // reads the fields at these fixed places.
    std::vector<uint8_t> h(kCaptureMagic, kCaptureMagic + 8);
    put_u32(h, kCaptureVersion);
    put_u32(h, kCaptureHeaderSize);
    put_u32(h, kByteOrderMark);
    put_u32(h, 0);  // flags
    h.resize(kCaptureHeaderSize, 0);
    if (std::fwrite(h.data(), 1, h.size(), f_) != h.size()) {
        err = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Writes the type, the payload's length, the payload and its checksum. The checksum covers the
// payload alone, not the type or the length. A failure can leave part of a chunk in the file, so
// the capture has to be given up then.
bool CaptureWriter::write_chunk(uint32_t type, const std::vector<uint8_t>& payload, std::string& err) {
    std::vector<uint8_t> head;
    put_u32(head, type);
    put_u32(head, static_cast<uint32_t>(payload.size()));
    std::vector<uint8_t> tail;
    put_u32(tail, crc32(payload.data(), payload.size()));
    if (std::fwrite(head.data(), 1, head.size(), f_) != head.size() ||
        (!payload.empty() && std::fwrite(payload.data(), 1, payload.size(), f_) != payload.size()) ||
        std::fwrite(tail.data(), 1, tail.size(), f_) != tail.size()) {
        err = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Stores the properties as text, one "NAME=VALUE" a line. A '=' is refused in a name because the
// reader splits at the first one, but it is allowed in a value. Names must start with
// "debug.sync2a.", since the reader rejects a line that does not.
bool CaptureWriter::write_properties(const Properties& props, std::string& err) {
    std::string text;
    for (const auto& kv : props) {
        // One line a property: a name or value with a line break would read back as another.
        if (kv.first.find_first_of("\n\r=") != std::string::npos ||
            kv.second.find_first_of("\n\r") != std::string::npos) {
            err = "property " + kv.first + ": a line break in a name or value cannot be recorded";
            return false;
        }
        text += kv.first + "=" + kv.second + "\n";
    }
    // The reader uses the same limit for this chunk, so a longer text would be written here and
    // then refused on reading.
    if (text.size() > kMaxPropertiesText) {
        err = "the properties take " + std::to_string(text.size()) + " bytes (at most " +
              std::to_string(kMaxPropertiesText) + ")";
        return false;
    }
    return write_chunk(kChunkProps, std::vector<uint8_t>(text.begin(), text.end()), err);
}

// Writes the two initialisation chunks that have to come before the first frame. The caller's
// records are not changed.
bool CaptureWriter::write_init(const SYNC_AE_INIT_INFO_STRUCT& ae, const SYNC_AWB_INIT_INFO_STRUCT& awb,
                               std::string& err) {
    std::vector<uint8_t> p;
    SYNC_AE_INIT_INFO_STRUCT copy = ae;
    zero_ptr(&copy.rMainCam.pAeNvram);
    zero_ptr(&copy.rSubCam.pAeNvram);
    put_blob(p, &copy, sizeof copy);
    // The NVRAM records are reached through the caller's record, because the pointers in the copy
    // have just been cleared. Main comes before sub, the order in which read_init_chunk takes
    // them.
    put_record(p, ae.rMainCam.pAeNvram);
    put_record(p, ae.rSubCam.pAeNvram);
    if (!write_chunk(kChunkAeInit, p, err)) return false;
    p.clear();
    put_blob(p, &awb, sizeof awb);
    return write_chunk(kChunkAwbInit, p, err);
}

// Builds the whole frame in memory, compresses it and writes it as one chunk. The checks of the
// input all come before the write, so a refused frame puts nothing into the file and is not
// counted. The order of the blobs is the format itself: read_frame reads them in the same order.
bool CaptureWriter::write_frame(uint32_t index, const SYNC_AE_INPUT_STRUCT& ae_in,
                                const SYNC_AWB_INPUT_INFO_STRUCT& awb_in, const SYNC_AE_OUTPUT_STRUCT* ae_out,
                                const SYNC_AWB_OUTPUT_INFO_STRUCT* awb_out, std::string& err) {
    std::vector<uint8_t> p;
    p.reserve(kAwbInSize + 200000);
    put_u32(p, index);
    SYNC_AE_INPUT_STRUCT ae = ae_in;
    const SYNC_AE_INPUT_INFO_STRUCT* src[2] = {&ae_in.main_ch, &ae_in.sub_ch};
    SYNC_AE_INPUT_INFO_STRUCT* dst[2] = {&ae.main_ch, &ae.sub_ch};
    for (int c = 0; c < 2; ++c) {
        zero_ptr(&dst[c]->pPlineInfo);
        zero_ptr(&dst[c]->pAeNvram);
        zero_ptr(&dst[c]->rAaoBuf.pAaoBuf);
        const uint32_t ls = src[c]->rAaoBuf.u4LineSize;
        // The line size is checked only when there is a buffer. Below 480 the reader expects an
        // empty blob, so such statistics could not be read back; the upper bound keeps the frame
        // within kMaxFramePayload.
        if (src[c]->rAaoBuf.pAaoBuf != nullptr && (ls < 480 || ls > kMaxAeLineSize)) {
            err = "frame " + std::to_string(index) + ": AE statistics line size " + std::to_string(ls) +
                  " is outside 480 to " + std::to_string(kMaxAeLineSize) + " bytes";
            return false;
        }
    }
    put_blob(p, &ae, sizeof ae);
    for (int c = 0; c < 2; ++c) {
        const SYNC_AE_PLINE_INFO_STRUCT* pl = src[c]->pPlineInfo;
        if (pl == nullptr) {
            // Two zero lengths, one for the record and one for its table. The reader reads both
            // blobs even when the first is empty, and with only one the following blobs would be
            // taken for the wrong thing.
            put_u32(p, 0);
            put_u32(p, 0);
        } else {
            if (pl->u4IndexNum > kMaxPlineEntries) {
                err = "frame " + std::to_string(index) + ": P-line table of " + std::to_string(pl->u4IndexNum) +
                      " entries (at most 200)";
                return false;
            }
            SYNC_AE_PLINE_INFO_STRUCT copy = *pl;
            zero_ptr(&copy.pEvSetting);
            put_blob(p, &copy, sizeof copy);
            if (pl->pEvSetting == nullptr) {
                put_u32(p, 0);
            } else {
                // The size comes from the record's own entry count, so pEvSetting must point to at
                // least that many entries. The reader works out the expected size from the same
                // count.
                put_blob(p, pl->pEvSetting, sizeof(strEvSetting) * pl->u4IndexNum);
            }
        }
        put_record(p, src[c]->pAeNvram);
        if (src[c]->rAaoBuf.pAaoBuf == nullptr) {
            put_u32(p, 0);
        } else {
            put_blob(p, src[c]->rAaoBuf.pAaoBuf, aao_bytes(src[c]->rAaoBuf.u4LineSize));
        }
    }
    // The pointers are cleared in a copy on the heap, as the caller's record is const and still
    // needed: the statistics below are fetched through its pointers.
    auto awb = std::make_unique<SYNC_AWB_INPUT_INFO_STRUCT>(awb_in);
    zero_ptr(&awb->rMainCam.pAaoBuf);
    zero_ptr(&awb->rMain2Cam.pAaoBuf);
    put_blob(p, awb.get(), sizeof *awb);
    const SYNC_AWB_CAM_INFO_STRUCT* cams[2] = {&awb_in.rMainCam, &awb_in.rMain2Cam};
    for (int c = 0; c < 2; ++c) {
        if (cams[c]->pAaoBuf == nullptr) {
            put_u32(p, 0);
            continue;
        }
        // The check comes before the size is worked out, so the product below stays at or under
        // 86400 bytes. A grid of 16 x 12 gives 8 * 25 * 192 = 38400 bytes.
        if (cams[c]->u4ParentBlkNumX > 24 || cams[c]->u4ParentBlkNumY > 18) {
            err = "frame " + std::to_string(index) + ": parent grid " + std::to_string(cams[c]->u4ParentBlkNumX) +
                  " x " + std::to_string(cams[c]->u4ParentBlkNumY) + " exceeds 24 x 18";
            return false;
        }
        put_blob(p, cams[c]->pAaoBuf, 8u * 25u * cams[c]->u4ParentBlkNumX * cams[c]->u4ParentBlkNumY);
    }
    // Either output may be null. The reader reports outputs for a frame only when both were
    // stored.
    put_record(p, ae_out);
    put_record(p, awb_out);
    // ZSTD_compressBound gives room for the worst case, where the data does not shrink at all. The
    // buffer is a member, so later frames reuse its memory.
    packed_.resize(ZSTD_compressBound(p.size()));
    const size_t n = ZSTD_compressCCtx(static_cast<ZSTD_CCtx*>(cctx_.get()), packed_.data(), packed_.size(), p.data(),
                                       p.size(), kCaptureZstdLevel);
    if (ZSTD_isError(n)) {
        err = "frame " + std::to_string(index) + ": cannot compress: " + ZSTD_getErrorName(n);
        return false;
    }
    // write_chunk stores the whole vector, so it is first cut from the worst-case size down to the
    // bytes really produced.
    packed_.resize(n);
    if (!write_chunk(kChunkFrame, packed_, err)) return false;
    // The counters move only once the chunk has been written, so frames_ matches the file when
    // close() puts it into the end marker. The 12 bytes are the chunk's type, length and checksum
    // at 4 bytes each.
    raw_bytes_ += p.size();
    stored_bytes_ += n + 12;
    ++frames_;
    return true;
}

// Writes the end marker with the frame count, without which the reader calls the capture
// truncated, and then commits the file. A call on a writer that is not open, or a second call,
// does nothing and succeeds.
bool CaptureWriter::close(std::string& err) {
    if (f_ == nullptr) return true;
    std::vector<uint8_t> p;
    put_u32(p, frames_);
    bool ok = write_chunk(kChunkEnd, p, err);
    // Cleared before the commit or discard, as out_ finishes the stream in both cases and f_ must
    // not be used after that.
    f_ = nullptr;
    if (!ok) {
        out_.discard();
        return false;
    }
    return out_.commit(err, true);
}

// ---- reader ----

namespace {

// A version-3 chunk of one call or feature control, compressed like a version-2 frame.
bool is_call_chunk(uint32_t type) {
    return type == vyr3a_capture::kChunkAeCall || type == vyr3a_capture::kChunkAwbCall ||
           type == vyr3a_capture::kChunkFeature;
}

}  // namespace

CaptureReader::~CaptureReader() {
    if (f_ != nullptr) std::fclose(f_);
}

// The common start of the messages. It uses chunk_name_ and chunk_offset_, which read_chunk_header
// sets for each chunk, so it describes the chunk being read at the time.
std::string CaptureReader::where() const {
    return "capture " + path_ + ": " + chunk_name_ + " (chunk at offset " + std::to_string(chunk_offset_) + ")";
}

// Reads n bytes or fails with the place where they should have been. The position is taken before
// the read, since a short read moves it.
bool CaptureReader::read_exact(void* p, size_t n, const char* what, std::string& err) {
    // An empty payload may have a null data pointer, which must not be handed to fread.
    if (n == 0) return true;
    long pos = std::ftell(f_);
    if (std::fread(p, 1, n, f_) != n) {
        err = where() + ": truncated: " + what + " needs " + std::to_string(n) + " bytes at offset " +
              std::to_string(pos) + ", the file ends at offset " + std::to_string(size_);
        return false;
    }
    return true;
}

// Checks the file and its header and leaves the position at the first chunk, ready for next(). A
// failure leaves the reason in err.
bool CaptureReader::open(const std::string& path, std::string& err) {
    path_ = path;
    // Opened without blocking (a FIFO with no writer would wait), then refused unless regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err = "cannot open capture " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The question is put to the open descriptor and not to the path, so the answer is about the
    // file that will be read even if the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = "capture " + path + " : " + (S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file");
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here on the stream owns the descriptor, and the destructor's fclose closes both. The
    // error paths up to this point have to close the descriptor themselves.
    f_ = ::fdopen(fd, "rb");
    if (f_ == nullptr) {
        err = "cannot open capture " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    std::fseek(f_, 0, SEEK_END);
    // The size is taken once, here. All later checks for truncation compare with it, so the file
    // is expected not to change while it is read.
    size_ = static_cast<uint64_t>(std::ftell(f_));
    std::fseek(f_, 0, SEEK_SET);
    // read_exact builds its message from these two, so they need a value before the first chunk is
    // reached.
    chunk_name_ = "header";
    chunk_offset_ = 0;
    uint8_t h[kCaptureHeaderSize];
    if (!read_exact(h, sizeof h, "the file header", err)) return false;
    if (std::memcmp(h, kCaptureMagic, 8) != 0) {
        err = "capture " + path + ": not a vyr3a capture (bad magic number at offset 0)";
        return false;
    }
    uint32_t version, hsize, bom;
    std::memcpy(&version, h + 8, 4);
    std::memcpy(&hsize, h + 12, 4);
    std::memcpy(&bom, h + 16, 4);
    // Tested ahead of the version and the header size, because on a host with the other byte order
    // those numbers would be read reversed and give a misleading message. Once it passes, the
    // other numbers of the file can be copied with memcpy.
    if (bom != kByteOrderMark) {
        err = "capture " + path + ": byte-order mark " + hex32(bom) +
              " at offset 16 (this reader needs little-endian " + hex32(kByteOrderMark) + ")";
        return false;
    }
    if (version < kCaptureOldestVersion || version > kCaptureNewestVersion) {
        err = "capture " + path + ": format version " + std::to_string(version) +
              " at offset 8; this reader reads versions " + std::to_string(kCaptureOldestVersion) + " to " +
              std::to_string(kCaptureNewestVersion);
        return false;
    }
    version_ = version;
    // Version 1 stores frames uncompressed and needs no decompressor. Later versions use this one
    // context for all their compressed chunks.
    if (version_ >= 2) {
        dctx_ = std::shared_ptr<void>(ZSTD_createDCtx(), [](void* c) { ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(c)); });
        if (!dctx_) {
            err = "capture " + path + ": no memory for the decompressor";
            return false;
        }
    }
    if (hsize != kCaptureHeaderSize) {
        err = "capture " + path + ": header size " + std::to_string(hsize) + " at offset 12, expected 32";
        return false;
    }
    return true;
}

// After the end marker: the file ends there.
CaptureReader::Item CaptureReader::end_of_capture(std::string& err) {
    // Set before the check, so that another call of next() after the end returns an error and does
    // not try to read on.
    ended_ = true;
    const uint64_t end = static_cast<uint64_t>(std::ftell(f_));
    if (end != size_) {
        err = "capture " + path_ + ": " + std::to_string(size_ - end) +
              " bytes of data after the end marker (at offset " + std::to_string(end) + ")";
        return Item::Error;
    }
    return Item::End;
}

// The header of the chunk at the read position: its type, payload length and name (for the
// messages), checked against the capture's version and the type's largest payload.
bool CaptureReader::read_chunk_header(uint32_t& type, uint32_t& len, std::string& err) {
    chunk_offset_ = static_cast<uint64_t>(std::ftell(f_));
    chunk_name_ = "chunk after frame " + std::to_string(frames_);
    if (ended_) {
        err = where() + ": data after the end marker";
        return false;
    }
    // The file stops exactly between two chunks. Every chunk so far was whole, and only the absent
    // end marker shows that the capture was cut short.
    if (chunk_offset_ == size_) {
        err = "capture " + path_ + ": truncated: no end marker after " + std::to_string(frames_) +
              " frames (file ends at offset " + std::to_string(size_) + ")";
        return false;
    }
    uint8_t head[8];
    if (!read_exact(head, sizeof head, "the chunk header", err)) return false;
    std::memcpy(&type, head, 4);
    std::memcpy(&len, head + 4, 4);
    size_t most = 0;  // the type's largest payload
    switch (type) {
        case kChunkProps: chunk_name_ = "properties", most = kMaxPropsPayload; break;
        case kChunkAeInit: chunk_name_ = "AE init", most = kAeInitPayload; break;
        case kChunkAwbInit: chunk_name_ = "AWB init", most = kAwbInitPayload; break;
        case kChunkFrame:
            chunk_name_ = "frame " + std::to_string(frames_);
            // Data that does not compress comes out slightly larger than it went in, so the limit
            // for a compressed frame is zstd's bound for the largest frame and not that frame's
            // own size.
            most = version_ >= 2 ? ZSTD_COMPRESSBOUND(kMaxFramePayload) : kMaxFramePayload;
            break;
        case kChunkEnd:
            chunk_name_ = "end marker",
            most = version_ >= vyr3a_capture::kVersionCalls ? kCallsEndPayload : kEndPayload;
            break;
        case vyr3a_capture::kChunkAeCall:
            chunk_name_ = "call " + std::to_string(calls_) + " (AE)", most = ZSTD_COMPRESSBOUND(kMaxChunk);
            break;
        case vyr3a_capture::kChunkAwbCall:
            chunk_name_ = "call " + std::to_string(calls_) + " (AWB)", most = ZSTD_COMPRESSBOUND(kMaxChunk);
            break;
        case vyr3a_capture::kChunkFeature:
            chunk_name_ = "feature control after call " + std::to_string(calls_), most = ZSTD_COMPRESSBOUND(kMaxChunk);
            break;
        default: err = where() + ": unknown chunk type " + hex32(type); return false;
    }
    const bool call_chunk = is_call_chunk(type);
    // Frames and calls exclude each other: from the calls version on a capture holds only call
    // chunks, before it only frames. The end marker relies on that, as it counts one or the other.
    if (type == kChunkFrame && version_ >= vyr3a_capture::kVersionCalls) {
        err = where() + ": a frame chunk in a version-" + std::to_string(version_) +
              " capture (calls are chunks of their own)";
        return false;
    }
    if (call_chunk && version_ < vyr3a_capture::kVersionCalls) {
        err = where() + ": a call chunk in a version-" + std::to_string(version_) + " capture";
        return false;
    }
    // next() allocates `len` bytes straight after this function. Without the check a damaged
    // length could ask for nearly 4 GiB.
    if (len > most) {
        err = where() + ": chunk length " + std::to_string(len) + " at offset " + std::to_string(chunk_offset_ + 4) +
              " is larger than this chunk type's largest payload (" + std::to_string(most) + " bytes)";
        return false;
    }
    // The 8 bytes of the header have been read already, so size_ is at least chunk_offset_ + 8 and
    // the subtraction cannot wrap. The 4 bytes of the checksum are not part of this test;
    // read_payload reports it when they are cut off.
    if (len > size_ - chunk_offset_ - 8) {
        err = where() + ": truncated: the chunk payload needs " + std::to_string(len) + " bytes at offset " +
              std::to_string(chunk_offset_ + 8) + ", the file ends at offset " + std::to_string(size_);
        return false;
    }
    return true;
}

// The payload of `len` bytes and the checksum after it, which must match.
bool CaptureReader::read_payload(uint32_t len, std::vector<uint8_t>& payload, std::string& err) {
    // The caller has already sized the vector to `len`, which is why the checksum below can run
    // over the whole of it.
    if (!read_exact(payload.data(), len, "the chunk payload", err)) return false;
    uint8_t crcb[4];
    if (!read_exact(crcb, 4, "the chunk checksum", err)) return false;
    uint32_t stored;
    std::memcpy(&stored, crcb, 4);
    uint32_t computed = crc32(payload.data(), payload.size());
    if (stored != computed) {
        err = where() + ": corrupt: checksum " + hex32(computed) + " of the " + std::to_string(len) +
              "-byte payload does not match the stored " + hex32(stored) + " (at offset " +
              std::to_string(chunk_offset_ + 8 + len) + ")";
        return false;
    }
    return true;
}

// A compressed payload (a version-2 frame, a call chunk) decompressed into unpacked_.
bool CaptureReader::unpack(const std::vector<uint8_t>& payload, bool call_chunk, std::string& err) {
    // The size is read from the head of the zstd frame and checked before anything is allocated
    // for it, so a small payload cannot claim a huge result. A payload that does not state its
    // size is refused.
    const unsigned long long size = ZSTD_getFrameContentSize(payload.data(), payload.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN ||
        size > (call_chunk ? kMaxChunk : kMaxFramePayload)) {
        err = where() + ": corrupt: the compressed payload does not name a plausible size";
        return false;
    }
    unpacked_.resize(static_cast<size_t>(size));
    const size_t n = ZSTD_decompressDCtx(static_cast<ZSTD_DCtx*>(dctx_.get()), unpacked_.data(), unpacked_.size(),
                                         payload.data(), payload.size());
    // A result shorter than announced is as much an error as a failed decompression, because the
    // rest of unpacked_ would hold bytes that do not belong to this chunk.
    if (ZSTD_isError(n) || n != unpacked_.size()) {
        err = where() + ": corrupt: the compressed payload does not decompress (" +
              (ZSTD_isError(n) ? ZSTD_getErrorName(n) : "short") + ")";
        return false;
    }
    return true;
}

// The properties chunk: one "debug.sync2a.NAME=VALUE" a line.
CaptureReader::Item CaptureReader::read_properties(const std::vector<uint8_t>& payload, std::string& err) {
    // A properties chunk replaces the properties read earlier and does not add to them. After a
    // malformed line the list holds only the lines before it.
    props_.clear();
    std::string text(payload.begin(), payload.end());
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The first '=' splits the line, so "debug.sync2a.ab=c=d" gives the value "c=d". An empty
        // line has none and counts as malformed; the line break that ends the text does not
        // produce one.
        auto eq = line.find('=');
        if (eq == std::string::npos || line.compare(0, 13, "debug.sync2a.") != 0) {
            err = where() + ": malformed property line '" + line + "'";
            return Item::Error;
        }
        props_.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return Item::Properties;
}

// An AE or AWB initialisation chunk; a capture before version 3 holds one of each.
bool CaptureReader::read_init_chunk(uint32_t type, const std::vector<uint8_t>& bytes, uint64_t base, std::string& err) {
    BlobReader br(bytes, base);
    std::string e;
    auto fail = [&]() {
        err = where() + ": " + e;
        return false;
    };
    // From the calls version on, a further chunk of the same kind is allowed and replaces the
    // record held. In earlier versions all frames share one pair of records, so a second one is an
    // error.
    if (version_ < vyr3a_capture::kVersionCalls &&
        ((type == kChunkAeInit && have_ae_init_) || (type == kChunkAwbInit && have_awb_init_))) {
        err = where() + ": a second " + chunk_name_ + " chunk (a capture of this version holds one)";
        return false;
    }
    if (type == kChunkAeInit) {
        // The order is that of write_init: the record, the main NVRAM, the sub NVRAM. The pointers
        // in the record are still zero afterwards, until next() calls bind.
        if (!br.fixed(&init_.ae, kAeInitSize, "AE init record", e) ||
            !br.blob(init_.ae_nvram[0], kNvramSize, true, "main NVRAM record", e) ||
            !br.blob(init_.ae_nvram[1], kNvramSize, true, "sub NVRAM record", e) || !br.done(e))
            return fail();
        have_ae_init_ = true;
    } else if (type == kChunkAwbInit) {
        if (!br.blob(init_.awb, kAwbInitSize, false, "AWB init record", e) || !br.done(e)) return fail();
        have_awb_init_ = true;
    }
    return true;
}

// The end marker: the number of calls (and the dropped calls of each half) from version 3 on,
// of frames before; it must match what was read, and the file ends after it.
CaptureReader::Item CaptureReader::read_end(const std::vector<uint8_t>& bytes, uint64_t base, std::string& err) {
    BlobReader br(bytes, base);
    std::string e;
    auto fail = [&]() {
        err = where() + ": " + e;
        return Item::Error;
    };
    uint32_t n = 0;
    if (version_ >= vyr3a_capture::kVersionCalls) {
        // The three numbers fill the 12 bytes of kCallsEndPayload. The dropped counts are only
        // kept, while the call count is compared with the chunks read.
        if (!br.u32v(n, "call count", e) || !br.u32v(dropped_[0], "dropped AE calls", e) ||
            !br.u32v(dropped_[1], "dropped AWB calls", e) || !br.done(e))
            return fail();
        if (n != calls_) {
            err = where() + ": the end marker counts " + std::to_string(n) + " calls but " + std::to_string(calls_) +
                  " were read";
            return Item::Error;
        }
        return end_of_capture(err);
    }
    if (!br.u32v(n, "frame count", e) || !br.done(e)) return fail();
    // The checksums guard the inside of each chunk and cannot show that a whole chunk is gone.
    // With 100 in the marker and 99 frames read, this comparison does.
    if (n != frames_) {
        err = where() + ": the end marker counts " + std::to_string(n) + " frames but " + std::to_string(frames_) +
              " were read";
        return Item::Error;
    }
    return end_of_capture(err);
}

// A frame of a capture before version 3: the inputs of both halves and the recorded outputs.
CaptureReader::Item CaptureReader::read_frame(const std::vector<uint8_t>& bytes, uint64_t base, std::string& err) {
    BlobReader br(bytes, base);
    std::string e;
    auto fail = [&]() {
        err = where() + ": " + e;
        return Item::Error;
    };
    // Both initialisation records must be there, since next() hands them out only as a pair and a
    // frame before them would reach the caller without its setup.
    if (!have_ae_init_ || !have_awb_init_) {
        err = where() + ": frame before the initialisation records";
        return Item::Error;
    }
    CapturedFrame& fr = frame_;
    // The AE record is needed right away, as the line sizes in it decide how long the statistics
    // blobs below have to be.
    if (!br.u32v(fr.index, "frame index", e) || !br.fixed(&fr.ae_in, kAeInSize, "AE input record", e)) return fail();
    const char* names[2] = {"main", "sub"};
    SYNC_AE_INPUT_INFO_STRUCT* ch[2] = {&fr.ae_in.main_ch, &fr.ae_in.sub_ch};
    for (int c = 0; c < 2; ++c) {
        CapturedAeCam& k = fr.ae_cam[c];
        std::string what = std::string(names[c]) + " P-line record";
        if (!br.blob(k.pline, kPlineSize, true, what.c_str(), e)) return fail();
        // Without a P-line record the expected table size stays 0, so a table that has no record
        // to belong to is refused.
        size_t n = 0;
        if (!k.pline.empty()) {
            uint32_t num;
            // The count is copied out of the raw bytes at its offset in the record. It is checked
            // before it is multiplied, so the expected size has a fixed upper bound.
            std::memcpy(&num, k.pline.data() + offsetof(SYNC_AE_PLINE_INFO_STRUCT, u4IndexNum), 4);
            if (num == 0 || num > kMaxPlineEntries) {
                err = where() + ": " + names[c] + " P-line table has " + std::to_string(num) +
                      " entries, expected 1 to 200 (at offset " + std::to_string(br.offset()) + ")";
                return Item::Error;
            }
            n = num * sizeof(strEvSetting);
        }
        what = std::string(names[c]) + " P-line table";
        if (!br.blob(k.table, n, true, what.c_str(), e)) return fail();
        what = std::string(names[c]) + " NVRAM record";
        if (!br.blob(k.nvram, kNvramSize, true, what.c_str(), e)) return fail();
        uint32_t ls = ch[c]->rAaoBuf.u4LineSize;
        what = std::string(names[c]) + " AE statistics";
        // Below 480 no valid buffer exists, as in write_frame, so the blob has to be empty. From
        // 480 on it may be empty too, for a camera that had a line size but no buffer.
        if (ls < 480) {
            if (!br.blob(k.aao, 0, false, what.c_str(), e)) return fail();
        } else if (!br.blob(k.aao, aao_bytes(ls), true, what.c_str(), e)) {
            return fail();
        }
    }
    if (!br.blob(fr.awb_in, kAwbInSize, false, "AWB input record", e)) return fail();
    const SYNC_AWB_CAM_INFO_STRUCT* cams[2] = {&fr.awb_record()->rMainCam, &fr.awb_record()->rMain2Cam};
    for (int c = 0; c < 2; ++c) {
        uint32_t nx = cams[c]->u4ParentBlkNumX, ny = cams[c]->u4ParentBlkNumY;
        std::string what = std::string(c == 0 ? "main" : "main2") + " child-block statistics";
        // Tested before the multiplication below, which is done in 32 bits and could wrap for
        // counts from a damaged record.
        if (nx > 24 || ny > 18) {
            err = where() + ": " + what + ": parent grid " + std::to_string(nx) + " x " + std::to_string(ny) +
                  " exceeds 24 x 18 (at offset " + std::to_string(br.offset()) + ")";
            return Item::Error;
        }
        if (!br.blob(fr.child[c], 8u * 25u * nx * ny, true, what.c_str(), e)) return fail();
    }
    std::vector<uint8_t> ae_out, awb_out;
    if (!br.blob(ae_out, kAeOutSize, true, "recorded AE output", e) ||
        !br.blob(awb_out, kAwbOutSize, true, "recorded AWB output", e) || !br.done(e))
        return fail();
    // Both outputs must be present to count. The reader fills the same frame_ each time, so when
    // this is false the output records still hold an earlier frame's values and must not be used.
    fr.has_outputs = !ae_out.empty() && !awb_out.empty();
    if (fr.has_outputs) {
        std::memcpy(&fr.ae_out, ae_out.data(), kAeOutSize);
        std::memcpy(&fr.awb_out, awb_out.data(), kAwbOutSize);
    }
    // Comes after the last blob, because refilling a vector may move its memory and leave a
    // pointer set earlier dangling.
    fr.bind();
    ++frames_;
    return Item::Frame;
}

// Returns the next item of the capture, or Error with the reason. The reader keeps one frame, one
// AE call, one AWB call and one feature control and overwrites them when the next of the kind is
// read, so a caller that needs an earlier one has to copy it.
CaptureReader::Item CaptureReader::next(std::string& err) {
    // One chunk a pass; only a version-1 or -2 initialisation chunk that leaves the other one to
    // come loops.
    for (;;) {
        uint32_t type = 0, len = 0;
        if (!read_chunk_header(type, len, err)) return Item::Error;
        // The length has passed the checks of read_chunk_header, so this allocation is bounded by
        // the chunk type and by the size of the file.
        std::vector<uint8_t> payload(len);
        if (!read_payload(len, payload, err)) return Item::Error;
        const bool call_chunk = is_call_chunk(type);
        // From version 2 on a frame's payload is one zstd frame; its blobs are then read from the
        // decompressed bytes, and offsets in messages count within them.
        const bool packed = (type == kChunkFrame && version_ >= 2) || call_chunk;
        if (packed && !unpack(payload, call_chunk, err)) return Item::Error;
        if (packed) chunk_name_ += ", decompressed";
        // The readers below work on one view of the payload, whether it was compressed or not. The
        // base for a plain payload skips the chunk's 8-byte header, so that offsets in messages
        // are true file offsets.
        const std::vector<uint8_t>& bytes = packed ? unpacked_ : payload;
        const uint64_t base = packed ? 0 : chunk_offset_ + 8;
        if (type == kChunkProps) return read_properties(payload, err);
        if (type == kChunkAeInit || type == kChunkAwbInit) {
            if (!read_init_chunk(type, bytes, base, err)) return Item::Error;
            if (version_ >= vyr3a_capture::kVersionCalls) {
                init_.bind();
                return type == kChunkAeInit ? Item::AeInit : Item::AwbInit;
            }
            // The two records may come in either order. Init is returned once, at the second of
            // them, and only then are the pointers bound.
            if (have_ae_init_ && have_awb_init_) {
                init_.bind();
                return Item::Init;
            }
            continue;
        }
        if (type == kChunkEnd) return read_end(bytes, base, err);
        if (call_chunk) return read_call_chunk(type, bytes, base, err);
        // Only the frame type is left here: read_chunk_header has refused unknown types, and the
        // others have returned above.
        return read_frame(bytes, base, err);
    }
}

// ---- version 3: calls as chunks of their own ----

void CapturedAeCall::bind() {
    // Binds the two cameras as CapturedFrame::bind does, and its pointers are likewise good only
    // while the vectors of this object keep their memory.
    SYNC_AE_INPUT_INFO_STRUCT* ch[2] = {&in.main_ch, &in.sub_ch};
    for (int c = 0; c < 2; ++c) {
        CapturedAeCam& k = cam[c];
        auto* pl = k.pline.empty() ? nullptr : reinterpret_cast<SYNC_AE_PLINE_INFO_STRUCT*>(k.pline.data());
        if (pl != nullptr) pl->pEvSetting = k.table.empty() ? nullptr : reinterpret_cast<strEvSetting*>(k.table.data());
        ch[c]->pPlineInfo = pl;
        ch[c]->pAeNvram = k.nvram.empty() ? nullptr : reinterpret_cast<SYNC_AE_NVRAM_STRUCT*>(k.nvram.data());
        ch[c]->rAaoBuf.pAaoBuf = k.aao.empty() ? nullptr : k.aao.data();
    }
}

void CapturedAwbCall::bind() {
    SYNC_AWB_INPUT_INFO_STRUCT* a = record();
    // A call may have been recorded without an input record, in which case there is nothing to
    // bind.
    if (a == nullptr) return;
    a->rMainCam.pAaoBuf = child[0].empty() ? nullptr : child[0].data();
    a->rMain2Cam.pAaoBuf = child[1].empty() ? nullptr : child[1].data();
}

CaptureReader::Item CaptureReader::read_call_chunk(uint32_t type, const std::vector<uint8_t>& payload, uint64_t base,
                                                   std::string& err) {
    using namespace vyr3a_capture;
    // The chunk's name was made from calls_ before the count goes up below, so the first call
    // appears as "call 0" in messages.
    BlobReader br(payload, base);
    std::string e;
    auto fail = [&]() {
        err = where() + ": " + e;
        return Item::Error;
    };
    if (type == kChunkFeature) {
        CapturedFeature& f = feature_;
        if (!br.u32v(f.half, "half", e) || !br.u32v(f.after_calls, "call count", e) || !br.u32v(f.cmd, "command", e) ||
            !br.u32v(f.rc, "result code", e))
            return fail();
        if (f.half > kHalfAwb) {
            err = where() + ": half " + std::to_string(f.half) + " (0 is AE, 1 AWB)";
            return Item::Error;
        }
        // The record the command filled, as long as the command's record, or empty.
        size_t n = 0;
        // Only the debug-info command of each half fills a record. For any other command n stays
        // 0, and the blob that follows must be empty.
        if (f.half == kHalfAe && f.cmd == SYNC_AE_FEATURE_GET_DEBUG_INFO)
            n = sizeof(dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T);
        else if (f.half == kHalfAwb && f.cmd == SYNC_AWB_FEATURE_GET_DEBUG_INFO)
            n = sizeof(dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T);
        if (!br.blob(f.filled, n, true, "filled record", e) || !br.done(e)) return fail();
        return Item::Feature;
    }
    if (!(type == kChunkAeCall
              ? br.u32v(ae_call_.number, "call number", e) && br.u32v(ae_call_.rc, "result code", e)
              : br.u32v(awb_call_.number, "call number", e) && br.u32v(awb_call_.rc, "result code", e)))
        return fail();
    // Feature controls have returned above and are not counted, so calls_ covers the AE and AWB
    // calls together, which is what the end marker states.
    ++calls_;
    if (type == kChunkAeCall) {
        CapturedAeCall& c = ae_call_;
        std::vector<uint8_t> rec;
        if (!br.blob(rec, kAeInSize, true, "AE input record", e)) return fail();
        c.has_in = !rec.empty();
        // Reset even when the call has no input record. Otherwise the buffers of the previous AE
        // call would remain and seem to belong to this one.
        for (CapturedAeCam& k : c.cam) k = CapturedAeCam{};
        if (c.has_in) {
            std::memcpy(&c.in, rec.data(), kAeInSize);
            const char* names[2] = {"main", "sub"};
            const SYNC_AE_INPUT_INFO_STRUCT* ch[2] = {&c.in.main_ch, &c.in.sub_ch};
            for (int i = 0; i < 2; ++i) {
                CapturedAeCam& k = c.cam[i];
                std::string what = std::string(names[i]) + " P-line record";
                if (!br.blob(k.pline, kPlineSize, true, what.c_str(), e)) return fail();
                size_t n = 0;
                if (!k.pline.empty()) {
                    uint32_t num;
                    std::memcpy(&num, k.pline.data() + offsetof(SYNC_AE_PLINE_INFO_STRUCT, u4IndexNum), 4);
                    // Unlike in a frame, an unusual entry count is not an error here. The expected
                    // table size follows from what pline_entries makes of it, so the writer of
                    // these chunks has to apply the same function.
                    n = pline_entries(num) * sizeof(strEvSetting);
                }
                what = std::string(names[i]) + " P-line table";
                if (!br.blob(k.table, n, true, what.c_str(), e)) return fail();
                what = std::string(names[i]) + " NVRAM record";
                if (!br.blob(k.nvram, kNvramSize, true, what.c_str(), e)) return fail();
                what = std::string(names[i]) + " AE statistics";
                const uint64_t stats = ae_stats_bytes(ch[i]->rAaoBuf.u4LineSize);
                // Statistics too large for the chunk bound are expected as an empty blob, and the
                // call stays readable without them. The size is kept in 64 bits until it has been
                // compared, so that it is not cut off by the cast.
                if (stats > kMaxChunk) {
                    if (!br.blob(k.aao, 0, false, what.c_str(), e)) return fail();
                } else if (!br.blob(k.aao, static_cast<size_t>(stats), true, what.c_str(), e)) {
                    return fail();
                }
            }
        }
        std::vector<uint8_t> out;
        if (!br.blob(out, kAeOutSize, true, "AE output record", e) || !br.done(e)) return fail();
        c.has_out = !out.empty();
        if (c.has_out) std::memcpy(&c.out, out.data(), kAeOutSize);
        // Without an input record no pointers are bound, and c.in still holds what an earlier call
        // left there. has_in has to be checked before it is used.
        if (c.has_in) c.bind();
        return Item::AeCall;
    }
    CapturedAwbCall& c = awb_call_;
    if (!br.blob(c.in, kAwbInSize, true, "AWB input record", e)) return fail();
    // Cleared ahead of the test, so that a call without an input record does not keep the
    // statistics of the call before it.
    c.child[0].clear();
    c.child[1].clear();
    if (!c.in.empty()) {
        const SYNC_AWB_CAM_INFO_STRUCT* cams[2] = {&c.record()->rMainCam, &c.record()->rMain2Cam};
        for (int i = 0; i < 2; ++i) {
            const uint32_t nx = cams[i]->u4ParentBlkNumX, ny = cams[i]->u4ParentBlkNumY;
            std::string what = std::string(i == 0 ? "main" : "main2") + " child-block statistics";
            // A grid beyond the limits gives an expected size of 0, so its statistics must be
            // absent, whereas read_frame refuses such a grid outright. The limits are tested
            // first, and child_stats_bytes is called only for a grid within them.
            const size_t n = nx > kMaxParentX || ny > kMaxParentY ? 0 : static_cast<size_t>(child_stats_bytes(nx, ny));
            if (!br.blob(c.child[i], n, true, what.c_str(), e)) return fail();
        }
    }
    std::vector<uint8_t> out;
    if (!br.blob(out, kAwbOutSize, true, "AWB output record", e) || !br.done(e)) return fail();
    // As for an AE call, the output record is overwritten only when one was stored, so c.out may
    // hold an earlier call's values while has_out is false.
    c.has_out = !out.empty();
    if (c.has_out) std::memcpy(&c.out, out.data(), kAwbOutSize);
    c.bind();
    return Item::AwbCall;
}

}  // namespace vyr3a_tools
