#include "characters/packs/ErrorText.hpp"

namespace nappaw {

namespace {
constexpr std::string_view kCutMark = "…";
// A UTF-8 character is at most four bytes: at most three continuation bytes to step over.
constexpr std::size_t kMaxContinuationBytes = 3;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::string errorTextName(std::string_view outside) {
    if (outside.size() <= kMaxErrorNameBytes) return std::string(outside);
    std::size_t cut = kMaxErrorNameBytes - kCutMark.size();
    // Step back to the start of the character the cut would split. Invalid text (a run of
    // stray continuation bytes) is cut where the run leaves it.
    for (std::size_t back = 0; back < kMaxContinuationBytes && cut > 0 && isContinuationByte(outside[cut]); ++back)
        --cut;
    std::string text(outside.substr(0, cut));
    text += kCutMark;
    return text;
}

}  // namespace nappaw
