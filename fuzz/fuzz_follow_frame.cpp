// A follow-clip frame file through the stretch picture's frame decoder: the empty image,
// or a picture at most 4096 pixels a side from a file the picture check accepts, tightly
// packed, premultiplied, and pixel for pixel what Qt's own reading and conversion of the
// same file gives. Run with -malloc_limit_mb, so a header that talks Qt into a huge buffer
// is a finding.
#include <cstdint>
#include <cstring>

#include <QImage>
#include <QImageReader>
#include <QString>

#include "base/PictureFileCheck.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stretch/view/QtFollowFrameDecoder.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch("follow-frame");
    static ManualRunLoop loop;
    static QtFollowFrameDecoder decoder(loop, 1);
    const auto file = scratch.write("frame.png", fuzz::text(data, size));

    const LayerImage frame = decoder.decode(file);
    if (frame.empty()) return 0;
    FUZZ_CHECK(checkedPictureFile(file, kMaxFollowFrameSide).has_value());
    const int width = frame.width();
    const int height = frame.height();
    FUZZ_CHECK(width >= 1 && width <= kMaxFollowFrameSide);
    FUZZ_CHECK(height >= 1 && height <= kMaxFollowFrameSide);
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    FUZZ_CHECK(frame.bytesPerRow() == rowBytes);
    FUZZ_CHECK(frame.byteCount() == rowBytes * static_cast<std::size_t>(height));
    const auto bytes = frame.bytes();
    FUZZ_CHECK(bytes.size() >= frame.byteCount());
    for (std::size_t i = 0; i < frame.byteCount(); i += 4)
        FUZZ_CHECK(bytes[i] <= bytes[i + 3] && bytes[i + 1] <= bytes[i + 3] && bytes[i + 2] <= bytes[i + 3]);

    // The same file read the plain way agrees in size and pixels.
    QImageReader reader(QString::fromStdString(file.string()));
    const QImage plain = reader.read();
    FUZZ_CHECK(!plain.isNull());
    FUZZ_CHECK(plain.width() == width && plain.height() == height);
    const QImage expected = plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        FUZZ_CHECK(std::memcmp(bytes.data() + static_cast<std::size_t>(y) * rowBytes, expected.constScanLine(y),
                               rowBytes) == 0);
    return 0;
}
