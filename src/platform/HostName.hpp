#pragma once
// This computer's name as people know it, for the pairing link the phone shows ("Lena's
// laptop" rather than a host name when the desktop has one).
#include <optional>
#include <string>

namespace nappaw {

class HostName {
public:
    virtual ~HostName() = default;

    // The desktop's display name of the computer, else its host name; none when the system
    // has neither. Main actor; answers at once from what the backend last learnt.
    virtual std::optional<std::string> localizedName() const = 0;
};

}  // namespace nappaw
