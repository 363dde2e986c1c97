// The look at a picture file before an image library reads it: a PNG's chunks must lie
// inside the file and its header must name sides within the limit; JPEG passes on its
// marker; nothing else passes.
#include "base/PictureFileCheck.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace nappaw {
namespace {

namespace fs = std::filesystem;

// PNG stores its integers with the high byte first, so 16 becomes the bytes 0, 0, 0, 16.
std::string be32(std::uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}
// A chunk with a zero check value: the walk reads lengths and types, not checks.
std::string chunk(const std::string& type, const std::string& data) {
    // The length field covers the data alone. Type, length and check value add 12 bytes that it
    // does not count, so an empty chunk still takes 12 bytes.
    return be32(std::uint32_t(data.size())) + type + data + be32(0);
}
// Four bytes for each side and five single-byte fields make the 13 bytes that a PNG header must
// have. The braces list five characters; they are not a count and a fill value.
std::string header(std::uint32_t width, std::uint32_t height) {
    return chunk("IHDR", be32(width) + be32(height) + std::string{8, 6, 0, 0, 0});
}
const std::string kSignature = "\x89PNG\r\n\x1a\n";
const std::string kEnd = chunk("IEND", "");

std::string png(std::uint32_t width, std::uint32_t height) {
    return kSignature + header(width, height) + chunk("IDAT", std::string(4, 'x')) + kEnd;
}

struct Case {
    const char* name;
    std::string bytes;
    std::optional<PictureFileFormat> format;
};

class PictureFileCheck : public ::testing::TestWithParam<Case> {};

TEST_P(PictureFileCheck, NamesTheFormatOnlyWhenTheStructureHolds) {
    // The process id keeps test processes that run side by side from overwriting each other's
    // file. Cases within one process run in turn and can reuse the name.
    const fs::path file = fs::temp_directory_path() / ("lumaro-picture-check-" + std::to_string(::getpid()));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the check opens the file.
    std::ofstream(file, std::ios::binary) << GetParam().bytes;
    EXPECT_EQ(checkedPictureFile(file, 4096), GetParam().format) << GetParam().name;
    fs::remove(file);
}

const auto kPng = std::optional(PictureFileFormat::png);
const auto kJpeg = std::optional(PictureFileFormat::jpeg);
const std::optional<PictureFileFormat> kRefused = std::nullopt;

// The refused cases sit close to their limits. The long IDAT promises 100 bytes of data and so
// needs 104 with its check value, but 103 follow. 0x80000000 is one more than the largest length
// PNG allows. The cut frame has 5 bytes where length and type need 8. Texts with zero bytes are
// built with an explicit length, since a plain literal would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFileCheck,
    ::testing::Values(
        Case{"a small picture", png(16, 16), kPng}, Case{"sides at the limit", png(4096, 4096), kPng},
        Case{"wider than the limit", png(4097, 16), kRefused}, Case{"taller than the limit", png(16, 4097), kRefused},
        Case{"no height", png(16, 0), kRefused},
        Case{"a text chunk promising 1.9 GB", kSignature + header(16, 16) + be32(0x73737373) + "tEXt", kRefused},
        Case{"an idat longer than the rest",
             kSignature + header(16, 16) + be32(100) + "IDAT" + std::string(99, 'x') + be32(0), kRefused},
        Case{"a length past 2^31 - 1", kSignature + header(16, 16) + be32(0x80000000) + "IDAT", kRefused},
        Case{"cut inside a chunk's frame", kSignature + header(16, 16) + std::string(5, '\0'), kRefused},
        Case{"the first chunk is not the header", kSignature + chunk("tEXt", "a") + header(16, 16) + kEnd, kRefused},
        Case{"a header of 14 bytes", kSignature + chunk("IHDR", be32(16) + be32(16) + std::string(6, '\0')) + kEnd,
             kRefused},
        Case{"ends on a chunk without an end chunk", kSignature + header(16, 16) + chunk("IDAT", "xx"), kPng},
        Case{"bytes after the end chunk", png(16, 16) + "trailing", kPng},
        Case{"the signature alone", kSignature, kRefused}, Case{"empty", "", kRefused},
        Case{"a JPEG", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(20, '\0'), kJpeg},
        Case{"a GIF", "GIF89a" + std::string(20, '\0'), kRefused},
        Case{"an icon holding a PNG", std::string("\0\0\1\0\1\0", 6) + std::string(16, '\0') + png(16, 16), kRefused}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the rest
        // turns into underscores. Two case names that become equal this way would clash. The cast
        // matters because isalnum is undefined for negative char values.
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(PictureFileCheck, AMissingFileOrAFolderIsRefused) {
    EXPECT_EQ(checkedPictureFile(fs::temp_directory_path() / "lumaro-no-such-picture.png", 4096), std::nullopt);
    EXPECT_EQ(checkedPictureFile(fs::temp_directory_path(), 4096), std::nullopt);
}

}  // namespace
}  // namespace nappaw
