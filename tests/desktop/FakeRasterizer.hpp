/*
 * Stands in for the real rasterizer so tests can control the bitmaps and see how often they were
 * asked for. Tests register pictures by name; image requests sample the stored function at each
 * cell's centre, and shape requests test the same centres against rectangles. Both return
 * row-major alpha, one byte per cell. The picture map is guarded by a mutex and the counters are
 * atomic, so several threads may ask at once.
 */
#pragma once
// Pictures made of a function from unit coordinates to alpha, and drawn shapes filled where a
// cell's centre falls inside; counts every call and can be told to fail.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "desktop/PlaygroundSilhouetteCache.hpp"

namespace nappaw::test {

class FakeRasterizer final : public SilhouetteRasterizer {
public:
    struct Picture {
        Size size;
        std::function<std::uint8_t(double u, double v)> alpha;
    };

    void add(const std::string& name, Size size, std::function<std::uint8_t(double, double)> alpha) {
        std::lock_guard guard(lock_);
        // Registering a name again replaces its picture, which lets a test change an image midway.
        pictures_[name] = {size, std::move(alpha)};
    }
    void addOpaque(const std::string& name, Size size) {
        add(name, size, [](double, double) { return std::uint8_t{255}; });
    }

    std::optional<Size> imageSize(std::string_view name) const override {
        std::lock_guard guard(lock_);
        auto it = pictures_.find(std::string(name));
        if (it == pictures_.end()) return std::nullopt;
        return it->second.size;
    }
    std::optional<std::vector<std::uint8_t>> rasterizeImage(std::string_view name, int columns,
                                                            int rows) const override {
        // Counted before the lookup, so a request for an unknown name counts too; imageSize leaves
        // both counters alone.
        ++imageCalls;
        Picture picture;
        {
            std::lock_guard guard(lock_);
            auto it = pictures_.find(std::string(name));
            if (it == pictures_.end()) return std::nullopt;
            // Copied out so that the alpha function runs without the lock held.
            picture = it->second;
        }
        std::vector<std::uint8_t> out;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) out.push_back(picture.alpha((c + 0.5) / columns, (r + 0.5) / rows));
        return out;
    }
    std::optional<std::vector<std::uint8_t>> rasterizeShapes(const std::vector<SilhouetteShape>& shapes, Size canvas,
                                                             int columns, int rows) const override {
        ++shapeCalls;
        if (failShapes) return std::nullopt;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(columns) * rows, 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // With a canvas 184 wide and 92 columns, column 0 is tested at x = 0.5 * 184 / 92
                // = 1.
                const Point p{(c + 0.5) * canvas.width / columns, (r + 0.5) * canvas.height / rows};
                for (const auto& s : shapes)
                    if (s.rect.contains(p)) out[static_cast<std::size_t>(r) * columns + c] = 255;
            }
        return out;
    }

    // Mutable because the const rasterize methods count their calls.
    mutable std::atomic<int> imageCalls{0};
    mutable std::atomic<int> shapeCalls{0};
    std::atomic<bool> failShapes{false};

private:
    mutable std::mutex lock_;
    std::map<std::string, Picture> pictures_;
};

}  // namespace nappaw::test
