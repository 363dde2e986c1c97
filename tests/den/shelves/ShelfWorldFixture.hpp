/*
 * Seeds the defaults, builds the world from them, and then subscribes to its prop selection to
 * count publications. The subscription follows the build because w() supplies the publisher.
 */
#pragma once
// A headless world for the furniture and accessory shelves, with its selection's
// publications counted.
#include <nlohmann/json.hpp>

#include "world/WorldFixture.hpp"
#include "den/shelves/MacShelfTile.hpp"

namespace nappaw::test {

class ShelfWorldTest : public WorldTest {
protected:
    using Ids = std::vector<std::string>;
    void buildWith(const Ids& accessories, std::optional<std::int64_t> lilyStage = std::nullopt) {
        // An empty list writes no key, so the world starts as if no accessories were stored.
        if (!accessories.empty()) defaults.set("mac.props.accessories.v1", nlohmann::json(accessories));
        if (lilyStage) defaults.setInteger("easterEgg.whiteLily.stage.v1", *lilyStage);
        build();
        sub = w().props().subscribe([this](const MacPropSelection&) { ++published; });
    }
    void TearDown() override {
        // The callback captures this fixture, so the subscription goes before the base class tears
        // the world down.
        sub.reset();
        WorldTest::TearDown();
    }
    const MacPropSelection& props() { return w().props().value(); }
    // Returns a reference into the vector, which the caller must keep alive.
    static const MacShelfTile& tileOf(const std::vector<MacShelfTile>& tiles, std::string_view id) {
        for (const auto& t : tiles)
            if (t.id == id) return t;
        throw std::runtime_error("no tile " + std::string(id));
    }
    static Ids idsOf(const std::vector<MacShelfTile>& tiles) {
        Ids out;
        for (const auto& t : tiles) out.push_back(t.id);
        return out;
    }
    int published = 0;
    Subscription sub;
};

}  // namespace nappaw::test
