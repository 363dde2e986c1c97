#pragma once
// A QR code of a text (correction level M), its dark modules in ink on white, 10 pixels per
// module, with the standard 4-module quiet zone so a camera finds it on any background.
#include <optional>
#include <string_view>

#include <QImage>

namespace nappaw {

inline constexpr int kQRPixelsPerModule = 10;
inline constexpr int kQRQuietZoneModules = 4;

// None when the text does not fit a QR code or the encoder fails.
std::optional<QImage> makeQRImage(std::string_view text);

}  // namespace nappaw
