/*
 * Derives bounded integers, bits, ranges and yes/no draws from one primitive, the unit double of
 * nextUnit. Three sources supply it: a 64-bit Mersenne Twister, a generator that repeats its
 * sequence for an equal seed, and a queue of scripted values.
 */
#include "base/RandomSource.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace nappaw {

std::uint64_t RandomSource::nextBelow(std::uint64_t bound) {
    if (bound == 0) return 0;
    const auto v = static_cast<std::uint64_t>(nextUnit() * static_cast<double>(bound));
    // A scripted 1.0 would give bound itself, so it is pulled back: for bound 6, 0.5 gives 3 and
    // 1.0 gives 5.
    return std::min(v, bound - 1);
}

bool RandomSource::nextBit() { return nextUnit() >= 0.5; }

double RandomSource::uniform(double lo, double hi) {
    if (!(hi > lo)) return lo;
    return lo + (hi - lo) * nextUnit();
}

bool RandomSource::chance(double p) {
    // The two certain answers use up no draw, and the negated test also turns NaN into false.
    if (!(p > 0)) return false;
    if (p >= 1) return true;
    return nextUnit() < p;
}

namespace {
class SystemRandom final : public RandomSource {
public:
    SystemRandom() : engine_(std::random_device{}()) {}
    double nextUnit() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
    std::uint64_t nextBelow(std::uint64_t bound) override {
        if (bound == 0) return 0;
        return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(engine_);
    }

private:
    std::mt19937_64 engine_;
};
}  // namespace

std::unique_ptr<RandomSource> makeSystemRandom() { return std::make_unique<SystemRandom>(); }

double SeededRandom::nextUnit() {
    // SplitMix64: good spread from any seed, including 0.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, so the result stays below 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double ScriptedRandom::nextUnit() {
    if (!units_.empty()) {
        last_ = units_.front();
        units_.pop_front();
    }
    // Scripts may hold 1.0 to test the inclusive end of a range; keep everything finite.
    if (!std::isfinite(last_)) last_ = 0;
    return last_;
}

}  // namespace nappaw
