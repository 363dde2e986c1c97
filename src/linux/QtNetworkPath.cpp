/*
 * Turns Qt's reachability into one published bool: the constructor reads the current value, and a
 * signal connection then updates it until the destructor cuts it.
 */
#include "linux/QtNetworkPath.hpp"

#include <QNetworkInformation>
#include <QObject>
#include <utility>

#include "base/Log.hpp"

namespace nappaw {

class QtNetworkPath::Watcher final : public QObject {
public:
    QMetaObject::Connection connection;
};

bool QtNetworkPath::satisfies(int reachability) {
    return static_cast<QNetworkInformation::Reachability>(reachability) != QNetworkInformation::Reachability::Disconnected;
}

QtNetworkPath::QtNetworkPath() : watcher_(std::make_unique<Watcher>()) {
    QNetworkInformation* info = QNetworkInformation::instance();
    // Loading is tried only when no instance exists; one already loaded without reachability
    // support ends in the fallback below.
    if (!info && QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        info = QNetworkInformation::instance();
    }
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) {
        static bool logged = false;
        if (!std::exchange(logged, true)) logLine("network path: no reachability backend; the path counts as usable");
        // Leaves satisfied_ at its initial true and the connection empty, which the destructor's
        // disconnect accepts.
        return;
    }
    backend_ = true;
    satisfied_.set(satisfies(static_cast<int>(info->reachability())));
    // The lambda holds a bare this; with the watcher as context object, the connection cannot
    // outlive it.
    watcher_->connection = QObject::connect(info, &QNetworkInformation::reachabilityChanged, watcher_.get(),
                                            [this](QNetworkInformation::Reachability reachability) {
                                                satisfied_.set(satisfies(static_cast<int>(reachability)));
                                            });
}

QtNetworkPath::~QtNetworkPath() { QObject::disconnect(watcher_->connection); }

}  // namespace nappaw
