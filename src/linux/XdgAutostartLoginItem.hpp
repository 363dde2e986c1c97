#pragma once
// Launch at login on freedesktop sessions: our entry "lumaro.desktop" in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). Registering
// writes it atomically (a temporary file renamed over it, the folder created when
// missing); unregistering removes it. The item is enabled while our file is there and its
// desktop entry is not marked Hidden=true (how desktop settings switch an entry off).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LoginItem.hpp"

namespace nappaw {

class XdgAutostartLoginItem final : public LoginItem {
public:
    static constexpr std::string_view kFileName = "lumaro.desktop";
    // The file may have been edited by hand or by another program: only this much of it is
    // read for the Hidden key.
    static constexpr std::size_t kMaxReadBytes = 64 * 1024;

    // folder: the autostart folder; executable: the absolute path the session starts.
    XdgAutostartLoginItem(std::filesystem::path folder, std::filesystem::path executable);
    // The user's autostart folder and this running program.
    static XdgAutostartLoginItem forThisProcess();

    // $XDG_CONFIG_HOME/autostart when that is an absolute path, else $HOME/.config/autostart;
    // empty when neither can be told.
    static std::filesystem::path defaultFolder();
    // The running program's absolute path (/proc/self/exe); empty when it cannot be read.
    static std::filesystem::path runningExecutable();

    Status status() const override;
    std::expected<void, Error> registerItem() override;
    std::expected<void, Error> unregisterItem() override;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path entryPath() const { return folder_ / kFileName; }

    // The whole entry for a program path.
    static std::string entryText(std::string_view executable);
    // The Exec value starting one program with no arguments: the path in double quotes with
    // ", `, $ and \ escaped, "%" doubled, then the string escapes of a desktop entry value.
    static std::string execValue(std::string_view executable);
    // What a session reads back from such a value: the one quoted argument; none when the
    // value is not exactly one quoted argument.
    static std::optional<std::string> execArgument(std::string_view value);
    // Whether the [Desktop Entry] group of the text holds Hidden=true.
    static bool entryIsHidden(std::string_view text);

private:
    std::filesystem::path folder_;
    std::filesystem::path executable_;
};

}  // namespace nappaw
