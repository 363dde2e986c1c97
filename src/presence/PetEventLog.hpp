#pragma once
// The account's log of pet events: ordered by time, each id once, at most 500 entries,
// with this device's events that still wait for upload.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "presence/PetEvent.hpp"

namespace nappaw {

struct PetEventLog {
    // Bounds the log, the presence cache and the sort.
    static constexpr std::size_t kMaxEvents = 500;

    // Whether incoming events without a relay number are this device's own, to upload.
    enum class PendingMarking { markPending, leaveUnmarked };

    std::vector<PetEvent> events;
    std::set<std::string> pendingUploadIDs;
    std::int64_t lastSyncedSeq = 0;

    // Merges incoming events and returns those new to the log, in incoming order, as
    // appended (ids lower-cased). Afterwards the log is sorted and bounded.
    std::vector<PetEvent> merging(const std::vector<PetEvent>& incoming, PendingMarking marking);

    // The events still waiting for upload, in log order.
    std::vector<PetEvent> pendingEvents() const;

    friend bool operator==(const PetEventLog&, const PetEventLog&) = default;
};

// Log order: by whole milliseconds of `at`, then by id.
bool petEventPrecedes(const PetEvent& a, const PetEvent& b);

}  // namespace nappaw
