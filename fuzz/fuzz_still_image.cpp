// Still pictures through Qt's image readers: the clip stage's loader and the custom
// packs' decoder. A picture either fails or is at most 4096 pixels a side, and only a file
// whose structure the picture check accepts reaches Qt (run with -malloc_limit_mb, so a
// header that talks Qt into a huge buffer is a finding); the stage's copy is tightly
// packed, premultiplied BGRA; both readers agree on the size.
#include <cstdint>

#include "base/PictureFileCheck.hpp"
#include "characters/view/CustomArtSkin.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "linux/QtStageImageLoader.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch("still");
    // No suffix: the readers go by the content, as for a renamed download.
    const auto file = scratch.write("still", fuzz::text(data, size));

    const bool checked = checkedPictureFile(file, kMaxStageImageSide).has_value();
    const LayerImage stage = decodeStageImage(file);
    if (!stage.empty()) {
        FUZZ_CHECK(checked);
        FUZZ_CHECK(stage.width() >= 1 && stage.width() <= kMaxStageImageSide);
        FUZZ_CHECK(stage.height() >= 1 && stage.height() <= kMaxStageImageSide);
        FUZZ_CHECK(stage.bytesPerRow() == static_cast<std::size_t>(stage.width()) * 4);
        FUZZ_CHECK(stage.byteCount() == stage.bytesPerRow() * static_cast<std::size_t>(stage.height()));
        const auto bytes = stage.bytes();
        for (std::size_t i = 0; i < bytes.size(); i += 4)
            FUZZ_CHECK(bytes[i] <= bytes[i + 3] && bytes[i + 1] <= bytes[i + 3] && bytes[i + 2] <= bytes[i + 3]);
    }

    static const QtStillImageDecoder decoder;
    if (const auto still = decoder.decode(file)) {
        FUZZ_CHECK(checked);
        FUZZ_CHECK(still->pixelWidth() >= 1 && still->pixelWidth() <= QtStillImageDecoder::kMaxSidePx);
        FUZZ_CHECK(still->pixelHeight() >= 1 && still->pixelHeight() <= QtStillImageDecoder::kMaxSidePx);
        if (!stage.empty()) FUZZ_CHECK(still->pixelWidth() == stage.width() && still->pixelHeight() == stage.height());
    }
    return 0;
}
