/*
 * Answers the probes' questions on one connection while Watch listens on a second one from its own
 * thread. That thread touches no reading: it raises counters, and a reader compares the counter
 * with the value noted beside its kept reading to decide whether to ask the server again. Session
 * signals take another path: session state changes and the power poll both end in update, which
 * compares old signals with new, and deliver posts the resulting events to the observers.
 */
#include "linux/X11ScreenProbes.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace nappaw {

namespace {
constexpr int kMaxOutputs = 64;  // more is not a real desktop; the rest is not read
// The power level is polled, so a display that goes dark may be reported up to about this much
// later.
constexpr double kPowerPollSeconds = 2.0;

// The display power extension, spoken directly: its one question here is a single
// fixed-size request.
xcb_extension_t dpmsExtension{"DPMS", 0};
constexpr std::uint8_t kDpmsInfo = 7;

// This struct and the next are copied to and from the wire as raw bytes, so field order and sizes
// are fixed by the protocol.
struct DpmsInfoRequest {
    std::uint8_t majorOpcode;
    std::uint8_t minorOpcode;
    std::uint16_t length;
};
struct DpmsInfoReply {
    std::uint8_t responseType;
    std::uint8_t pad0;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint16_t powerLevel;
    std::uint8_t enabled;
    std::uint8_t pad1[21];
};
// An X reply is at least 32 bytes long, so readPowerLevel can copy a whole struct out of any reply
// it gets.
static_assert(sizeof(DpmsInfoReply) == 32);

// xcb allocates replies with malloc and leaves them to the caller, so they need free, not delete.
template <class T>
struct FreeReply {
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply<T>>;
}  // namespace

// What tells the probes that a reading they keep went out of date: the root's
// _NET_ACTIVE_WINDOW changing, and RandR's screen, CRTC and output notifications. Each is
// counted; a reading is kept with the count it was taken under.
struct X11ScreenProbes::Watch {
    explicit Watch(const std::string& displayName) : connection(displayName) {}
    x11::Connection connection;
    std::uint32_t activeAtom = 0;
    std::uint8_t randrFirstEvent = 0;  // 0: RandR is not watched
    // Raised on the event thread and read by the probes' methods, hence atomic.
    std::atomic<std::uint64_t> activeChanges{0};
    std::atomic<std::uint64_t> outputChanges{0};
    x11::EventThread thread;  // last: stopped before the connection closes

    // A broken connection hears nothing more, so nothing it kept can be trusted.
    bool live() const { return !xcb_connection_has_error(connection.get()); }
    bool watchesOutputs() const { return randrFirstEvent != 0 && live(); }

    void onEvent(const xcb_generic_event_t& event) {
        // The top bit only marks an event that another client sent, so it is masked off before
        // comparing.
        const std::uint8_t type = event.response_type & 0x7F;
        if (type == XCB_PROPERTY_NOTIFY) {
            if (reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == activeAtom) ++activeChanges;
            return;
        }
        // The server assigns RandR's event numbers at run time, so they are offsets from the first
        // event it reported.
        if (randrFirstEvent != 0 && (type == randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                     type == randrFirstEvent + XCB_RANDR_NOTIFY)) {
            ++outputChanges;
        }
    }

