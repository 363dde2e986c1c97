/*
 * Takes the name org.a11y.Bus on a given session bus and answers the calls a program makes to find
 * the accessibility bus. The constructor connects and asks for the name, then starts a thread that
 * reads calls and passes each to answer(). That thread and the owner share only the connection,
 * the stop flag and the counter, and the destructor joins the thread before it closes the
 * connection.
 */
#pragma once
// The accessibility bus launcher as a session bus shows it (org.a11y.Bus): its status says
// assistive technologies are on, and GetAddress gives the address it was made with. Answered
// on a thread of its own, so a program that asks and waits is answered.
#include <dbus/dbus.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace nappaw::testing {

class FakeBusLauncher {
public:
    FakeBusLauncher(const std::string& sessionBusAddress, std::string a11yAddress) : a11yAddress_(std::move(a11yAddress)) {
        // The connection is opened on one thread and served on another, so libdbus needs its locks
        // set up first.
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        // A private connection belongs to this object alone, so the destructor may close it;
        // libdbus forbids that for shared ones.
        connection_ = dbus_connection_open_private(sessionBusAddress.c_str(), &error);
        // The bus accepts a name request only after the connection has registered. Without
        // queueing, a name that is already taken leaves registered_ false instead of waiting for
        // its owner to go.
        if (connection_ && dbus_bus_register(connection_, &error) &&
            dbus_bus_request_name(connection_, "org.a11y.Bus", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            registered_ = true;
        if (dbus_error_is_set(&error)) dbus_error_free(&error);
        if (!connection_) return;
        // Keeps libdbus from ending the whole test program when the session bus goes away.
        dbus_connection_set_exit_on_disconnect(connection_, FALSE);
        answerer_ = std::thread([this] {
            // Each read waits at most 50 ms, so stop_ is noticed soon. The read returns false once
            // the bus has disconnected, which ends the thread as well.
            while (!stop_ && dbus_connection_read_write(connection_, 50)) {
                while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
                    answer(message);
                    dbus_message_unref(message);
                }
            }
        });
    }
    ~FakeBusLauncher() {
        stop_ = true;
        // The thread must be done with the connection before it is closed and released.
        if (answerer_.joinable()) answerer_.join();
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    FakeBusLauncher(const FakeBusLauncher&) = delete;
    FakeBusLauncher& operator=(const FakeBusLauncher&) = delete;

    // It owns org.a11y.Bus on the session bus.
    bool registered() const { return registered_; }
    // How many asked for the address.
    int addressesGiven() const { return given_; }

private:
    void answer(DBusMessage* call) {
        // Signals and replies, such as the bus's own NameAcquired, need no answer.
        if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
        DBusMessage* reply = nullptr;
        if (dbus_message_is_method_call(call, "org.a11y.Bus", "GetAddress")) {
            reply = dbus_message_new_method_return(call);
            // libdbus takes the address of the string pointer, not the string itself.
            const char* address = a11yAddress_.c_str();
            dbus_message_append_args(reply, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID);
            // Counted before the reply is sent, so a program that has its address is already in
            // the count.
            ++given_;
        } else if (dbus_message_is_method_call(call, "org.freedesktop.DBus.Properties", "Get")) {
            // IsEnabled and ScreenReaderEnabled of org.a11y.Status: on.
            reply = dbus_message_new_method_return(call);
            // Get returns its value wrapped in a variant. The property name in the call is not
            // read, so every Get is answered with true.
            DBusMessageIter iter, variant;
            dbus_message_iter_init_append(reply, &iter);
            dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
            const dbus_bool_t on = TRUE;
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on);
            dbus_message_iter_close_container(&iter, &variant);
        } else if (!dbus_message_get_no_reply(call)) {
            // An error lets a caller that waits go on at once instead of running into its timeout.
            reply = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "not here");
        }
        if (reply) {
            dbus_connection_send(connection_, reply, nullptr);
            dbus_message_unref(reply);
        }
    }

    std::string a11yAddress_;
    DBusConnection* connection_ = nullptr;
    bool registered_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> given_{0};
    std::thread answerer_;
};

}  // namespace nappaw::testing
