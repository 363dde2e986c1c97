#pragma once
// What the clip stage and its typing overlay work with; all must outlive the stage.
namespace nappaw {

class MacMotionParamsStore;
class MovieService;
class RunLoop;
class StageImageLoader;

struct Diz77ClipStageServices {
    RunLoop& runLoop;
    MovieService& movies;
    const MacMotionParamsStore& params;
    // Reads the typing body masks; without one the layered typing style is never ready and
    // the typing stage draws whole frames instead.
    StageImageLoader* imageLoader = nullptr;
};

}  // namespace nappaw
