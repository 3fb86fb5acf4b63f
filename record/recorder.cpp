// The recorder: the two wrapper instances, one single-producer ring of slots per half and the
// writer thread. The HAL's thread reads "debug.sync2a.record" once per call, copies the call
// into a free slot of its half's ring (or counts it as dropped) and publishes it with one
// atomic store; it never allocates, locks or touches a file. The writer thread allocates the
// slots when recording is first switched on, turns published slots into capture chunks and
// writes each capture through a temporary file, renamed when the capture is handed over
// (property back to 0, flush(), destroyInstance, process exit).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "record/call_copy.h"
#include "record/capture_chunks.h"
#include "record/capture_file.h"
#include "record/record_platform.h"
#include "record/slot_copy.h"
#include "vyr3a/record.h"

namespace vyr3a_record {
namespace {

using namespace vyr3a_capture;

constexpr uint32_t kMaxSlots = 900;

// Each slot starts with its chunk type, the capture number it belongs to and its length.
constexpr size_t kSlotHeader = 16;

struct Ring {
    uint8_t* mem = nullptr;
    size_t slot_bytes = 0;
    uint32_t count = 0;
    alignas(64) std::atomic<uint64_t> head{0};  // written by the half's thread
    alignas(64) std::atomic<uint64_t> tail{0};  // written by the writer thread
    std::atomic<uint32_t> dropped{0};
    std::atomic<size_t> too_big{0};  // the size of a call that did not fit a slot, for one log line

    uint8_t* slot(uint64_t i) const { return mem + (i % count) * slot_bytes; }
};

struct Rings {
    Ring half[2];
    std::unique_ptr<uint8_t[]> memory;
};

// The slots once the recorder has gone at process exit (still reachable, so no leak is reported).
Rings* g_kept_at_exit = nullptr;

uint32_t rd32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

class Recorder {
public:
    Recorder() {
        // Recording asked for before the first call gets its slots before that call.
        observe(record_slots_property());
        thread_ = std::thread([this] { run(); });
        if (requested_.load() > 0) {
            std::unique_lock<std::mutex> lock(start_mutex_);
            start_cv_.wait(lock, [this] { return allocation_tried_; });
        }
    }
    ~Recorder() {
        stop_.store(true, std::memory_order_release);
        if (thread_.joinable()) thread_.join();
        // A HAL thread may still be inside a call while the process ends: later calls find no
        // ring, and the slots stay allocated for one that is still copying.
        rings_.store(nullptr, std::memory_order_release);
        g_kept_at_exit = owned_.release();
    }

    // Reads nothing itself: `n` is the property as the caller read it. Returns the slot
    // count in force (0: not recording).
    int observe(int n) {
        if (n < 0) n = 0;
        const int prev = requested_.exchange(n, std::memory_order_acq_rel);
        if (prev > 0 && n == 0) epoch_.fetch_add(1, std::memory_order_acq_rel);
        return n;
    }
    void hand_over() { epoch_.fetch_add(1, std::memory_order_acq_rel); }
    uint32_t epoch() const { return epoch_.load(std::memory_order_acquire); }
    Ring* ring(uint32_t half) {
        Rings* r = rings_.load(std::memory_order_acquire);
        return r == nullptr ? nullptr : &r->half[half];
    }
    void drop_early(uint32_t half) { early_drops_[half].fetch_add(1, std::memory_order_relaxed); }
    void note_line_size(uint32_t ls) {
        if (ls > max_line_.load(std::memory_order_relaxed)) max_line_.store(ls, std::memory_order_relaxed);
    }

    vyr3a::record::Status status() {
        vyr3a::record::Status s{};
        s.captures_written = written_.load();
        s.write_failures = failed_.load();
        Rings* r = rings_.load(std::memory_order_acquire);
        s.slots = r == nullptr ? 0 : r->half[0].count;
        uint64_t pending = 0;
        if (r != nullptr)
            for (Ring& g : r->half) pending += g.head.load() - g.tail.load();
        if (open_.load() && epoch() != open_epoch_.load()) ++pending;
        s.pending = static_cast<uint32_t>(pending);
        s.dropped = dropped_total_.load();
        return s;
    }

private:
    void run();
    void allocate(uint32_t n);
    bool drain(Rings* r, bool everything);
    void write_entry(const uint8_t* slot);
    void close_capture();

