/*
 * Registers a static callback as the platform's log sink with the object's own address as context,
 * so each line handed to the sink is copied into a vector that the readers copy or search under
 * the same mutex. The property helper sets each key at once and remembers it for its destructor to
 * unset.
 */
#include "support/log_capture.h"

#include "platform/platform.h"

namespace vyr3a_test {

LogCapture::LogCapture() { vyr3a::platform::set_log_sink(&LogCapture::sink, this); }
// Clears the sink instead of putting back an earlier one, so two captures must not overlap in
// time.
LogCapture::~LogCapture() { vyr3a::platform::set_log_sink(nullptr, nullptr); }

void LogCapture::sink(void* ctx, const char* tag, const char* message) {
    auto* self = static_cast<LogCapture*>(ctx);
    std::lock_guard<std::mutex> lock(self->mu_);
    self->lines_.push_back({tag, message});
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_;
}

std::vector<std::string> LogCapture::messages(const char* tag) const {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (tag == nullptr || l.tag == tag) out.push_back(l.message);
    return out;
}

bool LogCapture::contains(const std::string& message) const {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& l : lines_)
        if (l.message == message) return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.clear();
}

ScopedProperties::ScopedProperties(std::vector<std::pair<std::string, std::string>> props) {
    for (auto& p : props) set(p.first, p.second);
}

ScopedProperties::~ScopedProperties() {
    // A null value unsets the key; a value it held before the test is not restored.
    for (auto& k : keys_) vyr3a::platform::set_property(k.c_str(), nullptr);
}

void ScopedProperties::set(const std::string& key, const std::string& value) {
    vyr3a::platform::set_property(key.c_str(), value.c_str());
    keys_.push_back(key);
}

}  // namespace vyr3a_test
