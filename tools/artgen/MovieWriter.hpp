#pragma once
// Writes a QuickTime movie (its MP4 flavour when the name ends in ".mp4") with the PNG
// codec: alpha kept, every frame a key frame, constant integer frame rate. Frames are
// stored as indexed colour with the bundle's palette when one is given, else as RGBA.
#include <QImage>

#include <filesystem>
#include <memory>
#include <string>

namespace artgen {

class Palette;

class MovieWriter {
public:
    MovieWriter();
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Opens a temporary file beside `path`; finish() renames it into place.
    bool open(const std::filesystem::path& path, int width, int height, int fps, const Palette* palette,
              std::string& error);
    bool add(const QImage& frame, std::string& error);
    bool finish(std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace artgen
