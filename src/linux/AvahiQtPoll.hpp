#pragma once
// Avahi's polling interface on the Qt event loop of the thread that creates it: file
// descriptors through socket notifiers, time-outs through single-shot timers. Everything
// of the Avahi client then runs on that thread, with no lock and no thread of its own.
#include <memory>

struct AvahiPoll;

namespace nappaw {

class AvahiQtPoll {
public:
    AvahiQtPoll();
    ~AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    // Valid for the poll's lifetime; free every Avahi object made with it first.
    const AvahiPoll* api() const;

private:
    std::unique_ptr<AvahiPoll> api_;
};

}  // namespace nappaw
