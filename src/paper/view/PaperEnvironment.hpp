#pragma once
// What every paper control reads from around it: the run loop its springs tick on, the
// desktop's reduce-motion setting, the feel of a press and the bundle its pictures come
// from. Every member may be missing: without a run loop changes show at once, without a
// setting motion is allowed, without feedback nothing is felt, without a bundle pictures
// fall back to their plain base.
namespace nappaw {

class PaperFeedback;
class ReduceMotionSetting;
class ResourceFolder;
class RunLoop;

struct PaperEnvironment {
    RunLoop* runLoop = nullptr;
    const ReduceMotionSetting* reduceMotion = nullptr;
    PaperFeedback* feedback = nullptr;
    const ResourceFolder* bundle = nullptr;

    bool reducesMotion() const;
    // Uptime now (0 without a run loop).
    double now() const;
};

}  // namespace nappaw
