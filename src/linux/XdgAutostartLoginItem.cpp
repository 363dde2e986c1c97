/*
 * Keeps a single desktop entry file in step with the wish to start at login. The disk is the only
 * state: the object holds just the folder and the program path, and status reads the file anew on
 * each call. Registering builds the text through entryText and execValue, writes it under a
 * temporary name and renames that into place; status passes the start of the file to
 * entryIsHidden. An empty folder path stands for "no folder": registering then fails, status says
 * not registered and unregistering succeeds.
 */
#include "linux/XdgAutostartLoginItem.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>


namespace nappaw {

namespace {

std::string autostartErrno(std::string_view what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// The result is a view into text, so it must not outlive it. Dropping "\r" lets lines of a file
// with CRLF endings compare equal to plain ones.
std::string_view autostartTrim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Writes all of text to fd; false on any short or failed write.
bool autostartWriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            // A signal came before any byte was taken, so the same bytes are offered again.
            if (errno == EINTR) continue;
            return false;
        }
        // With 100 bytes offered and 60 taken, the next turn offers the last 40.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path folder, std::filesystem::path executable)
    : folder_(std::move(folder)), executable_(std::move(executable)) {}

XdgAutostartLoginItem XdgAutostartLoginItem::forThisProcess() {
    return XdgAutostartLoginItem(defaultFolder(), runningExecutable());
}

std::filesystem::path XdgAutostartLoginItem::defaultFolder() {
    // The base directory spec: a relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "autostart";
    // An empty or relative HOME is passed over too, which leaves the empty path.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".config" / "autostart";
    return {};
}

std::filesystem::path XdgAutostartLoginItem::runningExecutable() {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !path.is_absolute()) return {};
    return path;
}

std::string XdgAutostartLoginItem::execValue(std::string_view executable) {
    // Quoting first, then the string escapes a value goes through (so a backslash in the
    // path becomes four in the file).
    std::string quoted = "\"";
    // First pass, quoting: /opt/a$b becomes "/opt/a\$b". The second pass below doubles that
    // backslash, giving "/opt/a\\$b" in the file.
    for (const char c : executable) {
        switch (c) {
            case '"':
            case '`':
            case '$':
            case '\\': quoted += '\\'; quoted += c; break;
            // A single % starts a field code in an Exec line, so a folder named 50%f would
            // otherwise lose its last two characters to one.
            case '%': quoted += "%%"; break;
            default: quoted += c;
        }
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default: value += c;
        }
    }
    return value;
}

// Undoes the two passes of execValue in reverse order: string escapes first, then quotes. Anything
// execValue could not have meant as one plain argument gives nullopt rather than a best effort.
std::optional<std::string> XdgAutostartLoginItem::execArgument(std::string_view value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\') {
            unescaped += c;
            continue;
        }
        // Steps on to the escaped character; a backslash at the very end has none.
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
            // Accepted on reading although execValue writes spaces as they are.
            case 's': unescaped += ' '; break;
            case 'n': unescaped += '\n'; break;
            case 't': unescaped += '\t'; break;
            case 'r': unescaped += '\r'; break;
            case '\\': unescaped += '\\'; break;
            default: return std::nullopt;
        }
    }
    // The size test comes first, so front() is not called on an empty string, and a lone quote is
    // refused.
    if (unescaped.size() < 2 || unescaped.front() != '"') return std::nullopt;
    std::string argument;
    for (std::size_t i = 1; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (c == '"') {
            // The closing quote has to be the last character: "/a" --x is refused, while a bare
            // pair of quotes gives an empty argument.
            if (i + 1 != unescaped.size()) return std::nullopt;
            return argument;
        }
        if (c == '\\') {
            if (++i == unescaped.size()) return std::nullopt;
            const char next = unescaped[i];
            if (next != '"' && next != '`' && next != '$' && next != '\\') return std::nullopt;
            argument += next;
        } else if (c == '%') {
            // Only the doubled form is a literal percent sign; a field code such as %u means the
            // value is more than one fixed path.
            if (++i == unescaped.size() || unescaped[i] != '%') return std::nullopt;
            argument += '%';
        } else {
            argument += c;
        }
    }
    // The text ran out before a closing quote.
    return std::nullopt;
}

