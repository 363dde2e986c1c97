#pragma once
// Fixed knowledge linking the two clip libraries: v4 stand-ins for v5 clips, clips still
// under review, frames at which clips have settled, per-clip rates and jump candidates. The
// library's only state, the pending-review switch and the fallback notes, are objects the
// application creates once and hands to whoever resolves clips.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "motion/MotionLibraryVersion.hpp"

namespace nappaw {

// A set of clip ids (for example the v5 ids a catalog can play). Transparent, so
// string_view lookups allocate nothing.
using ClipIDSet = std::set<std::string, std::less<>>;
// Clip id → frame, or clip id → rate.
using ClipFrameTable = std::map<std::string, int, std::less<>>;
using ClipRateTable = std::map<std::string, double, std::less<>>;
using ClipIDMap = std::map<std::string, std::string, std::less<>>;

struct V5ClipResolution {
    std::string requestedV5ID;
    std::string resolvedID;
    bool isV5 = false;
    // "v5: fallback <requested> -> <resolved>", only when v5 was selected and it fell back.
    std::optional<std::string> fallbackLog;

    friend bool operator==(const V5ClipResolution&, const V5ClipResolution&) = default;
};

// The set of fallback notes, under its own lock; any thread.
class V5FallbackNoteSet {
public:
    V5FallbackNoteSet() = default;
    V5FallbackNoteSet(const V5FallbackNoteSet&) = delete;
    V5FallbackNoteSet& operator=(const V5FallbackNoteSet&) = delete;

    // True when the note was not there yet.
    bool insert(std::string_view note);
    void clear();
    bool contains(std::string_view note) const;
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> notes_;
};

// Whether the clips still under review may be played: off at start, and nothing in the
// application turns it on. Read by clip resolution on loader threads while the main actor
// may set it, so it is atomic.
class V5PendingReviewSwitch {
public:
    V5PendingReviewSwitch() = default;
    V5PendingReviewSwitch(const V5PendingReviewSwitch&) = delete;
    V5PendingReviewSwitch& operator=(const V5PendingReviewSwitch&) = delete;

    bool pendingReviewClipsEnabled() const { return enabled_.load(std::memory_order_acquire); }
    void setPendingReviewClipsEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_release); }

private:
    std::atomic<bool> enabled_{false};
};

namespace V5MotionCatalog {

// "hang.loop", "hang.climb", "hang.drop".
const ClipIDSet& pendingReviewIDs();

const ClipIDMap& v4Fallbacks();          // 44 entries, v5 id → v4 id
const ClipFrameTable& settledExitFrames();  // "tr.sitToStandR" 138, "tr.turnR2L" 56, "tr.standLToCrouch" 53
const ClipFrameTable& trimmedEndFrames();   // "act.lookaround" 187, "tr.loafToSit" 190, "jump.big" 101, "jump.down.s" 87
const ClipRateTable& rateOverrides();       // "tr.turnR2L" 0.8

// The requested v5 id when the v5 library is selected and the clip is usable; else the
// caller's fallback, else the v4 stand-in, else the id itself (with a note under v5).
V5ClipResolution resolve(std::string_view requestedV5ID, MotionLibraryVersion library,
                         const ClipIDSet& available, const V5PendingReviewSwitch& pendingReview,
                         std::optional<std::string_view> fallbackID = std::nullopt);

// Pending-review clips are unusable while switched off; otherwise usable when available.
bool isClipUsable(std::string_view clipID, const ClipIDSet& available, const V5PendingReviewSwitch& pendingReview);

// Fallback notes. True when the note is new.
bool recordFallback(V5FallbackNoteSet& notes, std::string_view note);
void resetFallbackNotes(V5FallbackNoteSet& notes);

// The exclusive end frame of a clip that may be cut once settled: one past its tabled frame
// (settled exits first, then trimmed ends) when that frame is one of the exits, capped at
// limit; otherwise limit.
int settledEndFrame(std::string_view clipID, int limit, const std::optional<std::vector<int>>& exits);
// The same rule with the trimmed end frames alone (leaps).
int trimmedEndFrame(std::string_view clipID, int limit, const std::optional<std::vector<int>>& exits);
// Name used by the clip stage's hand-over for settledEndFrame.
inline int settledExitEndFrame(std::string_view clipID, int limit, const std::vector<int>& exits) {
    return settledEndFrame(clipID, limit, exits);
}

// Table rate, else the manifest rate, else the fallback; clamped to 0.8 … 2.5.
double targetRate(std::string_view clipID, std::optional<double> manifestRate, double fallbackRate);
// rate × factor clamped to 0.8 … 2.5 (not a number: 0.8).
double scaledRate(double rate, double factor);

// Jump clips to try for a rise in body lengths (negative: a drop), best first, keeping only
// ids in `available` when given.
std::vector<std::string> jumpCandidates(const ClipIDSet* available, double riseBodies);
std::optional<std::string> firstJumpCandidate(const ClipIDSet* available, double riseBodies);
// Nominal height of a v5 jump clip in body lengths; none for other ids.
std::optional<double> jumpReachBodies(std::string_view clipID);

}  // namespace V5MotionCatalog

// The trimmed end frames under the name the clip stage uses for its effective end frame.
inline const ClipFrameTable& settledEndFrameTable() { return V5MotionCatalog::trimmedEndFrames(); }

}  // namespace nappaw
