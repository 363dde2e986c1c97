#pragma once
// The desktop's clipboard, read as plain text. Main actor only.
#include <optional>
#include <string>

namespace nappaw {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // The clipboard's text of the plain-text type, as UTF-8; none when it holds no text.
    // Whatever another application put there: callers bound and check it.
    virtual std::optional<std::string> plainText() const = 0;
};

}  // namespace nappaw
