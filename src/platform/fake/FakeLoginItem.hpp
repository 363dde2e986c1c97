#pragma once
// An in-memory login item: a change succeeds and sets the status the test chose for it, or
// fails with the error the test queued and leaves the status as it was.
#include <optional>
#include <string>

#include "platform/LoginItem.hpp"

namespace nappaw {

class FakeLoginItem final : public LoginItem {
public:
    explicit FakeLoginItem(Status initial = Status::notRegistered) : status_(initial) {}

    Status status() const override {
        ++statusReads;
        return status_;
    }
    std::expected<void, Error> registerItem() override {
        ++registerCalls;
        if (failNext) return fail();
        status_ = statusAfterRegister;
        return {};
    }
    std::expected<void, Error> unregisterItem() override {
        ++unregisterCalls;
        if (failNext) return fail();
        status_ = Status::notRegistered;
        return {};
    }

    void setStatus(Status status) { status_ = status; }

    // What a successful registration leaves (`requiresApproval` for a session that asks).
    Status statusAfterRegister = Status::enabled;
    // The next change fails with this message (once).
    std::optional<std::string> failNext;
    mutable int statusReads = 0;
    int registerCalls = 0;
    int unregisterCalls = 0;

private:
    std::unexpected<Error> fail() {
        Error error{*failNext};
        failNext.reset();
        return std::unexpected(std::move(error));
    }

    Status status_;
};

}  // namespace nappaw
