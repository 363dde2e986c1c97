#include "base/PictureFileCheck.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace nappaw {
namespace {

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A chunk's length, type and check around its data.
constexpr std::uint64_t kChunkFrameBytes = 12;
// PNG lengths and sides are at most 2^31 - 1.
constexpr std::uint32_t kMaxPngNumber = 0x7FFF'FFFF;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Walks the chunks from just after the signature, seeking over their data.
bool pngChunksFit(std::FILE* in, std::uint64_t fileSize, int maxSidePx) {
    std::uint64_t offset = kPngSignature.size();
    bool first = true;
    while (offset < fileSize) {
        if (fileSize - offset < kChunkFrameBytes) return false;
        unsigned char head[8];
        if (std::fseek(in, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(head, 1, 8, in) != 8)
            return false;
        const std::uint32_t length = bigEndian32(head);
        if (length > kMaxPngNumber || length > fileSize - offset - kChunkFrameBytes) return false;
        if (first) {
            unsigned char header[8];
            if (std::memcmp(head + 4, "IHDR", 4) != 0 || length != 13 || std::fread(header, 1, 8, in) != 8)
                return false;
            const std::uint32_t width = bigEndian32(header);
            const std::uint32_t height = bigEndian32(header + 4);
            const auto side = static_cast<std::uint32_t>(maxSidePx < 1 ? 0 : maxSidePx);
            if (width < 1 || height < 1 || width > side || height > side) return false;
            first = false;
        }
        if (std::memcmp(head + 4, "IEND", 4) == 0) return true;
        offset += kChunkFrameBytes + length;
    }
    // The file ends on a chunk's end without an end chunk: the reader makes of it what it can.
    return !first;
}

}  // namespace

std::optional<PictureFileFormat> checkedPictureFile(const std::filesystem::path& file, int maxSidePx) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // fseek takes a long: larger files are no pictures of ours.
    if (ec || size > static_cast<std::uintmax_t>(kMaxPngNumber)) return std::nullopt;
    const File in(std::fopen(file.c_str(), "rb"));
    if (!in) return std::nullopt;
    std::array<unsigned char, 8> start{};
    const std::size_t got = std::fread(start.data(), 1, start.size(), in.get());
    if (got == start.size() && start == kPngSignature)
        return pngChunksFit(in.get(), size, maxSidePx) ? std::optional(PictureFileFormat::png) : std::nullopt;
    if (got >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) return PictureFileFormat::jpeg;
    return std::nullopt;
}

}  // namespace nappaw
