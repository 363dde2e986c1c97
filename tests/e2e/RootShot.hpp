#pragma once
// The root window's pixels as a person would see them (with a compositing manager, what
// it painted), read with xcb (MIT-SHM GetImage where the server has it, else GetImage).
#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <xcb/xcb.h>

namespace nappaw::e2e {

// A connection of its own to one display, and the shared-memory segment the server writes
// its shots into: both made here and let go of together, so a segment only ever goes with
// the connection it was attached on. One camera per desktop; a new desktop, a new camera.
class RootCamera {
public:
    // Connects to display (DISPLAY's when empty); see connected().
    explicit RootCamera(const std::string& display);
    ~RootCamera();
    RootCamera(const RootCamera&) = delete;
    RootCamera& operator=(const RootCamera&) = delete;

    bool connected() const;
    // The camera's connection and its screen's root window, for the caller's other requests
    // to the same desktop: valid as long as the camera.
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }

    // The whole root window in RGB32; none when the server refuses.
    std::optional<QImage> shot();
    // Only `area` of it (within the screen), for a look that repeats fast: a small read
    // costs the server and this process next to nothing.
    std::optional<QImage> shot(const QRect& area);

private:
    bool attachSegment(std::size_t size);
    void detachSegment();
    std::optional<QImage> shotThroughSegment(int width, int height);
    // The root's size, when its pixels are 32-bit RGB; none when the server does not say.
    std::optional<QSize> screenSize();
    // GetImage of `part` into `into` (of part's size); false when the server refuses.
    bool readPart(const QRect& part, QImage& into);
    QImage& nextImage(int width, int height);

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    // The segment (attached on c_) and this process's mapping of it; none yet.
    std::uint32_t segment_ = 0;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    // The server has no MIT-SHM or would not attach a segment: GetImage from then on.
    bool socketOnly_ = false;
    // The images the shots are copied into, reused once no caller holds them.
    std::array<QImage, 3> pool_;
    QImage spare_;
};

}  // namespace nappaw::e2e
