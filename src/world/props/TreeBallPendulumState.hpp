#pragma once
// The ball hanging from the cat tree: a damped pendulum between two stops (28° one way,
// 32° the other) that bounces off them with 45 % of its speed. A plain value stepped by its
// owner with each frame's elapsed time.
namespace nappaw {

struct TreeBallPendulumState {
    static constexpr double kMaxAngularVelocity = 14;              // rad/s a kick may reach
    static constexpr double kPositiveStopRadians = 0.4886921905584123;   // 28°
    static constexpr double kNegativeStopRadians = -0.5585053606381855;  // -32°
    static constexpr double kMaxStepSeconds = 0.05;                // a long frame is not a big leap
    static constexpr int kSubsteps = 4;

    double angleRadians = 0;
    double angularVelocity = 0;  // rad/s
    bool isActive = false;

    // strength 0.25 … 1.35 adds ±1.65 × strength to the velocity (the sign of direction).
    void kick(double strength, double direction);
    // True while the ball still swings.
    bool step(double dt);

    friend bool operator==(const TreeBallPendulumState&, const TreeBallPendulumState&) = default;
};

}  // namespace nappaw
