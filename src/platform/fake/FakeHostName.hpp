#pragma once
// A computer name set by the test (none: the system has no name).
#include <optional>
#include <string>
#include <utility>

#include "platform/HostName.hpp"

namespace nappaw {

class FakeHostName final : public HostName {
public:
    explicit FakeHostName(std::optional<std::string> name = std::nullopt) : name_(std::move(name)) {}
    std::optional<std::string> localizedName() const override { return name_; }
    void set(std::optional<std::string> name) { name_ = std::move(name); }

private:
    std::optional<std::string> name_;
};

}  // namespace nappaw
