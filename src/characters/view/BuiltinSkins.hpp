#pragma once
// The built-in skins in their fixed order: the 77 art skin, the blob, the emoji skin,
// Zodu and 11. The catalog withholds all but the first on this platform.
#include <memory>
#include <vector>

#include "characters/CharacterSkin.hpp"

namespace nappaw {

class ArtImageLibrary;

std::vector<std::shared_ptr<const CharacterSkin>> makeBuiltinSkins(std::shared_ptr<const ArtImageLibrary> images);

}  // namespace nappaw
