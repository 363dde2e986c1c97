#pragma once
// The world's short memory of its own behaviour: marks of about the last minute.
#include <cstdint>
#include <string>
#include <vector>

namespace nappaw {

class RunLoop;

class PetMarkLog {
public:
    struct Entry {
        std::int64_t at;  // wall clock, epoch milliseconds
        std::string text;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Marks older than this are dropped when the next mark arrives.
    static constexpr std::int64_t kKeepMillis = 60'000;

    explicit PetMarkLog(const RunLoop& clock) : clock_(clock) {}

    void append(std::string text);
    const std::vector<Entry>& entries() const { return entries_; }

private:
    const RunLoop& clock_;
    std::vector<Entry> entries_;
};

}  // namespace nappaw