    // Null when the root's changes cannot be heard; RandR is left out when it cannot be.
    static std::unique_ptr<Watch> start(const std::string& displayName, bool randr) {
        auto watch = std::make_unique<Watch>(displayName);
        x11::Connection& wc = watch->connection;
        if (!wc.ok()) return nullptr;
        xcb_connection_t* c = wc.get();
        watch->activeAtom = wc.atom("_NET_ACTIVE_WINDOW");
        if (watch->activeAtom == 0) return nullptr;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The checked request waits for the server's verdict, so a refusal is known here and the
        // caller gets null instead of a watch that stays silent.
        if (xcb_generic_error_t* error = xcb_request_check(
                c, xcb_change_window_attributes_checked(c, wc.root(), XCB_CW_EVENT_MASK, &mask))) {
            std::free(error);
            return nullptr;
        }
        const auto* extension = randr ? xcb_get_extension_data(c, &xcb_randr_id) : nullptr;
        if (extension && extension->present) {
            // The server speaks the notifications of the version this client says it knows.
            Reply<xcb_randr_query_version_reply_t> version(
                xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
            const auto notify = static_cast<std::uint16_t>(XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                                           XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                                           XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
            xcb_generic_error_t* error =
                version ? xcb_request_check(c, xcb_randr_select_input_checked(c, wc.root(), notify)) : nullptr;
            // Left at 0 when any step failed. The watch then still serves the active window, and
            // readOutputs falls back to reuse by time.
            if (version && !error) watch->randrFirstEvent = extension->first_event;
            std::free(error);
        }
        // The thread starts last, because onEvent reads activeAtom and randrFirstEvent without a
        // lock and both must be settled by then. The raw pointer stays good since the thread is a
        // member of the Watch it points to.
        Watch* raw = watch.get();
        if (!watch->thread.start(wc, [raw](xcb_generic_event_t& event) { raw->onEvent(event); })) return nullptr;
        return watch;
    }
};

// Shared so that posted deliveries and subscriptions can hold weak references and find out that
// the probes are gone. Ids are not reused, so a late unsubscribe cannot remove somebody else's
// entry.
struct X11ScreenProbes::Observers {
    struct Entry {
        std::uint64_t id;
        std::function<void(ScreenSessionEvent)> fn;
    };
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
    TimerHandle powerTimer;  // runs while anyone observes and the display has DPMS
};

X11ScreenProbes::X11ScreenProbes(RunLoop& loop, const ScreenList& screens, WindowList& windows,
                                 const LinuxSessionWatch* session, const std::string& displayName)
    : loop_(loop),
      screenList_(screens),
      windows_(windows),
      session_(session),
      connection_(displayName),
      observers_(std::make_shared<Observers>()) {
    if (connection_.ok()) {
        xcb_connection_t* c = connection_.get();
        const auto* randr = xcb_get_extension_data(c, &xcb_randr_id);
        if (randr && randr->present) {
            Reply<xcb_randr_query_version_reply_t> version(
                xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
            randr_ = version && (version->major_version > 1 || version->minor_version >= 3);
        }
        const auto* dpms = xcb_get_extension_data(c, &dpmsExtension);
        dpms_ = dpms && dpms->present;
        // Read before signals_ is built below, so a display that is already dark belongs to the
        // starting state and is not reported later as a change. A level that cannot be read counts
        // as lit.
        if (dpms_) displaysOff_ = readPowerLevel().transform(isDarkPowerLevel).value_or(false);
    }
    if (session_) {
        sessionChanges_ = session_->state().subscribe([this](const LinuxSessionWatch::State&) { update(); });
    }
    signals_ = signalsFrom(session_ ? session_->state().value() : LinuxSessionWatch::State{}, displaysOff_);
    // Null when the watch could not be set up; the frontmost process is then read at every
    // question.
    if (connection_.ok()) watch_ = Watch::start(displayName, randr_);
}

// The repeating task holds a bare this, so it must not fire once destruction begins.
X11ScreenProbes::~X11ScreenProbes() { observers_->powerTimer.cancel(); }

bool X11ScreenProbes::watchesChanges() const { return watch_ && watch_->live(); }

std::vector<DesktopScreen> X11ScreenProbes::screens() { return screenList_.screens().value(); }

std::int32_t X11ScreenProbes::ownPID() const { return static_cast<std::int32_t>(::getpid()); }

// --- Windows ---

ProbeWindow X11ScreenProbes::probeWindow(const DesktopWindow& window) {
    // Owner, name and alpha stay unset where the window list has no value, so the rules can tell
    // unknown from a real one.
    ProbeWindow out;
    if (window.ownerPID > 0) out.ownerPID = window.ownerPID;
    if (!window.ownerName.empty()) out.ownerName = window.ownerName;
    out.layer = window.layer;
    out.bounds = window.bounds;
    if (window.hasAlpha) out.alpha = window.alpha;
    return out;
}

std::optional<std::vector<ProbeWindow>> X11ScreenProbes::windowsFrontToBack() {
    if (!windows_.available()) return std::nullopt;
    WindowListOptions options;
    options.onscreenOnly = true;
    options.excludeDesktopElements = true;
    options.text = WindowText::skip;  // the rules look at geometry, layer and process only
    auto list = windows_.windows(options);
    // nullopt means the list could not be read, which callers can tell from an empty desktop.
    if (!list) return std::nullopt;
    std::vector<ProbeWindow> out;
    out.reserve(list->size());
    // Walked in reverse to turn the list's order into front to back.
    for (auto it = list->rbegin(); it != list->rend(); ++it) out.push_back(probeWindow(*it));
    return out;
}

std::optional<std::int32_t> X11ScreenProbes::frontmostPID() {
    if (!connection_.ok()) return std::nullopt;
    // The count is taken before asking, so a change while the answer travels makes the
    // next question go to the server.
    const bool watched = watchesChanges();
    const std::uint64_t changes = watched ? watch_->activeChanges.load() : 0;
    // lastFrontmost_ is an optional inside an optional. An empty outer one means nothing was read
    // yet; an empty inner one is a kept answer that no process is known, and it is reused like any
    // other until the next change.
    if (watched && lastFrontmost_ && changes == lastFrontmostChange_) return *lastFrontmost_;
    const auto pid = readFrontmostPID();
    if (watched) {
        lastFrontmost_ = pid;
        // If the count was 4 before asking and becomes 5 during the read, the answer is stored
        // under 4, and the next call sees 5 and reads again.
        lastFrontmostChange_ = changes;
    }
    return pid;
}

// Goes in two steps: the root names the active window, and that window names its process. A
// missing property, a wrong type or no active window ends in nullopt.
std::optional<std::int32_t> X11ScreenProbes::readFrontmostPID() {
    ++frontmostReads_;
    const auto active = connection_.readProperty(connection_.root(), connection_.atom("_NET_ACTIVE_WINDOW"), 64);
    if (!active || active->type != XCB_ATOM_WINDOW) return std::nullopt;
    const auto ids = x11::cardinals(*active);
    if (ids.empty() || ids.front() == XCB_WINDOW_NONE) return std::nullopt;
    const auto pid = connection_.readProperty(ids.front(), connection_.atom("_NET_WM_PID"), 64);
    if (!pid || pid->type != XCB_ATOM_CARDINAL) return std::nullopt;
    const auto values = x11::cardinals(*pid);
    // 0 names no process here, and a value above 2147483647 would turn negative in the signed
    // result.
    if (values.empty() || values.front() == 0 ||
        values.front() > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(values.front());
}

// --- RandR ---

std::optional<std::vector<X11ScreenProbes::OutputReading>> X11ScreenProbes::readOutputs() {
    if (!randr_ || !connection_.ok()) return std::nullopt;
    if (watch_ && watch_->watchesOutputs()) {
        // Taken before the read, for the same reason as in frontmostPID. A failed reading leaves
        // lastOutputs_ empty, so unlike there it is not kept and the next call asks again.
        const std::uint64_t changes = watch_->outputChanges.load();
        if (lastOutputs_ && changes == lastOutputsChange_) return lastOutputs_;
        lastOutputs_ = readOutputsFromServer();
        lastOutputsChange_ = changes;
        return lastOutputs_;
    }
    const double now = loop_.uptimeSeconds();
    // A reading from 10.0 is reused at 10.4 and replaced at 10.5. The first comparison covers a
    // clock that went back: the negative age would otherwise pass as fresh.
    if (lastOutputs_ && now >= lastOutputsAt_ && now - lastOutputsAt_ < kOutputReuseSeconds) return lastOutputs_;
    lastOutputs_ = readOutputsFromServer();
    lastOutputsAt_ = now;
    return lastOutputs_;
}

// Works in three waves: the resources, then every output, then the CRTCs in use. The requests of a
// wave are all sent before its first answer is awaited, so the number of outputs hardly changes
// the cost.
std::optional<std::vector<X11ScreenProbes::OutputReading>> X11ScreenProbes::readOutputsFromServer() {
    ++outputReads_;
    xcb_connection_t* c = connection_.get();
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, connection_.root()), nullptr));
    if (!resources) return std::nullopt;
    const xcb_timestamp_t stamp = resources->config_timestamp;
    const int count =
        std::clamp(xcb_randr_get_screen_resources_current_outputs_length(resources.get()), 0, kMaxOutputs);
    const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(resources.get());

    std::vector<xcb_randr_get_output_info_cookie_t> outputCookies;
    outputCookies.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) outputCookies.push_back(xcb_randr_get_output_info(c, ids[i], stamp));
    std::vector<OutputReading> out;
    for (int i = 0; i < count; ++i) {
        Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(c, outputCookies[i], nullptr));
        // An output that cannot be read is left out, and the rules then treat it as unknown.
        if (!info) continue;
        out.push_back({.output = ids[i], .crtc = info->crtc, .crtcBounds = {}});
    }