    std::atomic<int> requested_{0};
    std::atomic<uint32_t> epoch_{0};
    std::atomic<Rings*> rings_{nullptr};
    std::atomic<uint32_t> early_drops_[2] = {{0}, {0}};
    std::atomic<uint32_t> max_line_{kMinAeLineSize};
    std::atomic<bool> stop_{false};
    std::atomic<uint32_t> written_{0}, failed_{0}, dropped_total_{0};
    std::atomic<bool> open_{false};
    std::atomic<uint32_t> open_epoch_{0};
    std::mutex start_mutex_;
    std::condition_variable start_cv_;
    bool allocation_tried_ = false;  // under start_mutex_: the first allocation was attempted
    std::thread thread_;

    // Writer thread only.
    std::unique_ptr<Rings> owned_;
    CaptureFile file_;
    bool failed_capture_ = false;
    uint32_t captures_ = 0, calls_ = 0;
    bool told_slots_ = false;
};

Recorder& recorder() {
    static Recorder r;
    return r;
}

void Recorder::allocate(uint32_t n) {
    if (n > kMaxSlots) {
        log_line("debug.sync2a.record = %u is above %u; recording with %u slots", n, kMaxSlots, kMaxSlots);
        n = kMaxSlots;
    }
    const size_t ae_feature = kSlotHeader + 20 + feature_filled_bytes(kHalfAe, 1);
    const size_t awb_feature = kSlotHeader + 20 + feature_filled_bytes(kHalfAwb, 0);
    size_t bytes[2] = {kSlotHeader + ae_call_bytes(max_line_.load()),
                       kSlotHeader + awb_call_bytes(kMaxParentX, kMaxParentY)};
    if (bytes[0] < ae_feature) bytes[0] = ae_feature;
    if (bytes[1] < awb_feature) bytes[1] = awb_feature;
    for (size_t& b : bytes) b = (b + 63) & ~size_t{63};
    auto r = std::make_unique<Rings>();
    const size_t total = (bytes[0] + bytes[1]) * n;
    r->memory.reset(new (std::nothrow) uint8_t[total]);
    if (!r->memory) {
        log_line("cannot allocate %u slots of %zu + %zu bytes; not recording", n, bytes[0], bytes[1]);
        {
            std::lock_guard<std::mutex> lock(start_mutex_);
            allocation_tried_ = true;
        }
        start_cv_.notify_all();
        return;
    }
    // Every page is touched here, so that the HAL's thread never takes a page fault in a slot.
    std::memset(r->memory.get(), 0, total);
    uint8_t* p = r->memory.get();
    for (int h = 0; h < 2; ++h) {
        r->half[h].mem = p;
        r->half[h].slot_bytes = bytes[h];
        r->half[h].count = n;
        p += bytes[h] * n;
    }
    log_line("recording: %u slots per half, %zu bytes per AE slot, %zu per AWB slot, %zu bytes in all", n, bytes[0],
             bytes[1], total);
    owned_ = std::move(r);
    {
        std::lock_guard<std::mutex> lock(start_mutex_);
        rings_.store(owned_.get(), std::memory_order_release);
        allocation_tried_ = true;
    }
    start_cv_.notify_all();
}

void Recorder::write_entry(const uint8_t* slot) {
    const uint32_t type = rd32(slot), len = rd32(slot + 8);
    if (!file_.is_open() && !failed_capture_) {
        std::string err;
        if (!file_.open(capture_dir(), captures_, err)) {
            log_line("capture %u not written: %s", captures_, err.c_str());
            failed_capture_ = true;
        } else {
            std::string props;
            for (const auto& kv : current_properties()) props += kv.first + "=" + kv.second + "\n";
            if (!file_.chunk(kChunkProps, reinterpret_cast<const uint8_t*>(props.data()), props.size(), false, err)) {
                log_line("capture %u not written: %s", captures_, err.c_str());
                file_.abandon();
                failed_capture_ = true;
            }
        }
    }
    if (failed_capture_) return;
    const bool is_call = type == kChunkAeCall || type == kChunkAwbCall;
    std::string err;
    if (!file_.chunk(type, slot + kSlotHeader, len, is_call || type == kChunkFeature, err)) {
        log_line("capture %u not written: %s", captures_, err.c_str());
        file_.abandon();
        failed_capture_ = true;
        return;
    }
    if (is_call) ++calls_;
}

void Recorder::close_capture() {
    Rings* r = rings_.load(std::memory_order_acquire);
    uint32_t dropped[2] = {early_drops_[0].exchange(0), early_drops_[1].exchange(0)};
    if (r != nullptr) {
        for (int h = 0; h < 2; ++h) {
            dropped[h] += r->half[h].dropped.exchange(0);
            const size_t big = r->half[h].too_big.exchange(0);
            if (big != 0)
                log_line("%s calls of %zu bytes do not fit the %zu-byte slots and were dropped", h == 0 ? "AE" : "AWB",
                         big, r->half[h].slot_bytes - kSlotHeader);
        }
    }
    dropped_total_.fetch_add(dropped[0] + dropped[1]);
    if (file_.is_open()) {
        std::string path, err;
        if (file_.close(calls_, dropped[0], dropped[1], path, err)) {
            log_line("capture written: %s (%u calls, %u AE and %u AWB calls dropped)", path.c_str(), calls_, dropped[0],
                     dropped[1]);
            written_.fetch_add(1);
        } else {
            log_line("capture %u not written: %s", captures_, err.c_str());
            failed_.fetch_add(1);
        }
    } else if (failed_capture_) {
        failed_.fetch_add(1);
    }
    failed_capture_ = false;
    calls_ = 0;
    ++captures_;
    open_.store(false);
}

// Writes the published entries of the open capture (or opens one for the first entry);
// `everything` takes the entries of later captures as well. Returns whether it wrote any.
bool Recorder::drain(Rings* r, bool everything) {
    bool did = false;
    for (Ring& g : r->half) {
        for (;;) {
            const uint64_t t = g.tail.load(std::memory_order_relaxed);
            if (t == g.head.load(std::memory_order_acquire)) break;
            const uint8_t* slot = g.slot(t);
            const uint32_t e = rd32(slot + 4);
            if (!open_.load()) {
                open_epoch_.store(e);
                open_.store(true);
            } else if (e > open_epoch_.load() && !everything) {
                break;  // belongs to the next capture
            }
            write_entry(slot);
            g.tail.store(t + 1, std::memory_order_release);
            did = true;
        }
    }
    return did;
}

void Recorder::run() {
    for (;;) {
        const bool stopping = stop_.load(std::memory_order_acquire);
        const int n = requested_.load(std::memory_order_acquire);
        Rings* r = rings_.load(std::memory_order_acquire);
        if (n > 0 && r == nullptr && !told_slots_) {
            allocate(static_cast<uint32_t>(n));
            r = rings_.load(std::memory_order_acquire);
            if (r == nullptr) told_slots_ = true;  // the allocation failed; said once
        } else if (n > 0 && r != nullptr && static_cast<uint32_t>(n) != r->half[0].count && !told_slots_) {
            log_line("debug.sync2a.record = %d: keeps the %u slots it has", n, r->half[0].count);
            told_slots_ = true;
        }
        if (stopping) {
            // The process ends: whatever was recorded is written, as one capture at most.
            if (r != nullptr)
                while (drain(r, true)) {
                }
            if (open_.load()) close_capture();
            return;
        }
        bool did = r != nullptr && drain(r, false);
        // A capture is complete once it was handed over and no entry of it is left.
        if (open_.load() && epoch() != open_epoch_.load() && !(r != nullptr && drain(r, false))) {
            close_capture();
            did = true;
        }
        if (!did) {
            const bool busy = n > 0 || open_.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(busy ? 2 : 20));
        }
    }
}

// What one half's wrapper does around each call, on the half's own thread.
class Producer {
public:
    explicit Producer(uint32_t half) : half_(half) {}

