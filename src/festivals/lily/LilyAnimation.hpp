#pragma once
// How a change of the lily tile's or panel's state is animated by its view.

namespace nappaw {

// The curve a change is animated with. `none` sets the value at once.
struct LilyAnimation {
    enum class Curve { none, linear, easeIn, easeOut, easeInOut, spring };
    Curve curve = Curve::none;
    double duration = 0;         // seconds (not for springs)
    double response = 0;         // springs: seconds
    double dampingFraction = 0;  // springs

    static constexpr LilyAnimation immediate() { return {}; }
    static constexpr LilyAnimation linear(double d) { return {Curve::linear, d, 0, 0}; }
    static constexpr LilyAnimation easeIn(double d) { return {Curve::easeIn, d, 0, 0}; }
    static constexpr LilyAnimation easeOut(double d) { return {Curve::easeOut, d, 0, 0}; }
    static constexpr LilyAnimation easeInOut(double d) { return {Curve::easeInOut, d, 0, 0}; }
    static constexpr LilyAnimation spring(double r, double f) { return {Curve::spring, 0, r, f}; }
    friend bool operator==(const LilyAnimation&, const LilyAnimation&) = default;
};

}  // namespace nappaw