    std::vector<std::pair<std::uint32_t, xcb_randr_get_crtc_info_cookie_t>> crtcCookies;
    for (const auto& reading : out) {
        if (reading.crtc == 0) continue;
        // Outputs showing the same picture may share a CRTC. It is asked for once, and the loop
        // below writes the answer to each output that uses it.
        const bool asked = std::ranges::any_of(crtcCookies, [&](const auto& p) { return p.first == reading.crtc; });
        if (!asked) crtcCookies.emplace_back(reading.crtc, xcb_randr_get_crtc_info(c, reading.crtc, stamp));
    }
    for (const auto& [crtc, cookie] : crtcCookies) {
        Reply<xcb_randr_get_crtc_info_reply_t> info(xcb_randr_get_crtc_info_reply(c, cookie, nullptr));
        // A CRTC without a mode (or that cannot be read) shows nothing.
        const bool lit = info && info->mode != XCB_NONE && info->width > 0 && info->height > 0;
        for (auto& reading : out) {
            if (reading.crtc != crtc) continue;
            if (lit) {
                reading.crtcBounds = Rect{static_cast<double>(info->x), static_cast<double>(info->y),
                                          static_cast<double>(info->width), static_cast<double>(info->height)};
            } else {
                // Clearing the CRTC is what makes isMirrored and boundsOf see the output as
                // switched off.
                reading.crtc = 0;
            }
        }
    }
    return out;
}

