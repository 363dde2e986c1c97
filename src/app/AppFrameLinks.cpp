/*
 * Gives the run loop's frame links the refresh-rate function itself.
 */
#include "app/AppFrameLinks.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace nappaw {

double fastestScreenRefreshRate() {
    double fastest = 0;
    // The screen list belongs to a GUI application; without one the answer stays 0.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return fastest;
    for (const QScreen* screen : QGuiApplication::screens()) fastest = std::max(fastest, screen->refreshRate());
    return fastest;
}

MotionFrameLinkFactory appMotionFrameLinks(RunLoop& loop) { return runLoopFrameLinks(loop, fastestScreenRefreshRate); }

}  // namespace nappaw
