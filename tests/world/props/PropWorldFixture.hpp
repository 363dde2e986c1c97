#pragma once
// A world on a 1440 × 860 canvas with a catalog that also knows a crate (120 × 90, a top
// surface and one near its foot), a mat3 with a bed surface and a low tree "stump" (120 × 60,
// a top perch only), and a picture check the test steers.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "props/MacPropCatalog.hpp"
#include "props/MacPropDefinition.hpp"
#include "world/WorldFixture.hpp"

namespace nappaw::test {

std::vector<MacPropDefinition> propWorldDefinitions();

class PropWorldTest : public WorldTest {
protected:
    void SetUp() override;
    // Runs before the world is built (clips to add).
    virtual void beforeBuild() {}
    // The pictures that cannot be loaded (asset names); all others load.
    std::set<std::string> missingPictures;
    // Asks the picture check how often.
    int pictureChecks = 0;
    // The selection with these props and every other field as the world has it.
    MacPropSelection selecting(std::optional<std::string> matID, std::vector<std::string> accessories) const;
    std::unique_ptr<MacPropCatalog> catalog;
};

}  // namespace nappaw::test
