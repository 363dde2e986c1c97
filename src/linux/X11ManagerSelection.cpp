/*
 * Asks the X server who owns one selection and, if a property was named, reads it from the owner's
 * window. The constructor subscribes to owner changes, read() takes a snapshot and start() hands
 * later events to the reader thread. There onEvent() filters them and calls read() again, so each
 * report is a fresh query rather than the event's contents. owner_ links the two: read() sets it
 * and onEvent() matches property events against it.
 */
#include "linux/X11ManagerSelection.hpp"

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace nappaw::x11 {

namespace {
// An owner that vanishes between the question and the event selection is asked about
// again; the selection cannot change hands forever.
constexpr int kMaxOwnerRetries = 8;
}  // namespace

ManagerSelection::ManagerSelection(const std::string& displayName, const std::string& selectionPrefix,
                                   const std::string& propertyName, std::uint32_t maxPropertyBytes)
    : connection_(displayName), maxPropertyBytes_(maxPropertyBytes) {
    if (!connection_.ok()) return;
    xcb_connection_t* c = connection_.get();
    const auto* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present) return;
    xcb_generic_error_t* error = nullptr;
    auto* version = xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), &error);
    std::free(error);
    if (!version) return;
    std::free(version);
    xfixesFirstEvent_ = ext->first_event;
    selection_ = connection_.atom(selectionPrefix + std::to_string(connection_.screenNumber()));
    if (!propertyName.empty()) property_ = connection_.atom(propertyName);
    if (selection_ == 0 || (!propertyName.empty() && property_ == 0)) return;
    // Selected before any read(), so an owner change after the first snapshot still arrives as an
    // event.
    xcb_xfixes_select_selection_input(c, connection_.root(), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    available_ = true;
}

// The reader's callback uses this object, so the thread is stopped while the members still exist.
ManagerSelection::~ManagerSelection() { reader_.stop(); }

ManagerSelection::State ManagerSelection::read() {
    State state;
    if (!available_) return state;
    xcb_connection_t* c = connection_.get();
    for (int attempt = 0; attempt < kMaxOwnerRetries; ++attempt) {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), &error);
        std::free(error);
        if (!reply) return state;
        const std::uint32_t owner = reply->owner;
        std::free(reply);
        // Stored even when there is no owner, so property events from a former owner's window no
        // longer match.
        owner_ = owner;
        if (owner == XCB_WINDOW_NONE) return state;
        if (property_ == 0) {
            state.owned = true;
            return state;
        }
        // Property events are selected before the property is read: a change in between then
        // raises an event instead of being lost.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (xcb_generic_error_t* failed =
                xcb_request_check(c, xcb_change_window_attributes_checked(c, owner, XCB_CW_EVENT_MASK, &mask))) {
            std::free(failed);  // the owner went away meanwhile: ask again
            continue;
        }
        state.owned = true;
        state.property = connection_.readProperty(owner, property_, maxPropertyBytes_);
        return state;
    }
    // All eight attempts met a vanished owner; the state says not owned.
    return state;
}

bool ManagerSelection::start(Changed onChange) {
    if (!available_) return false;
    // Set before the thread starts, because onEvent() calls it without checking; it must not be
    // empty.
    onChange_ = std::move(onChange);
    return reader_.start(connection_, [this](xcb_generic_event_t& event) { onEvent(event); });
}

void ManagerSelection::onEvent(xcb_generic_event_t& event) {
    // The top bit only marks events sent by another client with SendEvent.
    const std::uint8_t type = event.response_type & 0x7f;
    // The server assigns extension event numbers at run time, hence the offset from the first one.
    if (type == xfixesFirstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (notify.selection != selection_) return;
        onChange_(read());
        return;
    }
    if (type == XCB_PROPERTY_NOTIFY && property_ != 0) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window != owner_ || notify.atom != property_) return;
        onChange_(read());
    }
}

}  // namespace nappaw::x11
