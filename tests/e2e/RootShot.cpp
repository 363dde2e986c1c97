#include "e2e/RootShot.hpp"

#include <cstdlib>
#include <cstring>

namespace nappaw::e2e {

std::optional<QImage> rootShot(xcb_connection_t* c, xcb_window_t root) {
    xcb_generic_error_t* error = nullptr;
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, root), &error);
    std::free(error);
    if (!geometry) return std::nullopt;
    const int width = geometry->width;
    const int height = geometry->height;
    const int depth = geometry->depth;
    std::free(geometry);
    auto* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, static_cast<std::uint16_t>(width),
                         static_cast<std::uint16_t>(height), ~0u),
        &error);
    std::free(error);
    if (!image) return std::nullopt;
    // A 24-bit visual stores 32-bit little-endian pixels: what QImage calls RGB32.
    const int length = xcb_get_image_data_length(image);
    std::optional<QImage> out;
    if (depth >= 24 && length >= width * height * 4) {
        QImage shot(width, height, QImage::Format_RGB32);
        const std::uint8_t* data = xcb_get_image_data(image);
        for (int y = 0; y < height; ++y)
            std::memcpy(shot.scanLine(y), data + static_cast<std::size_t>(y) * width * 4, static_cast<std::size_t>(width) * 4);
        out = std::move(shot);
    }
    std::free(image);
    return out;
}

}  // namespace nappaw::e2e
