#pragma once
// The pointer's position, buttons and modifier keys, asked of the X server on demand.
// Following the desktop-wide monitor, an answer is reused while no input has arrived since
// it was asked, so the timers that look at a resting pointer within one frame share one
// round trip. A program that moves the pointer (a warp) makes no input: a plain question
// reuses an answer for less than the panel's hit check interval, so each timed check sees
// such a move; a question that may wait longer says how long.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "linux/X11Connection.hpp"
#include "platform/DesktopPixelSpace.hpp"
#include "platform/PointerState.hpp"

namespace nappaw {

class X11PointerState final : public PointerState {
public:
    // displayName empty: $DISPLAY.
    explicit X11PointerState(const std::string& displayName = {}, DesktopPixelSpaceRef pixelSpace = {});

    // The longest a plain question reuses an answer: under 1/30 s, so askers at that rate
    // (the wand's poll) each see a pointer a program moved.
    static constexpr double kMaxReuseSeconds = 0.03;

    // The location is read in root pixels and handed out in the space's points. Unset:
    // pixels are points.
    void setPixelSpace(DesktopPixelSpaceRef space) { pixelSpace_ = std::move(space); }

    bool available() const override { return connection_.ok(); }
    // Reuses an answer for kMaxReuseSeconds.
    std::optional<PointerSnapshot> query() override { return queryReusing(kMaxReuseSeconds); }
    std::optional<PointerSnapshot> queryReusing(double maxReuseSeconds) override;
    // A reading's age counts from when its question was sent.
    std::optional<PointerSnapshot> queryAhead(double maxAgeSeconds) override;

    // Reuse answers while `monitor` (which must outlive this) reports no input; `uptime`
    // (seconds) times the reuse, the steady clock when empty.
    void followInput(const class X11GlobalPointerMonitor& monitor, std::function<double()> uptime = {});
    // Questions sent to the server so far, and of them the ones whose answers were waited
    // for from the moment they were sent (not those sent ahead).
    std::uint64_t roundTrips() const { return roundTrips_; }
    std::uint64_t waits() const { return waits_; }
    // Whether a question is out ahead whose answer has not come in yet.
    bool awaitingAhead();
    ~X11PointerState() override;

private:
    struct Ahead {
        unsigned int sequence = 0;
        std::uint64_t serial = 0;  // the monitor's count when it was sent
        double sentAt = 0;
        bool answered = false;
        void* reply = nullptr;  // once answered; null when the server sent an error
    };
    std::optional<PointerSnapshot> snapshotFrom(xcb_query_pointer_reply_t* reply) const;
    // A question sent ahead and no longer wanted: its answer is taken once it comes in.
    void discardAhead();
    void takeDroppedAnswers();
    bool aheadAnswered();

    x11::Connection connection_;
    DesktopPixelSpaceRef pixelSpace_;
    const class X11GlobalPointerMonitor* monitor_ = nullptr;
    std::function<double()> uptime_;
    std::optional<PointerSnapshot> lastAnswer_;
    std::uint64_t lastAnswerSerial_ = 0;
    double lastAnswerAt_ = 0;
    std::uint64_t roundTrips_ = 0;
    std::uint64_t waits_ = 0;
    std::optional<Ahead> ahead_;
    std::optional<std::uint64_t> lastAheadCallSerial_;
    std::vector<unsigned int> dropped_;  // questions sent ahead whose answers are not wanted
};

}  // namespace nappaw
