/*
 * Translates Qt mouse and key events into LocalPointerEvent values and lets the coordinator decide
 * whether each one is consumed. eventFilter() first sorts the event by type and drops the kinds
 * that are not reported, then passes the rest on only while the coordinator is alive and has its
 * local monitor installed. Returning true stops Qt from delivering the event further, so each
 * early exit returns false.
 */
#include "desktop/view/PointerMonitorEventFilter.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "desktop/shell/PlaygroundCoordinator.hpp"

namespace nappaw {

namespace {

// Bits combine, so Shift with Alt gives kShift | kOption. Other Qt modifiers, such as the
// keypad's, are dropped.
std::uint32_t modifierFlags(Qt::KeyboardModifiers modifiers) {
    std::uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= pointer::kShift;
    if (modifiers & Qt::ControlModifier) flags |= pointer::kControl;
    if (modifiers & Qt::AltModifier) flags |= pointer::kOption;
    if (modifiers & Qt::MetaModifier) flags |= pointer::kCommand;
    return flags;
}

// Qt gives AltGr and the two Super keys codes of their own, so they are listed beside Alt and
// Meta. Caps Lock is not listed and counts as an ordinary key.
bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: return true;
        default: return false;
    }
}

}  // namespace

PointerMonitorEventFilter::PointerMonitorEventFilter(std::weak_ptr<PlaygroundCoordinator> coordinator,
                                                     std::function<QWidget*()> panel)
    : coordinator_(std::move(coordinator)), panel_(std::move(panel)) {}

bool PointerMonitorEventFilter::eventFilter(QObject* watched, QEvent* event) {
    // Each event reaches a top-level window once; its widgets get it after this.
    if (!watched->isWindowType()) return false;
    using Kind = LocalPointerEvent::Kind;
    LocalPointerEvent local;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            local.kind = mouse->button() == Qt::LeftButton    ? Kind::leftDown
                         : mouse->button() == Qt::RightButton ? Kind::rightDown
                                                              : Kind::otherDown;
            local.locationInWindow = {mouse->position().x(), mouse->position().y()};
            local.modifiers = modifierFlags(mouse->modifiers());
            // On X11 an input event's timestamp is the server's time of the event.
            local.serverTime = static_cast<std::uint32_t>(mouse->timestamp());
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only the left button's release is reported, although presses of all buttons are.
            if (mouse->button() != Qt::LeftButton) return false;
            local.kind = Kind::leftUp;
            local.locationInWindow = {mouse->position().x(), mouse->position().y()};
            local.modifiers = modifierFlags(mouse->modifiers());
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() == Qt::NoButton) {
                local.kind = Kind::mouseMoved;
            } else if (mouse->buttons() & Qt::LeftButton) {
                // Left wins when several buttons are held: left with right is still a left drag,
                // while right alone is not reported.
                local.kind = Kind::leftDragged;
            } else {
                return false;
            }
            local.locationInWindow = {mouse->position().x(), mouse->position().y()};
            local.modifiers = modifierFlags(mouse->modifiers());
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Tested before press or release, because a modifier changes the flags both when it
            // goes down and when it comes up. An ordinary key is reported on its press only.
            if (isModifierKey(key->key())) {
                local.kind = Kind::flagsChanged;
            } else if (event->type() == QEvent::KeyPress) {
                local.kind = Kind::keyDown;
                local.isEscapeKey = key->key() == Qt::Key_Escape;
            } else {
                return false;
            }
            local.modifiers = modifierFlags(key->modifiers());
            break;
        }
        default: return false;
    }
    // The lock keeps the coordinator alive until this call returns, even if handling the event
    // drops its last other owner.
    auto coordinator = coordinator_.lock();
    if (!coordinator || !coordinator->isLocalPointerMonitorInstalled()) return false;
    QWidget* panel = panel_ ? panel_() : nullptr;
    // The panel is asked for on each event, so one created later is noticed. Its windowHandle() is
    // null until it has a native window, and onPanel is then false.
    local.onPanel = panel && panel->windowHandle() == watched;
    return coordinator->handleLocalPointerEvent(local);
}

}  // namespace nappaw
