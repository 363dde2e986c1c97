/*
 * Runs Avahi on Qt's event loop by filling its poll table with functions built on socket notifiers
 * and single-shot timers. A Qt signal enters dispatchWatch or dispatchTimeout, which calls Avahi's
 * callback; that callback may update or free the very object being dispatched. Freeing then only
 * sets a mark, and the dispatcher deletes the object after the callback returns. Notifiers and
 * timers work in the thread that created them, so that thread must run an event loop.
 */
#include "linux/AvahiQtPoll.hpp"

#include <sys/time.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <avahi-common/watch.h>

// Avahi declares these types and leaves them to the poll's provider.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent wanted{};
    // Nonzero only while the callback runs; this is what watchGetEvents reports.
    AvahiWatchEvent happened{};
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    // Set while its callback runs: freeing it then is deferred to the callback's end.
    bool dispatching = false;
    bool freed = false;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QTimer> timer;
    bool dispatching = false;
    bool freed = false;
};

namespace nappaw {
namespace {

// A notifier or timer whose own signal is being delivered is deleted once control is back
// in the event loop, not from inside that delivery.
template <class T>
void retire(std::unique_ptr<T>& object, bool fromItsOwnSignal) {
    if (!object) return;
    // Disconnecting first matters for the deferred case: the object lives on until the event loop
    // deletes it, while the watch or timeout its handler captured is already gone.
    QObject::disconnect(object.get(), nullptr, nullptr, nullptr);
    if (fromItsOwnSignal)
        object.release()->deleteLater();
    else
        object.reset();
}

// Each call carries one event: a descriptor both readable and writable leads to two calls, one
// from each notifier.
void dispatchWatch(AvahiWatch* w, AvahiWatchEvent event) {
    if (w->freed) return;
    w->dispatching = true;
    w->happened = event;
    w->callback(w, w->fd, event, w->userdata);
    w->happened = AvahiWatchEvent{};
    w->dispatching = false;
    // w is still valid here because watchFree only marks it during dispatch. Either notifier may
    // be the one signalling, so both are deleted later.
    if (w->freed) {
        retire(w->readable, true);
        retire(w->writable, true);
        delete w;
    }
}

// Asking for input alone switches the write notifier off; left on, it would fire over and over
// while the socket can take data.
void watchUpdate(AvahiWatch* w, AvahiWatchEvent event) {
    w->wanted = event;
    w->readable->setEnabled((event & AVAHI_WATCH_IN) != 0);
    w->writable->setEnabled((event & AVAHI_WATCH_OUT) != 0);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void* userdata) {
    auto* w = new AvahiWatch;
    w->fd = fd;
    w->callback = callback;
    w->userdata = userdata;
    w->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    w->writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(w->readable.get(), &QSocketNotifier::activated, w->readable.get(),
                     [w] { dispatchWatch(w, AVAHI_WATCH_IN); });
    QObject::connect(w->writable.get(), &QSocketNotifier::activated, w->writable.get(),
                     [w] { dispatchWatch(w, AVAHI_WATCH_OUT); });
    // New notifiers start enabled, so the unwanted ones are switched off before control returns to
    // the event loop.
    watchUpdate(w, event);
    return w;
}

AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->happened; }

void watchFree(AvahiWatch* w) {
    if (w->dispatching) {
        w->freed = true;
        // Keeps both notifiers quiet until dispatchWatch deletes the watch.
        w->readable->setEnabled(false);
        w->writable->setEnabled(false);
        return;
    }
    retire(w->readable, false);
    retire(w->writable, false);
    delete w;
}

// tv is an absolute wall-clock time, and null disarms the timer. With now at 10 s 900000 µs and tv
// at 12 s 100000 µs, the difference is 2000000 - 800000 = 1200000 µs, so the timer starts with
// 1200 ms.
void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv) {
    t->timer->stop();
    if (!tv) return;
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const std::int64_t deltaMicros = (std::int64_t{tv->tv_sec} - now.tv_sec) * 1'000'000 + (tv->tv_usec - now.tv_usec);
    // Rounds up so the timer does not fire before its time: 1500 µs becomes 2 ms. A time already
    // past gives 0, which fires on the next pass of the event loop.
    const std::int64_t deltaMillis = deltaMicros <= 0 ? 0 : (deltaMicros + 999) / 1000;
    t->timer->start(static_cast<int>(std::min<std::int64_t>(deltaMillis, std::numeric_limits<int>::max())));
}

void dispatchTimeout(AvahiTimeout* t) {
    if (t->freed) return;
    t->dispatching = true;
    // The callback may rearm the timer through timeoutUpdate or free it through timeoutFree.
    t->callback(t, t->userdata);
    t->dispatching = false;
    if (t->freed) {
        retire(t->timer, true);
        delete t;
    }
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback, void* userdata) {
    auto* t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer = std::make_unique<QTimer>();
    t->timer->setSingleShot(true);
    t->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->timer.get(), &QTimer::timeout, t->timer.get(), [t] { dispatchTimeout(t); });
    timeoutUpdate(t, tv);
    return t;
}

void timeoutFree(AvahiTimeout* t) {
    if (t->dispatching) {
        t->freed = true;
        // The callback may have rearmed the timer before freeing it.
        t->timer->stop();
        return;
    }
    retire(t->timer, false);
    delete t;
}

}  // namespace

AvahiQtPoll::AvahiQtPoll() : api_(std::make_unique<AvahiPoll>()) {
    api_->userdata = this;
    api_->watch_new = watchNew;
    api_->watch_update = watchUpdate;
    api_->watch_get_events = watchGetEvents;
    api_->watch_free = watchFree;
    api_->timeout_new = timeoutNew;
    api_->timeout_update = timeoutUpdate;
    api_->timeout_free = timeoutFree;
}

AvahiQtPoll::~AvahiQtPoll() = default;

// The table stays owned here, so whatever Avahi builds on this pointer must be freed before this
// object.
const AvahiPoll* AvahiQtPoll::api() const { return api_.get(); }

}  // namespace nappaw