// Two outputs on CRTCs 10 and 11, both 1920 by 1080 at 0,0, count as mirrored; with the second
// moved to x 1920 they do not. The rectangles must be equal, so areas that merely overlap are not
// a mirror.
bool X11ScreenProbes::isMirrored(std::uint32_t output, const std::vector<OutputReading>& outputs) {
    const auto self = std::ranges::find(outputs, output, &OutputReading::output);
    if (self == outputs.end() || self->crtc == 0) return false;
    return std::ranges::any_of(outputs, [&](const OutputReading& other) {
        return other.output != output && other.crtc != 0 &&
               (other.crtc == self->crtc || other.crtcBounds == self->crtcBounds);
    });
}

std::optional<Rect> X11ScreenProbes::boundsOf(std::uint32_t output, const std::vector<OutputReading>& outputs) {
    const auto self = std::ranges::find(outputs, output, &OutputReading::output);
    if (self == outputs.end() || self->crtc == 0) return std::nullopt;
    return self->crtcBounds;
}

std::optional<Rect> X11ScreenProbes::displayBounds(std::uint32_t displayID) {
    const auto outputs = readOutputs();
    if (!outputs) return std::nullopt;
    const auto bounds = boundsOf(displayID, *outputs);
    if (!bounds) return std::nullopt;
    // Kept readings stay in root pixels and are converted at each call, so a changed pixel ratio
    // takes effect without a new reading.
    return currentPixelSpace(pixelSpace_).toPoints(*bounds);
}

// When the outputs cannot be read the answer is false.
bool X11ScreenProbes::isDisplayMirrored(std::uint32_t displayID) {
    const auto outputs = readOutputs();
    return outputs && isMirrored(displayID, *outputs);
}

// --- Display power ---

std::optional<std::uint16_t> X11ScreenProbes::readPowerLevel() {
    if (!dpms_ || !connection_.ok()) return std::nullopt;
    xcb_connection_t* c = connection_.get();
    DpmsInfoRequest request{0, 0, 0};  // opcode and length are filled in by xcb
    // xcb_send_request needs two free entries in front of the vector it is given, so the request
    // sits at index 2 and the call passes parts + 2. The last entry is for padding, which is empty
    // because the request's 4 bytes are already aligned.
    iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_protocol_request_t protocol{.count = 2, .ext = &dpmsExtension, .opcode = kDpmsInfo, .isvoid = 0};
    // The checked flag makes a server error come back through xcb_wait_for_reply instead of the
    // event queue.
    const unsigned int sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    // xcb returns 0 when the connection has failed and nothing was sent.
    if (sequence == 0) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    void* raw = xcb_wait_for_reply(c, sequence, &error);
    std::free(error);
    if (!raw) return std::nullopt;
    DpmsInfoReply reply;
    std::memcpy(&reply, raw, sizeof reply);
    std::free(raw);
    // With DPMS disabled the server never powers the display down.
    return reply.enabled ? reply.powerLevel : std::uint16_t{0};
}

// Run by the timer and once when the first observer arrives. Only a flip between lit and dark goes
// on to update; a move from standby to off, for example, is no change.
void X11ScreenProbes::pollDisplayPower() {
    const bool off = readPowerLevel().transform(isDarkPowerLevel).value_or(false);
    if (off == displaysOff_) return;
    displaysOff_ = off;
    update();
}