    // Reads the property; when recording, makes sure the capture starts with this half's
    // initialisation and returns a slot for the call (nullptr: not recorded).
    uint8_t* begin(size_t& cap) {
        Recorder& rec = recorder();
        if (rec.observe(record_slots_property()) == 0) return nullptr;
        Ring* g = rec.ring(half_);
        if (g == nullptr) {
            rec.drop_early(half_);
            return nullptr;
        }
        epoch_ = rec.epoch();
        if (epoch_ != started_ && has_init_) {
            uint8_t* s = reserve(*g);
            if (s == nullptr) return nullptr;
            SlotWriter w(s + kSlotHeader, g->slot_bytes - kSlotHeader);
            put_init(w);
            commit(half_ == kHalfAe ? kChunkAeInit : kChunkAwbInit, w);
        }
        started_ = epoch_;
        uint8_t* s = reserve(*g);
        if (s != nullptr) cap = g->slot_bytes - kSlotHeader;
        return s == nullptr ? nullptr : s + kSlotHeader;
    }

    // Publishes the call copied into the slot, or counts it as dropped when it did not fit.
    void commit(uint32_t type, const SlotWriter& w) {
        Ring* g = recorder().ring(half_);
        const uint64_t h = g->head.load(std::memory_order_relaxed);
        if (!w.ok()) {
            g->dropped.fetch_add(1, std::memory_order_relaxed);
            g->too_big.store(g->slot_bytes, std::memory_order_relaxed);
            return;
        }
        uint8_t* s = g->slot(h);
        wr32(s, type);
        wr32(s + 4, epoch_);
        wr32(s + 8, static_cast<uint32_t>(w.size()));
        kSlotCopy.published();
        g->head.store(h + 1, std::memory_order_release);
    }

