#pragma once
// The local pointer monitor: the mouse and key events the toolkit delivers to this
// application's own windows (the panel while it takes clicks, and every other window),
// handed to the coordinator before any widget sees them; a consumed event goes no further.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace nappaw {

class PlaygroundCoordinator;

class PointerMonitorEventFilter final : public QObject {
public:
    // panel: the desktop panel's widget (none before it exists).
    PointerMonitorEventFilter(std::weak_ptr<PlaygroundCoordinator> coordinator, std::function<QWidget*()> panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::weak_ptr<PlaygroundCoordinator> coordinator_;
    std::function<QWidget*()> panel_;
};

}  // namespace nappaw
