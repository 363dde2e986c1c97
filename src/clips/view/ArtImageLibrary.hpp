#pragma once
// Still pictures of the application bundle, by asset name, decoded once and kept.
#include <QImage>

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace nappaw {

class ResourceFolder;

class ArtImageLibrary {
public:
    // Pictures are "<name>.png" in `subfolder` of the resource folder.
    explicit ArtImageLibrary(const ResourceFolder& resources, std::string subfolder = {});
    ArtImageLibrary(const ArtImageLibrary&) = delete;
    ArtImageLibrary& operator=(const ArtImageLibrary&) = delete;

    // The picture, or null when the bundle lacks it or it does not decode (remembered too).
    // Main thread; the pointer stays valid as long as the library.
    const QImage* image(std::string_view name) const;

private:
    const ResourceFolder& resources_;
    std::string subfolder_;
    mutable std::map<std::string, std::unique_ptr<QImage>, std::less<>> cache_;
};

}  // namespace nappaw
