/*
 * Encodes a text with libqrencode and paints each dark module as a square block of pixels on
 * white. A failure on the way gives an empty optional instead of a partial image.
 */
#include "presence/view/QRCodeImage.hpp"

#include <memory>
#include <string>

#include <qrencode.h>

#include "paper/PaperInk.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

std::optional<QImage> makeQRImage(std::string_view text) {
    // The encoder reads a NUL-terminated string; a NUL inside would cut the message short.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string message(text);
    // Version 0 lets the library choose the smallest symbol that fits, and the deleter frees the
    // code on every return path.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(message.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || code->width <= 0) return std::nullopt;

    // The quiet zone counts on both sides: a 21-module code gives 21 + 8 = 29 modules, so 290
    // pixels a side.
    const int modules = code->width + 2 * kQRQuietZoneModules;
    QImage image(modules * kQRPixelsPerModule, modules * kQRPixelsPerModule, QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    // A new QImage holds uninitialised pixels, and the loop below paints dark modules only.
    image.fill(Qt::white);
    const QRgb ink = paperColor(PaperInk::ink).rgb();
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each module's byte is dark or light.
            if ((code->data[y * code->width + x] & 1) == 0) continue;
            const int left = (x + kQRQuietZoneModules) * kQRPixelsPerModule;
            const int top = (y + kQRQuietZoneModules) * kQRPixelsPerModule;
            for (int py = top; py < top + kQRPixelsPerModule; ++py) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
                for (int px = left; px < left + kQRPixelsPerModule; ++px) row[px] = ink;
            }
        }
    }
    return image;
}

}  // namespace nappaw
