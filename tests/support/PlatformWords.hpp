#pragma once
// Words that name the other desktop's things: a text this app shows names the tray, the
// taskbar, the desktop's settings and the keys as this desktop calls them.
#include <array>
#include <optional>
#include <string_view>

namespace nappaw::testing {

inline constexpr std::array<std::string_view, 16> kOtherPlatformWords{
    "菜单栏", "Dock", "程序坞", "访达", "启动台", "系统设置「", "登录项", "钥匙串",
    "⌘",      "⌥",    "⌃",      "⇧",    "macOS",  "Mac",        "戴耳机时", "呼噜震动",
};

// The first such word the text holds; none when it holds none.
inline std::optional<std::string_view> otherPlatformWord(std::string_view text) {
    for (const std::string_view word : kOtherPlatformWords)
        if (text.find(word) != std::string_view::npos) return word;
    return std::nullopt;
}

}  // namespace nappaw::testing
