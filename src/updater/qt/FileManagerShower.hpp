#pragma once
// Shows a file to the user without opening it: the desktop's file manager is asked over
// the session bus (org.freedesktop.FileManager1 ShowItems) to show it selected in its
// folder; when no file manager answers, the folder itself is opened with the desktop's
// URL opener.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace nappaw {

class FileManagerShower {
public:
    struct Options {
        // The bus the file manager is asked on; empty: the session bus.
        std::string busAddress = {};
        // Opens a folder (a file:// address) when the file manager does not answer; empty:
        // the desktop's URL opener.
        std::function<void(const std::string& folderURL)> openFolder = {};
    };

    // Create on the thread that runs the Qt event loop, after the Qt application object.
    FileManagerShower();
    explicit FileManagerShower(Options options);
    ~FileManagerShower();
    FileManagerShower(const FileManagerShower&) = delete;
    FileManagerShower& operator=(const FileManagerShower&) = delete;

    void show(const std::filesystem::path& file);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The user's download folder (XDG_DOWNLOAD_DIR, else ~/Downloads).
std::filesystem::path xdgDownloadFolder();
// The user's first preferred interface language ("zh-CN"); empty when none is set.
std::string preferredInterfaceLanguage();

}  // namespace nappaw
