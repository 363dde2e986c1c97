#pragma once
// The procedural wiggle of a prop the pet sits in: rests, then rocks, kicks, scoots,
// scratches or shifts, then rests again. One engine per prop, a plain value the world owns
// and steps every frame. Seeded and deterministic for a given seed and sequence of steps.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nappaw {

// Declaration order matters: the weighted choice walks the kinds in this order.
enum class OccupiedPropWiggleEventKind : std::uint8_t {
    gentleRock,
    kickLift,
    scoot,
    scratchBurst,
    bigShift,
    longQuiet,
};

std::string_view rawValue(OccupiedPropWiggleEventKind kind);
std::optional<OccupiedPropWiggleEventKind> occupiedPropWiggleEventKindFrom(std::string_view raw);

// SplitMix64.
struct OccupiedPropWiggleRNG {
    std::uint64_t state = 0;
    std::uint64_t next();
    double unit();                       // [0, 1) from the top 53 bits
    double range(double lo, double hi);  // draws only when hi > lo
    double direction();                  // -1 when the low bit is set, else +1
    bool operator==(const OccupiedPropWiggleRNG&) const = default;
};

struct OccupiedPropWiggleRiderOffset {
    double dx = 0;
    double dy = 0;
    double riderTiltDegrees = 0;
};

struct OccupiedPropWiggleTransform {
    double tiltDegrees = 0;  // positive is clockwise on screen
    double pivotAnchorX = 0.5;
    double pivotAnchorY = 1;
    double offsetX = 0;
    double liftedEdgePt = 0;
    double groundGapPt = 0;
    std::optional<OccupiedPropWiggleEventKind> activeEventKind;

    static const OccupiedPropWiggleTransform identity;
    bool operator==(const OccupiedPropWiggleTransform&) const = default;

    // How a point riding in the prop moves; riderHeight is the rider's anchor height above
    // the prop's bottom edge.
    OccupiedPropWiggleRiderOffset riderOffset(double propWidth, double riderHeight) const;
};

struct OccupiedPropWiggleEventRecord {
    std::string propID;
    OccupiedPropWiggleEventKind kind = OccupiedPropWiggleEventKind::gentleRock;
    double timestampSec = 0;
    double quietGapSec = 0;
    double peakTiltDeg = 0;
    double peakLiftPt = 0;
    double scootDeltaPt = 0;
    double maxGroundGapPt = 0;
    bool exceededLimit = false;
    bool operator==(const OccupiedPropWiggleEventRecord&) const = default;
};

// JSON with keys equal to the field names, all required; a missing key, wrong type or
// unknown kind is nullopt.
std::string encodeOccupiedPropWiggleEventRecord(const OccupiedPropWiggleEventRecord& record);
std::optional<OccupiedPropWiggleEventRecord> decodeOccupiedPropWiggleEventRecord(std::string_view json);

// Upper limits of the tuning file's wiggle values (each lower limit is 0); a value past its
// limit is read as the limit.
// A rest between wiggles longer than ten minutes is a box that never wiggles.
inline constexpr double kWiggleLongestQuietSeconds = 600;
// Quiet mode stretches the rests at most this many times.
inline constexpr double kWiggleQuietScaleLimit = 10;
// Beyond this a box would topple, not rock.
inline constexpr double kWiggleTiltLimitDeg = 30;
// A kick or a scoot moves the box by at most this much (a few of its own widths are far less).
inline constexpr double kWiggleMoveLimitPt = 60;
inline constexpr double kWiggleScratchLimitSeconds = 10;
// The weights are relative; this keeps their sum a finite number.
inline constexpr double kWiggleWeightLimit = 1000;

struct OccupiedPropWiggleTuning {
    double quietMin = 2.0;
    double quietMax = 12.0;
    double wGentle = 3.2;
    double wKick = 2.2;
    double wScoot = 1.6;
    double wScratch = 2.0;
    double wBig = 0.65;
    double wLong = 1.1;
    double gentleMin = 1.0;
    double gentleMax = 3.0;
    double kickMin = 2.0;
    double kickMax = 6.0;
    double scootMin = 2.0;
    double scootMax = 10.0;
    double scratchMin = 0.4;
    double scratchMax = 1.2;
    double bigMin = 4.0;
    double bigMax = 7.0;
    double exitStop = 0.35;
    double quietScale = 2.4;
    bool operator==(const OccupiedPropWiggleTuning&) const = default;
};

