// The world's core members, made before anything of the world.
#include "world/WorldCore.hpp"

#include "characters/CharacterDirector.hpp"
#include "characters/PetIdleLife.hpp"
#include "characters/PetMarkLog.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/WindowPerchTracker.hpp"

namespace nappaw {

WorldCore::WorldCore(const PlaygroundWorldServices& services)
    : services_(services),
      director_(std::make_unique<CharacterDirector>(services.runLoop)),
      perchTracker_(std::make_unique<WindowPerchTracker>(services.runLoop, services.random)) {}

WorldCore::~WorldCore() = default;

}  // namespace nappaw
