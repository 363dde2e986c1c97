#pragma once
// Trackpad taps recorded for the test: which way each went, its pattern and strength, and
// when (uptime of the given loop).
#include <vector>

#include "platform/TrackpadHaptics.hpp"

namespace nappaw {

class RunLoop;

class FakeTrackpadHaptics final : public TrackpadHaptics {
public:
    enum class Path : std::uint8_t { actuator, standard };
    struct Tap {
        Path path = Path::actuator;
        MacHapticPattern pattern = MacHapticPattern::generic;
        MacHapticStrength strength = MacHapticStrength::off;  // off for the standard path
        double uptime = 0;
        friend bool operator==(const Tap&, const Tap&) = default;
    };

    // loop: the clock the taps are stamped with; none stamps 0.
    explicit FakeTrackpadHaptics(const RunLoop* loop = nullptr) : loop_(loop) {}

    bool isAvailable = true;
    // Whether an actuator takes direct taps; when not, callers fall back to the standard way.
    bool actuatorTakesTaps = true;
    std::vector<Tap> taps;
    int actuateCalls = 0;

    bool available() const override { return isAvailable; }
    bool actuate(MacHapticPattern pattern, MacHapticStrength strength) override;
    void performStandard(MacHapticPattern pattern) override;

private:
    double stamp() const;
    const RunLoop* loop_;
};

}  // namespace nappaw
