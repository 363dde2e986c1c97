#pragma once
// The typing head layer's timing, as the typing layers manifest builds it for the head
// clock of the typing companion. Frames are 0-based frames of the head sequence.
#include <cstdint>
#include <optional>
#include <vector>

namespace nappaw {

struct TypingHeadSegmentSpec {
    std::int64_t from = 0;
    std::int64_t to = 0;  // from ≤ to
    std::int64_t activeStart = 0;
    std::int64_t activeEnd = 0;  // from ≤ activeStart ≤ activeEnd ≤ to
    std::int64_t peakFrame = 0;  // within from … to
    std::vector<std::int64_t> exits;  // never empty as built by the manifest
    // Both present or both absent; from ≤ holdFrom ≤ holdTo ≤ to.
    std::optional<std::int64_t> holdFrom;
    std::optional<std::int64_t> holdTo;

    friend bool operator==(const TypingHeadSegmentSpec&, const TypingHeadSegmentSpec&) = default;
};

struct TypingHeadLayerSpec {
    double fps = 1;  // at least 1
    std::int64_t frames = 1;  // at least 1
    // The neutral drift range: 0 ≤ neutralFrom ≤ neutralTo ≤ frames − 1.
    std::int64_t neutralFrom = 0;
    std::int64_t neutralTo = 0;
    std::int64_t p2NeutralFrame = 0;  // within 0 … frames − 1
    bool hasP2Acting = false;
    std::optional<TypingHeadSegmentSpec> blink;
    std::optional<TypingHeadSegmentSpec> blink2;
    std::optional<TypingHeadSegmentSpec> glanceDown;
    std::optional<TypingHeadSegmentSpec> glanceScreen;
    std::optional<TypingHeadSegmentSpec> halfLid;

    friend bool operator==(const TypingHeadLayerSpec&, const TypingHeadLayerSpec&) = default;
};

}  // namespace nappaw
