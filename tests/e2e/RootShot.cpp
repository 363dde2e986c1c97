#include "e2e/RootShot.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <cstdlib>
#include <cstring>

namespace nappaw::e2e {

// Tests wait on pictures by taking a shot many times a second. Through the socket each shot
// of a full screen copies megabytes twice and touches fresh pages; with the MIT-SHM
// extension the server writes the pixels into one segment shared with this process, kept
// for the next shot. Without the extension (or when attaching fails) shots go through
// GetImage.

RootCamera::RootCamera(const std::string& display) {
    int screen = 0;
    c_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen);
    if (xcb_connection_has_error(c_)) return;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem > 0) root_ = it.data->root;
}

RootCamera::~RootCamera() {
    // The server lets go of the segment when the connection closes (or when it went away
    // before); this process's mapping goes now, and with it the segment.
    if (data_) ::shmdt(data_);
    xcb_disconnect(c_);
}

bool RootCamera::connected() const { return !xcb_connection_has_error(c_) && root_ != 0; }

bool RootCamera::attachSegment(std::size_t size) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c_, &xcb_shm_id);
    if (!shm || !shm->present) return false;
    const int id = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* data = ::shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void*>(-1)) {
        ::shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c_);
    xcb_generic_error_t* error =
        xcb_request_check(c_, xcb_shm_attach_checked(c_, segment, static_cast<std::uint32_t>(id), 0));
    // Removed once both sides have let go of it.
    ::shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        ::shmdt(data);
        return false;
    }
    segment_ = segment;
    data_ = static_cast<std::uint8_t*>(data);
    size_ = size;
    return true;
}

void RootCamera::detachSegment() {
    if (!data_) return;
    xcb_shm_detach(c_, segment_);
    ::shmdt(data_);
    segment_ = 0;
    data_ = nullptr;
    size_ = 0;
}

// An image for the next shot: one of the last few, written over in place once no caller
// holds it any more (a caller that keeps its last shot still lets the one before go).
QImage& RootCamera::nextImage(int width, int height) {
    for (QImage& image : pool_)
        if (image.width() == width && image.height() == height && image.isDetached()) return image;
    for (QImage& image : pool_)
        if (image.isNull() || image.isDetached()) return image = QImage(width, height, QImage::Format_RGB32);
    return spare_ = QImage(width, height, QImage::Format_RGB32);
}

namespace {

void copyRows(QImage& shot, const std::uint8_t* data) {
    const std::size_t row = static_cast<std::size_t>(shot.width()) * 4;
    for (int y = 0; y < shot.height(); ++y) std::memcpy(shot.scanLine(y), data + static_cast<std::size_t>(y) * row, row);
}

}  // namespace

std::optional<QImage> RootCamera::shotThroughSegment(int width, int height) {
    if (socketOnly_) return std::nullopt;
    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    if (size_ < size) {
        detachSegment();
        if (!attachSegment(size)) {
            socketOnly_ = true;
            return std::nullopt;
        }
    }
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_shm_get_image_reply(
        c_,
        xcb_shm_get_image(c_, root_, 0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
        &error);
    const bool whole = reply && reply->size >= size;
    std::free(reply);
    std::free(error);
    if (!whole) return std::nullopt;
    QImage& shot = nextImage(width, height);
    copyRows(shot, data_);
    return shot;
}

std::optional<QSize> RootCamera::screenSize() {
    if (!connected()) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, root_), &error);
    std::free(error);
    if (!geometry) return std::nullopt;
    const QSize size(geometry->width, geometry->height);
    const int depth = geometry->depth;
    std::free(geometry);
    // A 24-bit visual stores 32-bit little-endian pixels: what QImage calls RGB32.
    if (depth < 24) return std::nullopt;
    return size;
}

bool RootCamera::readPart(const QRect& part, QImage& into) {
    xcb_generic_error_t* error = nullptr;
    auto* image = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(part.x()),
                          static_cast<std::int16_t>(part.y()), static_cast<std::uint16_t>(part.width()),
                          static_cast<std::uint16_t>(part.height()), ~0u),
        &error);
    std::free(error);
    if (!image) return false;
    const bool whole = xcb_get_image_data_length(image) >= part.width() * part.height() * 4;
    if (whole) copyRows(into, xcb_get_image_data(image));
    std::free(image);
    return whole;
}

std::optional<QImage> RootCamera::shot() {
    const auto size = screenSize();
    if (!size) return std::nullopt;
    if (auto shot = shotThroughSegment(size->width(), size->height())) return shot;
    QImage& shot = nextImage(size->width(), size->height());
    if (!readPart(QRect(QPoint(), *size), shot)) return std::nullopt;
    return shot;
}

std::optional<QImage> RootCamera::shot(const QRect& area) {
    const auto size = screenSize();
    if (!size) return std::nullopt;
    const QRect part = area & QRect(QPoint(), *size);
    if (part.isEmpty()) return std::nullopt;
    QImage shot(part.size(), QImage::Format_RGB32);
    if (!readPart(part, shot)) return std::nullopt;
    return shot;
}

}  // namespace nappaw::e2e
