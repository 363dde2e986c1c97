#pragma once
// The system's random source as the behaviours use it (uniform doubles, integers below n,
// single bits), injectable so tests can script every draw.
#include <cstdint>
#include <deque>
#include <memory>

namespace nappaw {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Uniform in [0, 1).
    virtual double nextUnit() = 0;
    // Uniform in [0, bound); 0 when bound is 0.
    virtual std::uint64_t nextBelow(std::uint64_t bound);
    virtual bool nextBit();

    // Uniform in [lo, hi); lo when the range is empty.
    double uniform(double lo, double hi);
    // True with probability p (clamped to [0, 1]).
    bool chance(double p);
};

// Seeded from the operating system's entropy.
std::unique_ptr<RandomSource> makeSystemRandom();

// Deterministic source: a seeded generator, or a script of unit values that repeats
// its last value (0 when empty) once used up.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
    double nextUnit() override;

private:
    std::uint64_t state_;
};

class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::deque<double> units) : units_(std::move(units)) {}
    void push(double unit) { units_.push_back(unit); }
    double nextUnit() override;

private:
    std::deque<double> units_;
    double last_ = 0;
};

}  // namespace nappaw
