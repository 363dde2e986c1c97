#pragma once
// Fixed knowledge linking the two clip libraries: v4 stand-ins for v5 clips, clips still
// under review, frames at which clips have settled, per-clip rates and jump candidates.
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

// The process-wide set of fallback notes, under its own lock; any thread.
class V5FallbackNoteSet {
public:
    static V5FallbackNoteSet& shared();

    // True when the note was not there yet.
    bool insert(std::string_view note);
    void clear();
    bool contains(std::string_view note) const;
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> notes_;
};

namespace V5MotionCatalog {

// "hang.loop", "hang.climb", "hang.drop".
const ClipIDSet& pendingReviewIDs();

// Process-wide switch, off at start; safe to read and write from any thread.
bool pendingReviewClipsEnabled();
void setPendingReviewClipsEnabled(bool enabled);

const ClipIDMap& v4Fallbacks();          // 44 entries, v5 id → v4 id
const ClipFrameTable& settledExitFrames();  // "tr.sitToStandR" 138, "tr.turnR2L" 56, "tr.standLToCrouch" 53
const ClipFrameTable& trimmedEndFrames();   // "act.lookaround" 187, "tr.loafToSit" 190, "jump.big" 101, "jump.down.s" 87
const ClipRateTable& rateOverrides();       // "tr.turnR2L" 0.8

// The requested v5 id when the v5 library is selected and the clip is usable; else the
// caller's fallback, else the v4 stand-in, else the id itself (with a note under v5).
V5ClipResolution resolve(std::string_view requestedV5ID, MotionLibraryVersion library,
                         const ClipIDSet& available,
                         std::optional<std::string_view> fallbackID = std::nullopt);

// Pending-review clips are unusable while switched off; otherwise usable when available.
bool isClipUsable(std::string_view clipID, const ClipIDSet& available);

// Fallback notes (V5FallbackNoteSet::shared()). True when the note is new.
bool recordFallback(std::string_view note);
void resetFallbackNotes();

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
