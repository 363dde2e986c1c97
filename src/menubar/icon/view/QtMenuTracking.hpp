#pragma once
// Tells the menu model when any menu of the application opens or closes: an event filter on
// the application that sees every QMenu's show and hide and posts the tracking notices.
#include <QObject>

namespace nappaw {

class NotificationCenter;

class QtMenuTracking final : public QObject {
public:
    // Installs itself on the running application; removed with the object.
    explicit QtMenuTracking(NotificationCenter& notifications);
    ~QtMenuTracking() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NotificationCenter& notifications_;
};

}  // namespace nappaw
