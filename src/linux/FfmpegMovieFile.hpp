#pragma once
// One clip movie opened with FFmpeg: reads what the file holds and decodes single frames
// into premultiplied BGRA at a chosen size. Blocking and not thread-safe: each worker
// thread opens its own.
//
// Only QuickTime files with PNG or QuickTime Animation frames are accepted, read through
// the QuickTime demuxer alone and only from local files: a hostile file cannot route
// itself into another demuxer, a network protocol or a reference to another file.
#include <expected>
#include <filesystem>
#include <memory>

#include "platform/LayerImage.hpp"
#include "platform/MovieAsset.hpp"

namespace nappaw {

class FfmpegMovieFile {
public:
    static std::expected<std::unique_ptr<FfmpegMovieFile>, MovieError> open(const std::filesystem::path& file);
    ~FfmpegMovieFile();
    FfmpegMovieFile(const FfmpegMovieFile&) = delete;
    FfmpegMovieFile& operator=(const FfmpegMovieFile&) = delete;

    // Frames whose data lies past the end of the file are not counted, so a truncated
    // movie reports the frames it really has.
    const MovieInfo& info() const;

    // Frame `index` (from 0, in the file's frame order) at outputSize ({0, 0}: the movie's
    // own), premultiplied. Reading on from the previous frame costs no seek.
    std::expected<LayerImage, MovieError> decodeFrame(int index, MoviePixelSize outputSize);

private:
    struct Impl;
    explicit FfmpegMovieFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace nappaw