    // One main call of this half: its inputs copied before it runs (the library writes into
    // the AWB input record), then its result code and outputs, and the slot published; with no
    // slot the call runs alone. `put_inputs(w, number)`, `call()`, `put_outputs(w, rc)`.
    template <class PutInputs, class Call, class PutOutputs>
    uint32_t record_call(uint32_t type, PutInputs put_inputs, Call call, PutOutputs put_outputs) {
        const uint32_t number = next_number();
        size_t cap = 0;
        uint8_t* slot = begin(cap);
        if (slot == nullptr) return call();
        SlotWriter w(slot, cap);
        put_inputs(w, number);
        const uint32_t rc = call();
        put_outputs(w, rc);
        commit(type, w);
        return rc;
    }

    // A feature-control call of this half, after it ran, with what it filled.
    void record_feature(uint32_t cmd, uint32_t rc, void* pIn) {
        size_t cap = 0;
        uint8_t* slot = begin(cap);
        if (slot == nullptr) return;
        SlotWriter w(slot, cap);
        put_feature(w, half_, calls_, cmd, rc, pIn, feature_filled_bytes(half_, cmd));
        commit(kChunkFeature, w);
    }

    uint32_t next_number() { return calls_++; }
    uint32_t calls() const { return calls_; }
    // A new initialisation was kept: it goes into the ring before the half's next call.
    void new_init() {
        has_init_ = true;
        started_ = UINT32_MAX;
    }

protected:
    virtual void put_init(SlotWriter& w) = 0;
    ~Producer() = default;

private:
    uint8_t* reserve(Ring& g) {
        const uint64_t h = g.head.load(std::memory_order_relaxed);
        if (h - g.tail.load(std::memory_order_acquire) >= g.count) {
            g.dropped.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        return g.slot(h);
    }

    uint32_t half_;
    uint32_t calls_ = 0;
    uint32_t epoch_ = 0;
    uint32_t started_ = UINT32_MAX;
    bool has_init_ = false;
};

class RecordingSyncAe final : public XelSyncAe, private Producer {
public:
    explicit RecordingSyncAe(XelSyncAe* inner) : Producer(kHalfAe), inner_(inner) {}

