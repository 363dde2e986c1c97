/*
 * Adds usage events to the persistent outbox and posts them to the server in batches. The track
 * methods build properties and go through Impl::track, which queues the event and may post a flush
 * to the run loop. Impl::flush takes the oldest events, sends them, and removes them only once the
 * server has answered with success or 400. The isFlushing flag keeps a second send from starting
 * until the first is answered, so each way out of a started flush must clear it. Callbacks hold
 * weak references, so a pending send does not keep the client alive.
 */
#include "server/MetricsClient.hpp"

#include <cmath>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"

namespace nappaw {

namespace {
constexpr double kSecondsPerDay = 86'400;

std::int64_t metricsMillisTruncated(double seconds) {
    const double millis = std::trunc(seconds * 1000.0);
    if (!std::isfinite(millis)) return 0;
    constexpr double kLimit = 9.2e18;
    // Truncates the same way as the outbox does for its clock, so an event stamped and appended
    // with one time reading has age 0.
    return static_cast<std::int64_t>(std::clamp(millis, -kLimit, kLimit));
}
}  // namespace

// Owned by a shared_ptr so that run loop tasks and transport callbacks can check through a
// weak_ptr whether the client still exists.
struct MetricsClient::Impl : std::enable_shared_from_this<Impl> {
    Setup setup;
    MetricsOutbox outbox;
    std::mutex lock;  // guards isFlushing and lastFlushAt
    bool isFlushing = false;
    // Minus infinity makes the spacing test pass for the first unforced flush.
    double lastFlushAt = -std::numeric_limits<double>::infinity();

    // setup must stay declared before outbox, because members are built in declaration order and
    // outbox takes its Defaults from setup.
    explicit Impl(Setup s) : setup(std::move(s)), outbox(setup.defaults) {}

    double now() const {
        if (setup.nowProvider) return setup.nowProvider();
        return static_cast<double>(setup.runLoop.epochMillis()) / 1000.0;
    }

    void endFlush() {
        std::lock_guard guard(lock);
        isFlushing = false;
    }

    void track(std::string_view name, MetricsProps props, bool flushNow) {
        // Checked before anything is stored, so a disabled client records neither an event nor a
        // first-open date.
        if (!MetricsPreferences::isEnabled(setup.defaults)) return;
        const double nowSeconds = now();
        (void)MetricsPreferences::firstOpenDate(setup.defaults, nowSeconds);
        // A platform or app_version given by the caller wins over the configured one.
        if (!props.contains("platform")) props.emplace("platform", MetricsValue(setup.defaultPlatform));
        if (!props.contains("app_version") && !setup.appVersion.empty())
            props.emplace("app_version", MetricsValue(setup.appVersion));
        MetricsEvent event{makeLowercaseUUID(), std::string(name), metricsMillisTruncated(nowSeconds), std::move(props)};
        if (!outbox.append(event, nowSeconds)) return;
        const std::size_t queued = outbox.all(nowSeconds).size();
        // Reaching the threshold asks for an unforced flush, which still obeys the spacing: if the
        // tenth event comes 4 s after the last send, that flush ends with 0 and the events wait
        // for a later one.
        if (flushNow || queued >= flushThreshold) {
            std::weak_ptr<Impl> weak = weak_from_this();
            // Posted rather than called, so the caller returns before any request is built. If the
            // client is gone by then, the task does nothing and the events remain stored.
            setup.runLoop.post([weak, flushNow] {
                if (auto self = weak.lock()) self->flush(flushNow, {});
            });
        }
    }

