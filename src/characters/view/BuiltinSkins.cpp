/*
 * Builds a new set of skin objects on each call; the art skins share the one image library passed
 * in, while the blob is built without it.
 */
#include "characters/view/BuiltinSkins.hpp"

#include "characters/view/PelkoSkin.hpp"
#include "characters/view/PhotoArtSkins.hpp"
#include "clips/view/Diz77ArtSkin.hpp"

namespace nappaw {

std::vector<std::shared_ptr<const CharacterSkin>> makeBuiltinSkins(std::shared_ptr<const ArtImageLibrary> images) {
    return {
        std::make_shared<Diz77ArtSkin>(images),
        std::make_shared<PelkoSkin>(),
        std::make_shared<EmojiArtSkin>(images),
        std::make_shared<ZoduArtSkin>(images),
        std::make_shared<ElevenArtSkin>(images),
    };
}

}  // namespace nappaw
