#pragma once
// The world's core members every family uses: the services it was made with, the character
// director, the clip stage, the idle life, the event log, the window perch tracker, and the
// presence, wand input and idle monitor it was given or made. The director and the tracker are
// made first, before anything of the world; the world makes the rest in its constructor.
#include <memory>

#include "world/PlaygroundWorldServices.hpp"

namespace nappaw {

class CharacterDirector;
class Diz77ClipStage;
class MacIdleMonitor;
class PetIdleLife;
class PetMarkLog;
class PlaygroundPresence;
class WandInputMonitor;
class WindowPerchTracker;

class WorldCore {
public:
    const PlaygroundWorldServices& services() const { return services_; }
    CharacterDirector& director() { return *director_; }
    const CharacterDirector& director() const { return *director_; }
    Diz77ClipStage& clipStage() { return *clipStage_; }
    const Diz77ClipStage& clipStage() const { return *clipStage_; }
    const std::shared_ptr<Diz77ClipStage>& clipStagePtr() const { return clipStage_; }
    PetIdleLife& idleLife() { return *idleLife_; }
    PetMarkLog& eventLog() { return *eventLog_; }
    const PetMarkLog& eventLog() const { return *eventLog_; }
    WindowPerchTracker& perchTracker() { return *perchTracker_; }
    const WindowPerchTracker& perchTracker() const { return *perchTracker_; }
    PlaygroundPresence& presence() { return *presence_; }
    const PlaygroundPresence& presence() const { return *presence_; }
    WandInputMonitor& wandInput() { return *wandInput_; }
    MacIdleMonitor& idleMonitor() { return *idleMonitor_; }
    const MacIdleMonitor& idleMonitor() const { return *idleMonitor_; }

protected:
    explicit WorldCore(const PlaygroundWorldServices& services);
    ~WorldCore();
    WorldCore(const WorldCore&) = delete;
    WorldCore& operator=(const WorldCore&) = delete;

    PlaygroundWorldServices services_;
    std::unique_ptr<CharacterDirector> director_;
    // Its window-top queries refresh the candidate caches they read, also from the world's
    // questions that change nothing else.
    std::unique_ptr<WindowPerchTracker> perchTracker_;
    std::shared_ptr<Diz77ClipStage> clipStage_;
    std::unique_ptr<PetIdleLife> idleLife_;
    std::unique_ptr<PetMarkLog> eventLog_;
    PlaygroundPresence* presence_ = nullptr;
    WandInputMonitor* wandInput_ = nullptr;
    MacIdleMonitor* idleMonitor_ = nullptr;
};

}  // namespace nappaw
