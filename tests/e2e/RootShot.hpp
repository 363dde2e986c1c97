#pragma once
// The root window's pixels as a person would see them (with a compositing manager, what
// it painted), read with xcb GetImage.
#include <QImage>

#include <optional>

#include <xcb/xcb.h>

namespace nappaw::e2e {

// The whole root window in RGB32; none when the server refuses.
std::optional<QImage> rootShot(xcb_connection_t* connection, xcb_window_t root);

}  // namespace nappaw::e2e