// One-dimensional smooth value noise made of segments.
struct SmoothValueNoise1D {
    double t0 = 0;
    double t1 = 0;
    double v0 = 0;
    double v1 = 0;
    void nextSegment(OccupiedPropWiggleRNG& rng);
    double value(double x, OccupiedPropWiggleRNG& rng);
    bool operator==(const SmoothValueNoise1D&) const = default;
};

struct OccupiedPropWiggleEdgeLift {
    double groundGapPt = 0;
    double liftedEdgePt = 0;
};

struct OccupiedPropWiggleEngine {
    struct ActiveEvent {
        OccupiedPropWiggleEventKind kind = OccupiedPropWiggleEventKind::gentleRock;
        double startTime = 0;
        double quietGapSec = 0;
        double elapsed = 0;
        double duration = 0;
        double direction = 1;
        double targetTiltDeg = 0;
        double targetLiftPt = 0;
        double targetScootPt = 0;
        double bounceFactor = 0;
        std::vector<double> burstTimes;
        std::vector<double> burstTilts;
        std::vector<double> burstMicroScoots;
        double scootStartOffsetX = 0;
        double scootTargetOffsetX = 0;
        double maxObservedTiltDeg = 0;
        double maxObservedLiftPt = 0;
        double maxObservedGroundGapPt = 0;
        double tiltLimitDeg = 0;
        double liftLimitPt = 0;
        double scootLimitPt = 0;
        bool operator==(const ActiveEvent&) const = default;
    };

    std::string propID;
    double propWidthPt = 32;
    double minScootOffsetX = 0;
    double maxScootOffsetX = 0;
    bool isOccupied = false;
    bool isStopping = false;
    double stopRemainingSec = 0;
    double stopTotalSec = 0.35;
    double elapsedTotalSec = 0;
    double quietRemainingSec = 0;
    double accumulatedQuietSec = 0;
    std::optional<double> lastMotionEventStartSec;
    int consecutiveShortQuietCount = 0;
    int consecutiveLongQuietCount = 0;
    double quietElapsedSinceLongSec = 0;
    std::optional<double> lastQuietIntervalSec;
    std::optional<OccupiedPropWiggleEventKind> lastEventKind;
    int consecutiveSameCount = 0;
    std::optional<ActiveEvent> activeEvent;
    double tiltDegrees = 0;
    double tiltVelocity = 0;
    double scootOffsetX = 0;
    double scootVelocityX = 0;
    OccupiedPropWiggleRNG rng;
    SmoothValueNoise1D noise;
    OccupiedPropWiggleTransform transform = OccupiedPropWiggleTransform::identity;
    std::vector<OccupiedPropWiggleEventRecord> completedEvents;

    bool operator==(const OccupiedPropWiggleEngine&) const = default;

    // A new engine for a prop: seed must not be 0 (the owner adds 1 to its draw); the
    // noise starts at once from the seeded generator.
    static OccupiedPropWiggleEngine make(std::string propID, double propWidthPt, double minScootOffsetX,
                                         double maxScootOffsetX, std::uint64_t seed);

    // The twenty tuning keys from the tuning store's current values; missing or
    // non-finite keys give their defaults.
    static OccupiedPropWiggleTuning loadTuning(const std::map<std::string, double, std::less<>>& values);

    static OccupiedPropWiggleEdgeLift edgeLift(double tiltDegrees, double width);

    double firstQuietGap(const OccupiedPropWiggleTuning& tuning, bool quiet);
    OccupiedPropWiggleTransform step(const OccupiedPropWiggleTuning& tuning, bool reduceMotion, bool quiet, double dt);
    void nudge(bool positive, const OccupiedPropWiggleTuning& tuning, bool reduceMotion);
    bool isAnimating() const;

    OccupiedPropWiggleEventKind chooseEventKind(const OccupiedPropWiggleTuning& tuning, bool quiet);
    void startEvent(const OccupiedPropWiggleTuning& tuning, bool quiet);
    double nextQuietInterval(const OccupiedPropWiggleTuning& tuning, bool quiet);

    struct Profile {
        double targetTilt = 0;
        double targetScoot = 0;
        bool noScoot = true;
        double stiffness = 0;
        double damping = 0;
    };
    Profile eventProfile(const ActiveEvent& event, double time);

private:
    enum class QuietMode : std::uint8_t { shortRest, mediumRest, longRest };
    double sampleQuietInterval(QuietMode mode, double qMin, double span);
    void rebuildTransform();
};

}  // namespace nappaw
