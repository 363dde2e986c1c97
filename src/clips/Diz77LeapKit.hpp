#pragma once
// The clips and numbers with which a skin jumps: take-off, air and landing entries for
// jumps up and down, and whole jump clips that carry the pet to the target by themselves.
// The locomotion code starts every kit from `procedural()` and fills in what the skin's
// catalog has; `plan` picks a whole clip for a leap or none (fly the procedural arc).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "clips/Diz77ClipInfo.hpp"
#include "clips/PetLeap.hpp"

namespace nappaw {

class MacMotionParamsStore;
class RandomSource;
struct PetMotionProfile;

struct Diz77LeapKit {
    // A horizontal foot offset in clip pixels, measured in the clip's native facing.
    struct EventFootOffset {
        double rawDeltaX = 0;
        double clipScale = 1;
        bool nativeFacingLeft = false;

        // Points for a pet facing facingLeft at `scale` points per clip pixel.
        double mirroredOffset(bool facingLeft, double scale) const;

        friend bool operator==(const EventFootOffset&, const EventFootOffset&) = default;
    };

    // Take-off: a procedural crouch, or a clip that leaves the ground at takeoffFrame.
    struct CrouchTakeoff {
        double seconds = 0;
        friend bool operator==(const CrouchTakeoff&, const CrouchTakeoff&) = default;
    };
    struct ClipTakeoff {
        std::string id;
        std::int64_t takeoffFrame = 0;
        float rate = 1;
        std::int64_t startFrame = 0;
        friend bool operator==(const ClipTakeoff&, const ClipTakeoff&) = default;
    };
    using Takeoff = std::variant<CrouchTakeoff, ClipTakeoff>;

    // In the air: hold one frame, play a segment, or keep what is shown.
    struct StillAir {
        std::string clip;
        std::int64_t frame = 0;
        friend bool operator==(const StillAir&, const StillAir&) = default;
    };
    struct PlayAir {
        std::string clip;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        float rate = 1;
        friend bool operator==(const PlayAir&, const PlayAir&) = default;
    };
    struct KeepCurrentAir {
        friend bool operator==(const KeepCurrentAir&, const KeepCurrentAir&) = default;
    };
    using Air = std::variant<StillAir, PlayAir, KeepCurrentAir>;

    // Landing: a procedural squash, a landing clip, a held frame, or a sink without bounce.
    struct SquashLanding {
        double seconds = 0;
        friend bool operator==(const SquashLanding&, const SquashLanding&) = default;
    };
    struct ClipLanding {
        std::string id;
        std::int64_t landFrame = 0;
        std::optional<std::int64_t> endFrame;
        float rate = 1;
        friend bool operator==(const ClipLanding&, const ClipLanding&) = default;
    };
    struct HoldLanding {
        std::string id;
        std::int64_t frame = 0;
        double seconds = 0;
        friend bool operator==(const HoldLanding&, const HoldLanding&) = default;
    };
    struct SinkLanding {
        double points = 0;
        double seconds = 0;
        friend bool operator==(const SinkLanding&, const SinkLanding&) = default;
    };
    using Landing = std::variant<SquashLanding, ClipLanding, HoldLanding, SinkLanding>;

    // A whole jump clip with its timing.
    struct GuidedFullClip {
        enum class Curve : std::uint8_t { stepDown, climbUp };

        struct SettleStep {
            std::string clip;
            std::int64_t startFrame = 0;
            std::int64_t endFrame = 0;
            float rate = 1;
            EventFootOffset startOffsetX;
            friend bool operator==(const SettleStep&, const SettleStep&) = default;
        };

