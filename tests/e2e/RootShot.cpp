#include "e2e/RootShot.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace nappaw::e2e {

namespace {

// Tests wait on pictures by taking a shot many times a second. Through the socket each shot
// of a full screen copies megabytes twice and touches fresh pages; with the MIT-SHM
// extension the server writes the pixels into one segment shared with this process, kept
// for the next shot. Without the extension (or when attaching fails) shots go through
// GetImage.
struct RootShotSegment {
    xcb_connection_t* connection = nullptr;
    xcb_shm_seg_t segment = 0;
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

RootShotSegment& rootShotSegment() {
    static RootShotSegment segment;
    return segment;
}

void rootShotDropSegment() {
    RootShotSegment& s = rootShotSegment();
    if (s.data) ::shmdt(s.data);
    // The server lets go of its side when the connection closes; an open one is told now.
    if (s.connection && !xcb_connection_has_error(s.connection)) xcb_shm_detach(s.connection, s.segment);
    s = RootShotSegment{};
}

RootShotSegment* rootShotSegmentFor(xcb_connection_t* c, std::size_t size) {
    RootShotSegment& s = rootShotSegment();
    if (s.connection == c && s.size >= size) return &s;
    rootShotDropSegment();
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return nullptr;
    const int id = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* data = ::shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void*>(-1)) {
        ::shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0));
    // Removed once both sides have let go of it.
    ::shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        ::shmdt(data);
        return nullptr;
    }
    s = RootShotSegment{c, segment, static_cast<std::uint8_t*>(data), size};
    return &s;
}

// An image for the next shot: one of the last few, written over in place once no caller
// holds it any more (a caller that keeps its last shot still lets the one before go).
QImage& rootShotImage(int width, int height) {
    static std::array<QImage, 3> pool;
    for (QImage& image : pool)
        if (image.width() == width && image.height() == height && image.isDetached()) return image;
    for (QImage& image : pool)
        if (image.isNull() || image.isDetached()) return image = QImage(width, height, QImage::Format_RGB32);
    static QImage spare;
    return spare = QImage(width, height, QImage::Format_RGB32);
}

void rootShotCopy(QImage& shot, const std::uint8_t* data) {
    const std::size_t row = static_cast<std::size_t>(shot.width()) * 4;
    for (int y = 0; y < shot.height(); ++y) std::memcpy(shot.scanLine(y), data + static_cast<std::size_t>(y) * row, row);
}

std::optional<QImage> rootShotThroughSegment(xcb_connection_t* c, xcb_window_t root, int width, int height) {
    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    // A segment made for an earlier connection at the same address fails once; the second
    // try attaches a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        RootShotSegment* s = rootShotSegmentFor(c, size);
        if (!s) return std::nullopt;
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, root, 0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, s->segment, 0),
            &error);
        const bool whole = reply && reply->size >= size;
        std::free(reply);
        if (error || !whole) {
            std::free(error);
            rootShotDropSegment();
            continue;
        }
        QImage& shot = rootShotImage(width, height);
        rootShotCopy(shot, s->data);
        return shot;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QImage> rootShot(xcb_connection_t* c, xcb_window_t root) {
    xcb_generic_error_t* error = nullptr;
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, root), &error);
    std::free(error);
    if (!geometry) return std::nullopt;
    const int width = geometry->width;
    const int height = geometry->height;
    const int depth = geometry->depth;
    std::free(geometry);
    // A 24-bit visual stores 32-bit little-endian pixels: what QImage calls RGB32.
    if (depth < 24) return std::nullopt;
    if (auto shot = rootShotThroughSegment(c, root, width, height)) return shot;
    auto* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, static_cast<std::uint16_t>(width),
                         static_cast<std::uint16_t>(height), ~0u),
        &error);
    std::free(error);
    if (!image) return std::nullopt;
    const int length = xcb_get_image_data_length(image);
    std::optional<QImage> out;
    if (length >= width * height * 4) {
        QImage& shot = rootShotImage(width, height);
        rootShotCopy(shot, xcb_get_image_data(image));
        out = shot;
    }
    std::free(image);
    return out;
}

}  // namespace nappaw::e2e