std::string XdgAutostartLoginItem::entryText(std::string_view executable) {
    std::string text = "[Desktop Entry]\nType=Application\nName=Lumaro\nExec=";
    // A line break in the path leaves execValue as a backslash and an n, so a path cannot add
    // lines or keys to the entry.
    text += execValue(executable);
    text += "\nX-GNOME-Autostart-enabled=true\n";
    return text;
}

bool XdgAutostartLoginItem::entryIsHidden(std::string_view text) {
    bool inMainGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = autostartTrim(text.substr(0, end));
        // The last line may lack a line break. It needs its own case because npos + 1 wraps to 0,
        // which would start the same text over without end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Each group header decides anew, so a Hidden key under another group is passed over.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // Spaces around the equals sign are allowed, but case counts: "Hidden = true" matches and
        // "Hidden=True" does not. A Hidden=false does not end the search.
        if (autostartTrim(line.substr(0, equals)) == "Hidden" && autostartTrim(line.substr(equals + 1)) == "true")
            return true;
    }
    return false;
}

LoginItem::Status XdgAutostartLoginItem::status() const {
    if (folder_.empty()) return Status::notRegistered;
    std::error_code ec;
    const std::filesystem::path path = entryPath();
    // With ec given, a missing file or a failed lookup returns false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return Status::notRegistered;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::notRegistered;
    std::string text(kMaxReadBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early; gcount tells how much came, and the zero
    // bytes after it are cut off.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return entryIsHidden(text) ? Status::notRegistered : Status::enabled;
}

std::expected<void, LoginItem::Error> XdgAutostartLoginItem::registerItem() {
    if (folder_.empty()) return std::unexpected(Error{"no autostart folder (neither XDG_CONFIG_HOME nor HOME)"});
    if (executable_.empty() || !executable_.is_absolute())
        return std::unexpected(Error{"the running program's path is unknown"});
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(folder_, ec);
    if (ec) return std::unexpected(Error{"cannot create " + folder_.string() + ": " + ec.message()});

    // The temporary name does not end in ".desktop", so a session never starts from it.
    std::string temporary = (folder_ / ".lumaro.desktop.XXXXXX").string();
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    // The template lies in the target folder so that the later rename stays within one file
    // system.
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::unexpected(Error{autostartErrno("cannot write in " + folder_.string(), errno)});
    temporary.assign(name.data());
    const std::string text = entryText(executable_.string());
    // mkstemp creates the file readable by its owner only, hence the fchmod. The chain stops at
    // the first failing step, and fsync comes before the rename so that the entry's name is not
    // given to data still waiting to reach the disk.
    const bool written = ::fchmod(fd, 0644) == 0 && autostartWriteAll(fd, text) && ::fsync(fd) == 0;
    // Saved before close, which may set errno itself.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return std::unexpected(Error{autostartErrno("cannot write " + temporary, written ? errno : writeError)});
    }
    // Replaces an existing entry in one step, so a reader finds either the old file or the
    // complete new one.
    if (::rename(temporary.c_str(), entryPath().c_str()) != 0) {
        // Saved because unlink may change errno.
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return std::unexpected(Error{autostartErrno("cannot replace " + entryPath().string(), renameError)});
    }
    return {};
}

std::expected<void, LoginItem::Error> XdgAutostartLoginItem::unregisterItem() {
    if (folder_.empty()) return {};
    std::error_code ec;
    // A missing file sets no error, so unregistering twice succeeds.
    std::filesystem::remove(entryPath(), ec);
    if (ec) return std::unexpected(Error{"cannot remove " + entryPath().string() + ": " + ec.message()});
    return {};
}

}  // namespace nappaw
