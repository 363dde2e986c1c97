#pragma once
// A clipboard the test fills; counts the reads.
#include <utility>

#include "platform/Clipboard.hpp"

namespace nappaw {

class FakeClipboard final : public Clipboard {
public:
    std::optional<std::string> plainText() const override {
        ++reads_;
        return text_;
    }
    void setPlainText(std::optional<std::string> text) { text_ = std::move(text); }
    int reads() const { return reads_; }

private:
    std::optional<std::string> text_;
    mutable int reads_ = 0;
};

}  // namespace nappaw
