#pragma once
// A look at a picture file's own structure before an image library reads it. Pictures come
// from the bundle, from packs a user installs and from the avatar sync's downloads, so a
// header may promise anything: an image library sizes buffers by those promises while it
// only measures the picture.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace nappaw {

enum class PictureFileFormat { png, jpeg };

// The largest decode buffer a picture reader lets its image library make: 4096 pixels a side
// at 8 bytes a pixel (16-bit channels), in megabytes.
inline constexpr int kMaxPictureDecodeMegabytes = 128;

// The file's format when it is one the picture readers take and its structure holds:
// - a PNG whose first chunk is its 13-byte header with both sides from 1 to maxSidePx, and
//   whose every chunk (length, type, data and check) lies inside the file, up to its end
//   chunk or the end of the file;
// - a JPEG (its start-of-image marker; its segment lengths are 16-bit, and its sides are
//   for the reader's own measure).
// Anything else gives nothing: other formats, containers such as icon files that carry
// pictures of their own, a missing or unreadable file.
std::optional<PictureFileFormat> checkedPictureFile(const std::filesystem::path& file, int maxSidePx);

}  // namespace nappaw