    void destroyInstance() override {
        inner_->destroyInstance();
        recorder().hand_over();
        delete this;
    }
    uint32_t SyncAeInit(void* pInit) override {
        const uint32_t rc = inner_->SyncAeInit(pInit);
        if (rc == S_SYNC_OK && pInit != nullptr) {
            const auto* in = static_cast<const SYNC_AE_INIT_INFO_STRUCT*>(pInit);
            init_ = *in;
            const SYNC_AE_NVRAM_STRUCT* nv[2] = {in->rMainCam.pAeNvram, in->rSubCam.pAeNvram};
            SYNC_AE_CAM_INIT_STRUCT* cam[2] = {&init_.rMainCam, &init_.rSubCam};
            for (int c = 0; c < 2; ++c) {
                if (nv[c] != nullptr) nvram_[c] = *nv[c];
                cam[c]->pAeNvram = nv[c] != nullptr ? &nvram_[c] : nullptr;
            }
            new_init();
        }
        return rc;
    }
    uint32_t SyncAeMain(SYNC_AE_INPUT_STRUCT* pIn, SYNC_AE_OUTPUT_STRUCT* pOut) override {
        return record_call(
            kChunkAeCall,
            [&](SlotWriter& w, uint32_t number) {
                if (pIn != nullptr)
                    for (const SYNC_AE_INPUT_INFO_STRUCT* c : {&pIn->main_ch, &pIn->sub_ch})
                        if (c->rAaoBuf.pAaoBuf != nullptr) recorder().note_line_size(c->rAaoBuf.u4LineSize);
                put_ae_inputs(w, number, pIn);
            },
            [&] { return inner_->SyncAeMain(pIn, pOut); },
            [&](SlotWriter& w, uint32_t rc) { put_ae_outputs(w, rc, pOut); });
    }
    uint32_t SyncAeFeatureCtrl(uint32_t cmd, void* pIn, void* pOut) override {
        const uint32_t rc = inner_->SyncAeFeatureCtrl(cmd, pIn, pOut);
        record_feature(cmd, rc, pIn);
        return rc;
    }

private:
    void put_init(SlotWriter& w) override { put_ae_init(w, init_); }

    XelSyncAe* inner_;
    SYNC_AE_INIT_INFO_STRUCT init_{};
    SYNC_AE_NVRAM_STRUCT nvram_[2]{};
};

class RecordingSyncAwb final : public XelSyncAwb, private Producer {
public:
    explicit RecordingSyncAwb(XelSyncAwb* inner) : Producer(kHalfAwb), inner_(inner) {}

    void destroyInstance() override {
        inner_->destroyInstance();
        recorder().hand_over();
        delete this;
    }
    uint32_t SyncAwbInit(void* pInit) override {
        const uint32_t rc = inner_->SyncAwbInit(pInit);
        if (rc == S_SYNC_OK && pInit != nullptr) {
            std::memcpy(&init_, pInit, sizeof init_);
            new_init();
        }
        return rc;
    }
    uint32_t SyncAwbMain(SYNC_AWB_INPUT_INFO_STRUCT* pInput, SYNC_AWB_OUTPUT_INFO_STRUCT* pOutput) override {
        return record_call(
            kChunkAwbCall, [&](SlotWriter& w, uint32_t number) { put_awb_inputs(w, number, pInput); },
            [&] { return inner_->SyncAwbMain(pInput, pOutput); },
            [&](SlotWriter& w, uint32_t rc) { put_awb_outputs(w, rc, pOutput); });
    }
    uint32_t SyncAwbFeatureCtrl(uint32_t cmd, void* pIn, void* pOut) override {
        const uint32_t rc = inner_->SyncAwbFeatureCtrl(cmd, pIn, pOut);
        record_feature(cmd, rc, pIn);
        return rc;
    }

private:
    void put_init(SlotWriter& w) override { put_awb_init(w, init_); }

    XelSyncAwb* inner_;
    SYNC_AWB_INIT_INFO_STRUCT init_{};
};

}  // namespace
}  // namespace vyr3a_record

namespace vyr3a {
namespace record {

XelSyncAe* wrap(XelSyncAe* inner) {
    if (inner == nullptr) return nullptr;
    vyr3a_record::recorder();
    return new vyr3a_record::RecordingSyncAe(inner);
}

XelSyncAwb* wrap(XelSyncAwb* inner) {
    if (inner == nullptr) return nullptr;
    vyr3a_record::recorder();
    return new vyr3a_record::RecordingSyncAwb(inner);
}

void flush() { vyr3a_record::recorder().hand_over(); }

Status status() { return vyr3a_record::recorder().status(); }

}  // namespace record
}  // namespace vyr3a
