#pragma once
// Reads the first picture of a still image file (the typing body mask) into a layer image.
// The stage asks for one picture per typing session, so no caching happens here.
#include <filesystem>
#include <functional>

#include "platform/LayerImage.hpp"

namespace nappaw {

class StageImageLoader {
public:
    virtual ~StageImageLoader() = default;

    // done(picture) exactly once, on the main actor, never inside load(); the empty image
    // when the file is missing or is not a picture this loader can read.
    virtual void load(const std::filesystem::path& file, std::function<void(LayerImage)> done) = 0;

protected:
    StageImageLoader() = default;
    StageImageLoader(const StageImageLoader&) = default;
    StageImageLoader& operator=(const StageImageLoader&) = default;
};

}  // namespace nappaw
