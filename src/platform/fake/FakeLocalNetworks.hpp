#pragma once
// Local networks for tests: exactly the addresses the test lists are peers.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LocalNetworks.hpp"

namespace nappaw {

class FakeLocalNetworks final : public LocalNetworks {
public:
    FakeLocalNetworks() = default;
    explicit FakeLocalNetworks(std::vector<std::string> peers) : peers(std::move(peers)) {}

    bool containsPeer(std::string_view address) const override {
        return std::ranges::find(peers, address) != peers.end();
    }

    std::vector<std::string> peers;
};

}  // namespace nappaw