    void flush(bool force, std::function<void(int)> done) {
        // Refers to the parameter itself, so it must not be used once done has been moved into the
        // send callback below.
        auto finish = [&done](int accepted) {
            if (done) done(accepted);
        };
        if (!MetricsPreferences::isEnabled(setup.defaults)) {
            // Events left from before the switch was turned off are discarded here, not sent.
            outbox.clear();
            return finish(0);
        }
        const auto base = setup.baseURLProvider ? setup.baseURLProvider() : std::nullopt;
        if (!base) return finish(0);
        const auto url = base->resolving("/v1/m");
        if (!url) return finish(0);

        const double startedAt = now();
        {
            // Both tests and both writes happen in one lock hold, so two calls cannot both start.
            // With the last start at 100 s, an unforced flush at 105 s is refused and one at 110 s
            // passes; force skips the spacing but not the isFlushing test.
            std::lock_guard guard(lock);
            if (isFlushing) return finish(0);
            if (!force && startedAt - lastFlushAt < minimumFlushSpacingSeconds) return finish(0);
            isFlushing = true;
            // Set at the start, whatever the outcome, so a failed send or an empty queue also
            // delays the next unforced flush.
            lastFlushAt = startedAt;
        }

        auto events = outbox.all(startedAt);
        // Cuts the tail, so the oldest 32 go first. A full queue of 200 needs seven successful
        // flushes.
        if (events.size() > MetricsOutbox::batchSize) events.resize(MetricsOutbox::batchSize);
        if (events.empty()) {
            endFlush();
            return finish(0);
        }

        std::string body;
        try {
            nlohmann::ordered_json wire;
            wire["distinctId"] = MetricsPreferences::anonymousId(setup.defaults);
            wire["events"] = nlohmann::ordered_json::array();
            for (const auto& event : events) {
                nlohmann::ordered_json wireEvent;
                // The event id is left off the wire; it is used only locally, to remove the batch
                // afterwards.
                wireEvent["event"] = event.event;
                wireEvent["ts"] = event.ts;
                // A plain json object is needed here because to_json for MetricsValue is written
                // for that type, not for ordered_json.
                nlohmann::json props = nlohmann::json::object();
                for (const auto& [key, value] : event.props) props[key] = value;
                wireEvent["props"] = props;
                wire["events"].push_back(std::move(wireEvent));
            }
            // dump throws on text that is not valid UTF-8. The handler below then ends the flush
            // and leaves the events queued.
            body = wire.dump();
        } catch (const std::exception&) {
            endFlush();
            return finish(0);
        }

        // The ids are fixed now because the queue can grow or lose its oldest events before the
        // answer arrives.
        std::set<std::string> ids;
        for (const auto& event : events) ids.insert(event.id);
        const int batchSize = static_cast<int>(events.size());

        HttpRequest request;
        request.method = "POST";
        request.url = url->text();
        request.timeoutSeconds = requestTimeoutSeconds;
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = std::move(body);

        std::weak_ptr<Impl> weak = weak_from_this();
        setup.transport.send(std::move(request), [weak, ids = std::move(ids), batchSize, done = std::move(done)](
                                                     std::expected<HttpResponse, HttpFailure> answer) {
            auto self = weak.lock();
            auto report = [&done](int accepted) {
                if (done) done(accepted);
            };
            // With the client gone, the events stay in Defaults and a later client can send them
            // again; done still gets its call.
            if (!self) return report(0);
            // No HTTP answer: the batch stays queued for another flush.
            if (!answer) {
                self->endFlush();
                return report(0);
            }
            const int status = answer->status;
            // A rejected batch has to leave the queue too, since the next flush would pick the
            // same oldest events and meet the same 400. Other statuses, such as 500, keep the
            // events.
            if ((status >= 200 && status <= 299) || status == 400) {
                // A batch the server rejects as malformed is dropped, not retried.
                self->outbox.remove(ids, self->now());
                // Cleared only after the removal; in the other order a flush starting in between
                // could send the same events twice.
                self->endFlush();
                return report(status == 400 ? 0 : batchSize);
            }
            self->endFlush();
            report(0);
        });
    }
};

// make_shared is required: weak_from_this yields an empty pointer for an object no shared_ptr
// owns.
MetricsClient::MetricsClient(Setup setup) : impl_(std::make_shared<Impl>(std::move(setup))) {}
MetricsClient::~MetricsClient() = default;

MetricsOutbox& MetricsClient::outbox() { return impl_->outbox; }

void MetricsClient::track(std::string_view name, MetricsProps props, bool flushNow) {
    impl_->track(name, std::move(props), flushNow);
}

void MetricsClient::flush(bool force, std::function<void(int)> done) { impl_->flush(force, std::move(done)); }

std::string MetricsClient::dayBucket(double nowSeconds) {
    const double firstOpen = MetricsPreferences::firstOpenDate(impl_->setup.defaults, nowSeconds);
    // Whole elapsed days since the first open, not calendar days: 3.5 days truncates to 3 and
    // falls in d1_3.
    const double days = std::trunc((nowSeconds - firstOpen) / kSecondsPerDay);
    // The negated test also sends NaN, and a clock set back before the first open, to d0.
    if (!(days >= 1)) return "d0";
    if (days <= 3) return "d1_3";
    if (days <= 7) return "d4_7";
    if (days <= 30) return "d8_30";
    return "d31_plus";
}

std::string MetricsClient::durationBucket(double seconds) {
    // NaN and negative durations land here as well. Lower bounds are inclusive: exactly 60 s is
    // s60_180.
    if (!(seconds >= 60)) return "s0_60";
    if (seconds < 180) return "s60_180";
    if (seconds < 600) return "s180_600";
    return "s600_plus";
}

void MetricsClient::trackFirstOpen(std::optional<std::string> storefront, std::string_view locale,
                                   std::string_view source, std::optional<bool> hasWatch,
                                   std::optional<bool> hasAirPods) {
    auto& defaults = impl_->setup.defaults;
    if (!MetricsPreferences::isEnabled(defaults)) return;
    (void)MetricsPreferences::firstOpenDate(defaults, impl_->now());
    // Claimed after the enabled check, so a call made while metrics are off does not use up the
    // one-time flag. Once claimed, a failed send is covered by the stored queue, not by tracking
    // again.
    if (!MetricsPreferences::claimOnceFlag(defaults, MetricsPreferences::firstOpenSentKey)) return;
    MetricsProps props;
    props.emplace("locale", MetricsValue(std::string(locale)));
    props.emplace("source", MetricsValue(std::string(source)));
    // Unknown facts are left out rather than sent as empty or false.
    if (storefront && !storefront->empty()) props.emplace("storefront", MetricsValue(*storefront));
    if (hasWatch) props.emplace("has_watch", MetricsValue(*hasWatch));
    if (hasAirPods) props.emplace("has_airpods", MetricsValue(*hasAirPods));
    track("app_first_open", std::move(props), true);
}

void MetricsClient::trackAppActive() {
    auto& defaults = impl_->setup.defaults;
    if (!MetricsPreferences::isEnabled(defaults)) return;
    const double nowSeconds = impl_->now();
    const std::string day = impl_->setup.calendar.dayKey(metricsMillisTruncated(nowSeconds));
    // Only the first call of a calendar day gets past this; the key comes from the configured
    // calendar.
    if (!MetricsPreferences::markActiveDay(defaults, day)) return;
    track("app_active", MetricsProps{{"day_bucket", MetricsValue(dayBucket(nowSeconds))}}, true);
}

void MetricsClient::trackAhaReached(std::string_view ahaType) {
    auto& defaults = impl_->setup.defaults;
    if (!MetricsPreferences::isEnabled(defaults)) return;
    if (!MetricsPreferences::claimOnceFlag(defaults, MetricsPreferences::ahaSentKey)) return;
    const double nowSeconds = impl_->now();
    // If no first open is stored, this call stores the present time, the difference is 0 and
    // within_24h is true. Exactly 86400 s still counts as within.
    const double sinceFirstOpen = nowSeconds - MetricsPreferences::firstOpenDate(defaults, nowSeconds);
    track("aha_reached",
          MetricsProps{{"aha_type", MetricsValue(std::string(ahaType))},
                       {"within_24h", MetricsValue(sinceFirstOpen <= kSecondsPerDay)}},
          true);
}

void MetricsClient::trackAdoptCompleted(bool skipped, std::optional<bool> skippedPerms, double durationSeconds) {
    if (!MetricsPreferences::isEnabled(impl_->setup.defaults)) return;
    MetricsProps props{{"duration_bucket", MetricsValue(durationBucket(durationSeconds))},
                       {"skipped", MetricsValue(skipped)}};
    // Absent means not known, which stays distinct from a reported false.
    if (skippedPerms) props.emplace("skipped_perms", MetricsValue(*skippedPerms));
    track("adopt_completed", std::move(props), true);
}

void MetricsClient::trackOnboardingStep(std::string_view step, std::string_view action, bool replay) {
    if (!MetricsPreferences::isEnabled(impl_->setup.defaults)) return;
    track("onboarding_step",
          MetricsProps{{"step", MetricsValue(std::string(step))},
                       {"action", MetricsValue(std::string(action))},
                       {"replay", MetricsValue(replay)}},
          action == "skip");
}

}  // namespace nappaw
