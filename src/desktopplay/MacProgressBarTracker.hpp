#pragma once
// The bookkeeping and the decisions of the progress-bar watch: which scanned bars have been
// seen rising (so a still or decorative bar is never watched), and, while the pet watches
// one, what it does next: walk under the filling edge, follow it, paw at it now and then,
// celebrate the end, give up when it stalls or is lost. Pure: reads no clock; times are
// uptime seconds from the caller, coordinates playground points (x right, y down).
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace nappaw {

// One reading of the watched bar.
struct MacProgressBarSample {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double normalizedValue = 0;  // nominally 0 … 1
    std::int64_t windowID = 0;
    // Zero coordinates of either sign compare alike (== on doubles).
    friend bool operator==(const MacProgressBarSample&, const MacProgressBarSample&) = default;
};

enum class MacProgressBarAction : std::uint8_t {
    none,               // stay, facing as decided
    approach,           // first move toward targetX
    trackLeadingEdge,   // keep following targetX
    pawLeadingEdge,     // paw at the leading edge
    celebrateComplete,  // the bar has completed
    giveUp,             // the watch is over
};
std::string_view caseName(MacProgressBarAction action);

struct MacProgressBarDecision {
    MacProgressBarAction action = MacProgressBarAction::none;
    double targetX = 0;  // where the pet should stand
    bool faceRight = false;
    friend bool operator==(const MacProgressBarDecision&, const MacProgressBarDecision&) = default;
};

class MacProgressBarTracker {
public:
    static constexpr double kLiveRise = 0.012;
    static constexpr double kCompleteForObservation = 0.98;
    static constexpr double kCompleteForCelebration = 0.99;
    static constexpr double kRiseNoise = 0.0001;
    static constexpr double kAllowedDip = 0.05;
    static constexpr double kStallGiveUpSeconds = 12;
    static constexpr double kPawNeedsRiseWithinSeconds = 5;
    static constexpr double kPawIntervalBase = 3.2;
    static constexpr double kPawIntervalStep = 0.2;
    static constexpr double kPawIntervalMax = 4.8;
    static constexpr double kTargetLeadPetSizes = 0.35;
    static constexpr double kPawReachPetSizes = 0.45;
    static constexpr double kDefaultPetSize = 104;
    // The observed map is pruned above this many entries, keeping those seen lately.
    static constexpr std::size_t kPruneAboveEntries = 16;
    static constexpr double kPruneKeepSeconds = 60;

    // Every field back to its start.
    void reset();

    // Records one scanned bar under `key` (the bar's element hash, never 0) and answers
    // whether it has been seen rising since it was first offered.
    bool observe(std::int64_t key, double value, double now);

    // The next action for the watched bar; no sample: the bar was not found.
    MacProgressBarDecision decide(const std::optional<MacProgressBarSample>& sample, double petX, double petSize,
                                  double now);

    // Read-outs for tests and logs.
    std::optional<std::int64_t> activeWindowID() const { return activeWindowID_; }
    int pawCount() const { return pawCount_; }
    double nextPawInterval() const { return nextPawInterval_; }
    std::size_t observedCount() const { return observed_.size(); }

private:
    struct ObservedBar {
        double firstValue = 0;
        double lastValue = 0;
        double lastSeenAt = 0;
        bool confirmedLive = false;
    };

    std::unordered_map<std::int64_t, ObservedBar> observed_;
    std::optional<std::int64_t> activeWindowID_;
    double lastValue_ = 0;
    double lastProgressAt_ = 0;
    double lastPawAt_ = 0;
    double nextPawInterval_ = kPawIntervalBase;
    bool hasApproached_ = false;
    bool celebrated_ = false;
    int pawCount_ = 0;
};

}  // namespace nappaw
