#pragma once
// Which of the typing layers the clip stage shows: the layered style, a transition with
// the live tail, one whole frame, the tail fading alone, or nothing. The stage keeps one
// state and changes it only through the reducer, so every path agrees on what is drawn.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace nappaw {

enum class TypingLayerVisibilityMode {
    hidden,
    layered,                 // body frame under the body mask, live tail and head
    transitionWithLiveTail,  // a tail-less transition frame over the live tail, no head
    singleFrame,             // one whole frame, no tail, no head
    tailFadeOnly,            // only the tail, at tailOpacity, while the props fade out
};

// Raw values equal the case names.
std::string_view rawValue(TypingLayerVisibilityMode mode);

struct TypingLayerVisibilityState {
    // Below this the fading tail counts as gone.
    static constexpr double kVisibleOpacity = 0.001;

    TypingLayerVisibilityMode mode = TypingLayerVisibilityMode::hidden;
    std::optional<std::string> activeKeysClipID;  // the keys clip whose layers are shown
    double tailOpacity = 0;                        // 0 … 1

    // (hidden, none, 0)
    static TypingLayerVisibilityState hiddenState() { return {}; }

    bool showsTailLayer() const;
    bool showsTypingFrameLayer() const;
    bool showsAnyTyping() const { return showsTailLayer() || showsTypingFrameLayer(); }

    friend bool operator==(const TypingLayerVisibilityState&, const TypingLayerVisibilityState&) = default;
};

// One thing that happened to the stage. Built from one of the payload values, e.g.
// `TypingLayerVisibilityEvent::ReleaseTyping{.immediate = false, .keepTailForFade = true}`.
struct TypingLayerVisibilityEvent {
    struct PresentLayered {
        std::string keysClipID;
        friend bool operator==(const PresentLayered&, const PresentLayered&) = default;
    };
    struct PresentTransitionWithLiveTail {
        std::string keysClipID;
        friend bool operator==(const PresentTransitionWithLiveTail&,
                               const PresentTransitionWithLiveTail&) = default;
    };
    struct UpdateTailFade {
        double opacity = 0;
        friend bool operator==(const UpdateTailFade&, const UpdateTailFade&) = default;
    };
    struct ReleaseTyping {
        bool immediate = false;
        bool keepTailForFade = false;
        friend bool operator==(const ReleaseTyping&, const ReleaseTyping&) = default;
    };
    struct SwitchToStageClip {
        std::optional<std::string> clipID;
        friend bool operator==(const SwitchToStageClip&, const SwitchToStageClip&) = default;
    };
    struct PresentSingleFrame {
        friend bool operator==(const PresentSingleFrame&, const PresentSingleFrame&) = default;
    };
    struct FinishToStatic {
        friend bool operator==(const FinishToStatic&, const FinishToStatic&) = default;
    };
    struct EvictPool {
        friend bool operator==(const EvictPool&, const EvictPool&) = default;
    };
    struct HidePet {
        friend bool operator==(const HidePet&, const HidePet&) = default;
    };
    struct SwitchSkin {
        friend bool operator==(const SwitchSkin&, const SwitchSkin&) = default;
    };

    // Case order as documented; index() of the variant follows it.
    using Payload = std::variant<PresentLayered, PresentTransitionWithLiveTail, UpdateTailFade,
                                 ReleaseTyping, SwitchToStageClip, PresentSingleFrame,
                                 FinishToStatic, EvictPool, HidePet, SwitchSkin>;

    Payload payload;

    template <typename T>
        requires std::is_constructible_v<Payload, T&&> &&
                 (!std::is_same_v<std::remove_cvref_t<T>, TypingLayerVisibilityEvent>)
    TypingLayerVisibilityEvent(T&& value) : payload(std::forward<T>(value)) {}  // NOLINT: implicit on purpose

    friend bool operator==(const TypingLayerVisibilityEvent&, const TypingLayerVisibilityEvent&) = default;
};

namespace TypingLayerVisibilityReducer {

// The seated idle clips a tail fade may keep playing over.
inline constexpr std::array<std::string_view, 4> kTailFadeIdleClipIDs = {
    "idle.sit.a", "idle.sit.b", "sitidle", "slowblink"};

// The next state; pure.
TypingLayerVisibilityState reduce(const TypingLayerVisibilityState& state,
                                  const TypingLayerVisibilityEvent& event);

}  // namespace TypingLayerVisibilityReducer

}  // namespace nappaw
