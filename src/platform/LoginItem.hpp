#pragma once
// Starting the application when the user logs in: the application is one item the
// desktop's session starts. The session keeps the setting, so callers read the status
// again after every change instead of trusting what they asked for.
#include <expected>
#include <string>

namespace nappaw {

class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    // Why a change did not happen; for the log, never shown.
    struct Error {
        std::string message;
    };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // Makes the session start the application at login.
    virtual std::expected<void, Error> registerItem() = 0;
    // Stops it; succeeds when the item was not registered.
    virtual std::expected<void, Error> unregisterItem() = 0;

    bool isEnabled() const { return status() == Status::enabled; }
};

}  // namespace nappaw
