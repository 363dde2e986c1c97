#pragma once
// One segment of a plan a caller built itself, in clip-stage terms.
#include <optional>
#include <string>

namespace nappaw::MacCallerPlannedSegments {

struct Step {
    std::string clipID;
    int startFrame = 0;
    std::optional<int> endFrame{};  // exclusive; none: to the clip's end
    bool loops = false;
    double rate = 1;
    bool facingLeft = false;

    friend bool operator==(const Step&, const Step&) = default;
};

}  // namespace nappaw::MacCallerPlannedSegments