// --- Session signals ---

X11ScreenProbes::SessionSignals X11ScreenProbes::signalsFrom(const LinuxSessionWatch::State& state, bool displaysOff) {
    return {.sleeping = state.preparingForSleep,
            .displaysOff = displaysOff,
            .locked = state.screenSaverActive || state.sessionLocked,
            .inactive = state.sessionInactive};
}

// With the displays dark, displaysSlept is told; if the machine then prepares for sleep, nothing
// more is. The displays coming back while it still does so is silent too, and displaysWoke follows
// when the last cause ends.
std::vector<ScreenSessionEvent> X11ScreenProbes::eventsBetween(const SessionSignals& before, const SessionSignals& after) {
    std::vector<ScreenSessionEvent> events;
    const bool wasAsleep = before.sleeping || before.displaysOff;
    const bool isAsleep = after.sleeping || after.displaysOff;
    if (!wasAsleep && isAsleep) events.push_back(ScreenSessionEvent::displaysSlept);
    if (wasAsleep && !isAsleep) events.push_back(ScreenSessionEvent::displaysWoke);
    const bool wasLocked = before.locked || before.inactive;
    const bool isLocked = after.locked || after.inactive;
    if (!wasLocked && isLocked) {
        // When lock and inactivity begin together, the lock names the event.
        events.push_back(after.locked ? ScreenSessionEvent::screenLocked : ScreenSessionEvent::sessionResignedActive);
    }
    if (wasLocked && !isLocked) {
        events.push_back(before.locked ? ScreenSessionEvent::screenUnlocked : ScreenSessionEvent::sessionBecameActive);
    }
    return events;
}

// Builds the signals from the current state of both sources, so it does not matter which of them
// called.
void X11ScreenProbes::update() {
    const SessionSignals now =
        signalsFrom(session_ ? session_->state().value() : LinuxSessionWatch::State{}, displaysOff_);
    const auto events = eventsBetween(signals_, now);
    // Stored even when no event results, for example when a lock ends while the session is still
    // inactive; the next comparison would otherwise start from stale signals.
    signals_ = now;
    if (!events.empty()) deliver(events, std::nullopt);
}

// Posts to the loop, so observers do not run inside the call that noticed the change. With
// onlyObserver set, the events reach that one entry and no other.
void X11ScreenProbes::deliver(const std::vector<ScreenSessionEvent>& events, std::optional<std::uint64_t> onlyObserver) {
    std::weak_ptr<Observers> weak = observers_;
    loop_.post([weak, events, onlyObserver] {
        for (const ScreenSessionEvent event : events) {
            // Locked anew for each event, since an observer may have destroyed the probes while
            // handling the one before.
            const auto observers = weak.lock();
            if (!observers) return;
            // A copy: an observer may unsubscribe while it runs.
            const auto current = observers->entries;
            for (const auto& entry : current) {
                if (onlyObserver && entry.id != *onlyObserver) continue;
                // The copy still holds an observer that an earlier one has just unsubscribed, so
                // the live list is asked before each call.
                const bool stillThere =
                    std::ranges::any_of(observers->entries, [&](const auto& e) { return e.id == entry.id; });
                if (stillThere) entry.fn(event);
            }
        }
    });
}

Subscription X11ScreenProbes::observeSessionEvents(std::function<void(ScreenSessionEvent)> onEvent) {
    // Nobody polled the power level while there were no observers, so it is read once here, before
    // signals_ is used below, and the timer takes over from then on.
    if (observers_->entries.empty() && dpms_) {
        pollDisplayPower();
        observers_->powerTimer = loop_.scheduleRepeating(kPowerPollSeconds, [this] { pollDisplayPower(); });
    }
    const std::uint64_t id = observers_->nextId++;
    observers_->entries.push_back({id, std::move(onEvent)});
    // What already holds, for this observer alone.
    const auto current = eventsBetween(SessionSignals{}, signals_);
    if (!current.empty()) deliver(current, id);
    std::weak_ptr<Observers> weak = observers_;
    // The weak reference lets a subscription outlive the probes. The last observer to leave stops
    // the timer, and the next first one starts it again.
    return Subscription([weak, id] {
        const auto observers = weak.lock();
        if (!observers) return;
        std::erase_if(observers->entries, [id](const Observers::Entry& e) { return e.id == id; });
        if (observers->entries.empty()) observers->powerTimer.cancel();
    });
}

}  // namespace nappaw
