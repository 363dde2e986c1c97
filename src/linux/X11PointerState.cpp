#include "linux/X11PointerState.hpp"

#include <chrono>
#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "linux/X11GlobalPointerMonitor.hpp"
#include "linux/X11Modifiers.hpp"

namespace nappaw {

X11PointerState::X11PointerState(const std::string& displayName, DesktopPixelSpaceRef pixelSpace)
    : connection_(displayName), pixelSpace_(std::move(pixelSpace)) {}

void X11PointerState::followInput(const X11GlobalPointerMonitor& monitor, std::function<double()> uptime) {
    monitor_ = &monitor;
    uptime_ = uptime ? std::move(uptime) : [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    lastAnswer_.reset();
}

std::optional<PointerSnapshot> X11PointerState::queryReusing(double maxReuseSeconds) {
    if (!available()) return std::nullopt;
    // The count is read before asking, so input that arrives while the answer travels
    // makes the next question go to the server.
    const std::optional<std::uint64_t> serial = monitor_ ? monitor_->inputSerial() : std::nullopt;
    const double now = monitor_ ? uptime_() : 0;
    if (serial && lastAnswer_ && *serial == lastAnswerSerial_ && now >= lastAnswerAt_ &&
        now - lastAnswerAt_ < maxReuseSeconds)
        return lastAnswer_;
    lastAnswer_.reset();
    ++roundTrips_;
    ++waits_;
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), &error);
    std::free(error);
    const auto snapshot = snapshotFrom(reply);
    if (snapshot && serial) {
        lastAnswer_ = snapshot;
        lastAnswerSerial_ = *serial;
        lastAnswerAt_ = now;
    }
    return snapshot;
}

std::optional<PointerSnapshot> X11PointerState::queryAhead(double maxAgeSeconds) {
    if (!available()) return std::nullopt;
    const std::optional<std::uint64_t> serial = monitor_ ? monitor_->inputSerial() : std::nullopt;
    // Without a count of input an answer that travelled may be out of date.
    if (!serial) return queryReusing(maxAgeSeconds);
    takeDroppedAnswers();
    const double now = uptime_();
    const auto fresh = [&](std::uint64_t askedSerial, double askedAt) {
        return askedSerial == *serial && now >= askedAt && now - askedAt < maxAgeSeconds;
    };
    const bool lastFresh = lastAnswer_ && fresh(lastAnswerSerial_, lastAnswerAt_);
    // A question out ahead that input or time made stale, or that a later answer overtook,
    // is dropped.
    if (ahead_ && (!fresh(ahead_->serial, ahead_->sentAt) || (lastFresh && ahead_->sentAt < lastAnswerAt_)))
        discardAhead();
    std::optional<PointerSnapshot> answer;
    // The answer sent ahead once it is in; until then (another asker of the same beat) the
    // last answer while it is young enough, and after that the one sent ahead, waited for.
    if (ahead_ && (aheadAnswered() || !lastFresh)) {
        xcb_generic_error_t* error = nullptr;
        void* raw = ahead_->answered ? ahead_->reply : xcb_wait_for_reply(connection_.get(), ahead_->sequence, &error);
        std::free(error);
        answer = snapshotFrom(static_cast<xcb_query_pointer_reply_t*>(raw));
        lastAnswer_ = answer;
        lastAnswerSerial_ = ahead_->serial;
        lastAnswerAt_ = ahead_->sentAt;
        ahead_.reset();
    } else if (lastFresh) {
        answer = lastAnswer_;
    } else {
        answer = queryReusing(0);
    }
    // A question goes ahead only while no input came since the last call (a pointer in use
    // makes every answer sent ahead stale before it is wanted), and only once the answer in
    // hand is half as old as the caller allows: callers many times a second within that age
    // share one question.
    const bool steady = lastAheadCallSerial_ == serial;
    lastAheadCallSerial_ = serial;
    const bool ageing = !lastAnswer_ || now - lastAnswerAt_ >= maxAgeSeconds / 2;
    if (!ahead_ && steady && ageing && connection_.ok()) {
        xcb_connection_t* c = connection_.get();
        ++roundTrips_;
        ahead_ = Ahead{.sequence = xcb_query_pointer(c, connection_.root()).sequence, .serial = *serial, .sentAt = now};
        xcb_flush(c);
    }
    return answer;
}

bool X11PointerState::aheadAnswered() {
    if (!ahead_) return false;
    if (!ahead_->answered) {
        void* raw = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection_.get(), ahead_->sequence, &raw, &error) != 0) {
            ahead_->answered = true;
            ahead_->reply = raw;  // null with an error
        }
        std::free(error);
    }
    return ahead_->answered;
}

bool X11PointerState::awaitingAhead() { return ahead_ && !aheadAnswered(); }

void X11PointerState::discardAhead() {
    if (!ahead_) return;
    if (ahead_->answered) {
        std::free(ahead_->reply);
    } else {
        dropped_.push_back(ahead_->sequence);
    }
    ahead_.reset();
}

void X11PointerState::takeDroppedAnswers() {
    if (dropped_.empty() || !connection_.ok()) return;
    std::erase_if(dropped_, [c = connection_.get()](unsigned int sequence) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, sequence, &reply, &error) == 0) return false;
        std::free(reply);
        std::free(error);
        return true;
    });
}

// The connection closes with this, and whatever answers it still holds go with it.
X11PointerState::~X11PointerState() {
    if (ahead_ && ahead_->answered) std::free(ahead_->reply);
}

std::optional<PointerSnapshot> X11PointerState::snapshotFrom(xcb_query_pointer_reply_t* reply) const {
    // same_screen false: the pointer is on another screen of this display, not ours.
    if (!reply || !reply->same_screen) {
        std::free(reply);
        return std::nullopt;
    }
    PointerSnapshot snapshot;
    snapshot.location = currentPixelSpace(pixelSpace_).toPoints(
        Point{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)});
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_1) snapshot.buttons |= pointer::kLeftButton;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_2) snapshot.buttons |= pointer::kMiddleButton;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_3) snapshot.buttons |= pointer::kRightButton;
    snapshot.modifiers = x11::modifierFlags(reply->mask);
    std::free(reply);
    return snapshot;
}

}  // namespace nappaw
