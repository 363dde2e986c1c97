/*
 * The filter lives as long as its object and posts through a borrowed notification center, which
 * must outlive it.
 */
#include "menubar/icon/view/QtMenuTracking.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

#include <string>

#include "base/NotificationCenter.hpp"
#include "menubar/MacMenuModel.hpp"

namespace nappaw {

QtMenuTracking::QtMenuTracking(NotificationCenter& notifications) : notifications_(notifications) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

QtMenuTracking::~QtMenuTracking() {
    // The application may already be gone at this point, hence the null check.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool QtMenuTracking::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && qobject_cast<QMenu*>(watched)) {
        notifications_.post(std::string(type == QEvent::Show ? MacMenuModel::kMenuDidBeginTracking
                                                              : MacMenuModel::kMenuDidEndTracking));
    }
    // Returning false lets the event go on to the menu; true would swallow it and the menu would
    // miss its own show or hide.
    return false;
}

}  // namespace nappaw
