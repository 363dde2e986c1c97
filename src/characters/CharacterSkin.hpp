#pragma once
// One look of the pet. A skin is stateless: everything that animates arrives in the
// CharacterInput of each frame. The drawing itself is toolkit code, so makeView hands
// back an opaque view that the view layer (clips/view, characters/view) paints.
#include <memory>
#include <string>

#include "characters/CharacterInput.hpp"
#include "characters/CharacterState.hpp"

namespace nappaw {

// Type-erased view of one frame of the pet.
class CharacterSkinView {
public:
    virtual ~CharacterSkinView() = default;
};

class CharacterSkin {
public:
    virtual ~CharacterSkin() = default;

    // "builtin.77art", "builtin.pelko", "builtin.emoji3d", "builtin.zodu", "builtin.11",
    // or "custom." followed by a pack id.
    virtual const std::string& id() const = 0;
    virtual const std::string& displayName() const = 0;
    // Poses the skin draws; others are resolved through the fallback chain first.
    virtual const CharacterStateSet& supportedStates() const = 0;
    // The view of one frame, fitted to sizePt (the pet size in points).
    virtual std::unique_ptr<CharacterSkinView> makeView(const CharacterInput& input, double sizePt) const = 0;
};

}  // namespace nappaw
