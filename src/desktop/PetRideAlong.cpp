/*
 * Turns the recoil of what the pet rests on into a tilt and an offset, and folds the resulting
 * placement into one change key. The tilt and the offset test reduced motion, then a leap, then
 * the tree, in the same order, so a perched pet leans and shifts together. Nothing is stored here:
 * the recoil values come in with each call.
 */
#include "desktop/PetRideAlong.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nappaw::PetRideAlong {

namespace {

bool ridesTree(const PetRideAlongInputs& in) {
    return !in.leapInProgress && !in.ridingProp && in.furnitureKind == MacFurnitureKind::catTree &&
           in.perchedOnTree;
}

// FNV-1a over 64-bit words.
struct Hasher {
    std::uint64_t state = 0xcbf29ce484222325ULL;
    void feed(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            state ^= (word >> (8 * i)) & 0xff;
            state *= 0x100000001b3ULL;
        }
    }
    void feedByte(std::uint8_t byte) {
        state ^= byte;
        state *= 0x100000001b3ULL;
    }
    // Rounds to steps of 1/scale, so smaller jitter leaves the key alone: at scale 10, 12.34 and
    // 12.31 both feed 123. NaN and infinity feed 0, since converting them to an integer is
    // undefined.
    void feedScaled(double value, double scale) {
        const double scaled = std::round(value * scale);
        feed(std::isfinite(scaled) ? static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled)) : 0);
    }
};

}  // namespace

double propTiltDegrees(const PetRideAlongInputs& in) {
    if (in.reduceMotion) return 0;
    if (in.leapInProgress && !in.ridingProp) return 0;
    if (ridesTree(in)) return in.treeRecoilTiltDegrees;
    // Prop visits and their wiggle come with the props issue.
    return 0;
}

Size propOffset(const PetRideAlongInputs& in) {
    if (in.reduceMotion) return {0, 0};
    if (in.leapInProgress && !in.ridingProp) return {0, 0};
    if (ridesTree(in)) {
        // Lever arm from the tree's bottom edge up to the pet: with catTreeMaxY 300, petPos.y 200
        // and a tilt of 3 degrees the shift is sin(3°) * 100, about 5.2. A pet below that edge
        // gets 0 instead of a reversed shift.
        const double height = std::max(in.catTreeMaxY - in.petPos.y, 0.0);
        return {std::sin(in.treeRecoilTiltDegrees * std::numbers::pi / 180) * height, in.treeRecoilSinkY};
    }
    return {0, in.propRecoilOffset};
}

std::int64_t enclosureSyncKey(Point petPos, Point leapRenderedOffset, bool facingLeft, Size offset,
                              double tiltDegrees, const std::optional<EnclosureMotion>& clip) {
    Hasher h;
    // Tells no clip from a clip at rest, whose three motion values also feed 0.
    h.feedByte(clip ? 1 : 0);
    h.feedScaled(petPos.x, 10);
    h.feedScaled(petPos.y, 10);
    h.feedScaled(leapRenderedOffset.x, 10);
    h.feedScaled(leapRenderedOffset.y, 10);
    h.feedByte(facingLeft ? 1 : 0);
    h.feedScaled(offset.width, 10);
    h.feedScaled(offset.height, 10);
    h.feedScaled(tiltDegrees, 100);
    h.feedScaled(clip ? clip->tiltDegrees : 0, 100);
    h.feedScaled(clip ? clip->offsetX : 0, 10);
    h.feedScaled(clip ? clip->sinkY : 0, 10);
    return static_cast<std::int64_t>(h.state);
}

}  // namespace nappaw::PetRideAlong
