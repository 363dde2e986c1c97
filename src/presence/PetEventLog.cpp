/*
 * Folds batches of events into a log that is matched by id, then sorted and trimmed. An event
 * recorded on this device enters without a relay number and waits in the pending set; when a copy
 * bearing a number comes in, the number is stored and the wait ends. Trimming also clears the
 * pending mark of whatever it drops.
 */
#include "presence/PetEventLog.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace nappaw {

namespace {

std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool petEventPrecedes(const PetEvent& a, const PetEvent& b) {
    const auto ta = epochMilliseconds(a.at);
    const auto tb = epochMilliseconds(b.at);
    if (ta != tb) return ta < tb;
    return a.id < b.id;
}

std::vector<PetEvent> PetEventLog::merging(const std::vector<PetEvent>& incoming,
                                           PendingMarking marking) {
    // A damaged cache may repeat an id; the first entry stands so the index stays exact.
    std::unordered_map<std::string, std::size_t> indexById;
    {
        std::unordered_set<std::string> seen;
        std::erase_if(events, [&](const PetEvent& e) { return !seen.insert(e.id).second; });
        for (std::size_t i = 0; i < events.size(); ++i) indexById.emplace(events[i].id, i);
    }

    const auto raiseSyncedSeq = [&](std::int64_t seq) { lastSyncedSeq = std::max(lastSyncedSeq, seq); };

    std::vector<PetEvent> added;
    for (const PetEvent& original : incoming) {
        PetEvent event = original;
        const std::string lowerId = lowercased(original.id);
        // The id is lowered before the lookup, or the same event in another letter case would be
        // logged twice.
        if (lowerId != original.id) {
            event.id = lowerId;
            event.at = roundedToWholeMilliseconds(original.at);
        }
        auto found = indexById.find(event.id);
        if (found != indexById.end()) {
            // A known event can bring nothing but its number; the logged time and payload stand.
            if (!event.seq) continue;
            events[found->second].seq = event.seq;
            pendingUploadIDs.erase(event.id);
            raiseSyncedSeq(*event.seq);
            continue;
        }
        // Positions hold through the loop because sorting waits until after it, so a repeat within
        // the batch is found too.
        indexById.emplace(event.id, events.size());
        events.push_back(event);
        if (event.seq) {
            raiseSyncedSeq(*event.seq);
        } else if (marking == PendingMarking::markPending) {
            pendingUploadIDs.insert(event.id);
        }
        added.push_back(std::move(event));
    }

    std::stable_sort(events.begin(), events.end(), petEventPrecedes);
    if (events.size() > kMaxEvents) {
        const auto dropped = static_cast<std::ptrdiff_t>(events.size() - kMaxEvents);
        // With 503 events the three earliest go, even if just added or not yet uploaded.
        for (auto it = events.begin(); it != events.begin() + dropped; ++it) {
            pendingUploadIDs.erase(it->id);
        }
        events.erase(events.begin(), events.begin() + dropped);
    }
    return added;
}

std::vector<PetEvent> PetEventLog::pendingEvents() const {
    std::vector<PetEvent> pending;
    for (const auto& event : events) {
        if (pendingUploadIDs.contains(event.id)) pending.push_back(event);
    }
    return pending;
}

}  // namespace nappaw
