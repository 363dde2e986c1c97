#pragma once
// A decoded still picture of a custom pack. The decoding backend (Qt's image readers)
// subclasses it with its own image; the view that drew it gets its own kind back.
#include <filesystem>
#include <memory>

namespace nappaw {

class StillImage {
public:
    virtual ~StillImage() = default;
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
};

class StillImageDecoder {
public:
    virtual ~StillImageDecoder() = default;
    // The picture, or nullptr when the file cannot be read as an image. May be called
    // from any thread.
    virtual std::shared_ptr<const StillImage> decode(const std::filesystem::path& file) const = 0;
};

}  // namespace nappaw