        std::string clip;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        float rate = 1;
        EventFootOffset endOffsetX;
        double endOffsetY = 0;  // clip px, negative: the end is higher
        Curve curve = Curve::climbUp;
        std::optional<SettleStep> settleStep;
        std::optional<double> takeoffRecoilFrame;
        double landRecoilFrame = 0;
        std::int64_t liftoffFrame = 0;
        std::int64_t touchdownFrame = 0;
        std::optional<std::int64_t> crouchStartFrame;
        std::optional<std::int64_t> pushoffStartFrame;
        std::optional<Diz77ClipInfo::FootTrack> footTrack;
        double clipScale = 1;
        bool endsInSit = false;

        // The frame to start at so the crouch before lift-off lasts a random
        // anticipation time; within startFrame (at least 0) … liftoffFrame − 12.
        std::int64_t anticipationStartFrame(double fps, const MacMotionParamsStore& params,
                                            RandomSource& random) const;

        friend bool operator==(const GuidedFullClip&, const GuidedFullClip&) = default;
    };

    // Entries used instead of the general ones for a small jump up or a step down.
    // (Variant members start from an explicit case: nested case types are not yet
    // default-constructible while the kit's definition is open.)
    struct KindSet {
        Takeoff takeoff = CrouchTakeoff{};
        Air air = KeepCurrentAir{};
        double airBelowAnchor = 0;
        EventFootOffset airOffsetX;
        std::optional<GuidedFullClip> fullClip;
        friend bool operator==(const KindSet&, const KindSet&) = default;
    };

    // One candidate clip the plan tried.
    struct V5TierAttempt {
        std::string clipID;
        bool selected = false;
        std::string reason;
        friend bool operator==(const V5TierAttempt&, const V5TierAttempt&) = default;
    };

    struct PlanRequest {
        bool goesUp = false;
        PetLeap::Kind kind = PetLeap::Kind::smallUp;
        std::optional<double> dy;  // points down to the target (negative: higher)
        std::optional<double> dx;  // points right to the target
        double bodyLength = 1;
        std::optional<bool> facingLeft;  // absent: dx below 0
        std::optional<double> scale;     // points per clip pixel
        std::optional<double> maxResidualBodies;  // absent: 0.45
        bool allowsSmallVariants = false;
        std::function<void(std::string_view)> log;
        std::function<void(const std::vector<V5TierAttempt>&)> report;
    };

    using VariantMap = std::map<std::string, GuidedFullClip, std::less<>>;

    Takeoff takeoffUp = CrouchTakeoff{};
    Takeoff takeoffDown = CrouchTakeoff{};
    Air airUp = KeepCurrentAir{};
    Air airDown = KeepCurrentAir{};
    Landing landingUp = SquashLanding{};
    Landing landingDown = SquashLanding{};
    double airUpBelowAnchor = 0;  // clip px, scale applied
    double airDownBelowAnchor = 0;
    EventFootOffset airUpOffsetX;
    EventFootOffset airDownOffsetX;
    EventFootOffset landingUpOffsetX;
    EventFootOffset landingDownOffsetX;
    std::optional<KindSet> smallUp;
    std::vector<GuidedFullClip> smallUpVariants;
    VariantMap v5UpVariants;
    VariantMap v5DownVariants;
    std::optional<KindSet> stepDown;

    // Crouch take-offs, no air clip, squash landings, nothing else; built once.
    static const Diz77LeapKit& procedural();

    // The whole clip for a leap, or none for the procedural arc. Fallback lines go to
    // request.log, the candidates tried to request.report.
    std::optional<GuidedFullClip> plan(const PlanRequest& request, const MacMotionParamsStore& params) const;

    double airBelowAnchorPair(bool goesUp, PetLeap::Kind kind) const;
    EventFootOffset airOffsetPair(bool goesUp, PetLeap::Kind kind) const;
    // The kit with its squash landings adapted to a skin's landing style.
    Diz77LeapKit forSkin(const PetMotionProfile& profile) const;

    static double easeLanding(double t) { return PetLeap::easeLanding(t); }

    friend bool operator==(const Diz77LeapKit&, const Diz77LeapKit&) = default;
};

}  // namespace nappaw
