#pragma once
// The device row: the computer, the phone and (with a registered watch) the watch, drawn as
// cropped device pictures whose screens hold small scenes, the pet sitting on each device
// where it is, paw trails between. Pictures come by name; a missing one leaves its layer
// out and everything else keeps its place.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <QImage>
#include <QWidget>

#include "den/settings/devices/MacDevicesBlock.hpp"

namespace nappaw {

class ResourceFolder;

// A named picture of the bundle; null when it has none.
using MacDevicePictureLookup = std::function<const QImage*(std::string_view name)>;

// Loads "<name>.png" from the bundle once and keeps it (misses too).
class MacDevicePictureCache {
public:
    explicit MacDevicePictureCache(const ResourceFolder* bundle) : bundle_(bundle) {}
    const QImage* find(std::string_view name);
    MacDevicePictureLookup lookup() {
        return [this](std::string_view name) { return find(name); };
    }

private:
    const ResourceFolder* bundle_;
    std::map<std::string, QImage, std::less<>> images_;
};

class MacDeviceRowView final : public QWidget {
public:
    MacDeviceRowView(MacDevicePictureLookup pictures, const ResourceFolder* bundle, QWidget* parent = nullptr);

    void setRow(MacDeviceRow row);
    const MacDeviceRow& row() const { return row_; }

    // Where column `index`'s cropped picture frame is, in this widget.
    QRectF pictureFrame(std::size_t index) const;
    // Where column `index`'s screen is, in this widget.
    QRectF screenRect(std::size_t index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct ColumnBox {
        QRectF column;   // the column's share of the width
        QRectF picture;  // the crop frame, centred in the column
    };
    std::vector<ColumnBox> columnBoxes() const;
    double labelHeight() const;
    void paintColumn(QPainter& painter, const MacDeviceColumn& column, const ColumnBox& box) const;
    void paintScreen(QPainter& painter, const MacDeviceColumn& column, const QRectF& screen) const;
    void paintDeskScene(QPainter& painter, bool petHere, double width, double height) const;
    void paintPaperScene(QPainter& painter, MacDeviceKind kind, bool petHere, double width, double height) const;
    void paintTrail(QPainter& painter, const QRectF& box) const;

    MacDevicePictureLookup pictures_;
    const ResourceFolder* bundle_;
    MacDeviceRow row_;
};

}  // namespace nappaw
