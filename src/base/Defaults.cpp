/*
 * Keeps settings as JSON values under string keys, in memory or in one JSON file per suite, with
 * typed reads and writes layered over value() and set(). A new value passes the depth check, is
 * compared with the one held, goes into the map, is saved by the file-backed kind and is then
 * announced to observers. The file-backed kind reads its file on construction, and tries again
 * before a later change if that read failed. Saving rewrites the whole suite through a temporary
 * file. The maps, observer list and batch count have no lock, so calls on one object must not
 * overlap across threads.
 */
#include "base/Defaults.hpp"

#include <cmath>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "base/Log.hpp"

namespace nappaw {

using nlohmann::json;

// ---- typed helpers ---------------------------------------------------------------------

std::optional<bool> Defaults::boolValue(std::string_view key) const {
    auto v = value(key);
    if (v && v->is_boolean()) return v->get<bool>();
    return std::nullopt;
}

std::optional<double> Defaults::number(std::string_view key) const {
    auto v = value(key);
    // Integers count as numbers too, so a stored 3 reads back as 3.0; a string such as "3" gives
    // nullopt.
    if (v && v->is_number()) return v->get<double>();
    return std::nullopt;
}

std::optional<std::int64_t> Defaults::integer(std::string_view key) const {
    auto v = value(key);
    if (!v) return std::nullopt;
    // The unsigned case has to come first, because is_number_integer() is also true for unsigned
    // values and would take them past the range check.
    if (v->is_number_unsigned()) {
        // An unsigned number past the signed range would wrap to a negative one.
        const auto u = v->get<std::uint64_t>();
        // For example 9223372036854775808, one more than the signed maximum, gives nullopt.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // Only whole numbers inside the exactly representable range count as integers; the
        // range is checked before the conversion, which is undefined outside 64 bits.
        if (d > -9.0e15 && d < 9.0e15 && d == std::trunc(d)) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::string> Defaults::string(std::string_view key) const {
    auto v = value(key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

std::optional<std::int64_t> Defaults::dateMillis(std::string_view key) const { return integer(key); }

namespace {
// One report per file (or key) per process, so a broken file does not flood the console.
bool firstReportFor(const std::string& what) {
    static std::mutex m;
    static std::set<std::string> reported;
    std::lock_guard lock(m);
    return reported.insert(what).second;
}
}  // namespace

// A refusal leaves the value already held under the key untouched, since both set() methods return
// before they reach their maps.
bool Defaults::storable(std::string_view key, const json& value) {
    if (jsonValueNestsWithin(value, kMaxValueDepth)) return true;
    if (firstReportFor("#set " + std::string(key)))
        logLine("defaults: value for " + std::string(key) + " nests deeper than " +
                std::to_string(kMaxValueDepth) + " levels; not stored");
    return false;
}

Subscription Defaults::observeChanges(std::function<void(std::string_view key)> fn) {
    const std::size_t id = ++changeObservers_->nextId;
    changeObservers_->entries.emplace_back(id, std::make_shared<ChangeObserver>(std::move(fn)));
    // The cancel function holds the observer list weakly, so running it after the Defaults object
    // has gone does nothing. It erases by id because positions shift as others unsubscribe.
    std::weak_ptr<ChangeObservers> weak = changeObservers_;
    return Subscription([weak, id] {
        if (auto observers = weak.lock()) std::erase_if(observers->entries, [id](const auto& e) { return e.first == id; });
    });
}

void Defaults::didChange(std::string_view key) {
    // A copy: an observer may subscribe or unsubscribe while being told.
    const auto entries = changeObservers_->entries;
    // The copied entries share ownership of the callbacks, so one that unsubscribes itself stays
    // alive until it returns. An observer removed during the round is still called in it; one
    // added waits for the next change.
    for (const auto& entry : entries) (*entry.second)(key);
}

void Defaults::setBool(std::string_view key, bool v) { set(key, json(v)); }
void Defaults::setNumber(std::string_view key, double v) { set(key, json(v)); }
void Defaults::setInteger(std::string_view key, std::int64_t v) { set(key, json(v)); }
void Defaults::setString(std::string_view key, std::string_view v) { set(key, json(std::string(v))); }
void Defaults::setDateMillis(std::string_view key, std::int64_t epochMillis) { set(key, json(epochMillis)); }

// ---- memory ----------------------------------------------------------------------------

MemoryDefaults::MemoryDefaults() = default;
MemoryDefaults::~MemoryDefaults() = default;

// The caller shares ownership of an immutable value: a later set() puts a new object in the map,
// so a pointer already handed out keeps its old content.
std::shared_ptr<const json> MemoryDefaults::value(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : it->second;
}
void MemoryDefaults::set(std::string_view key, const json& value) {
    if (!storable(key, value)) return;
    auto it = values_.find(key);
    // An equal value is no change and tells nobody. JSON numbers compare across types, so setting
    // 1.0 over a stored 1 keeps the integer.
    if (it != values_.end() && *it->second == value) return;
    values_[std::string(key)] = std::make_shared<const json>(value);
    didChange(key);
}
void MemoryDefaults::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    // Erased before observers are told, so one that reads the key from its callback already finds
    // it absent.
    values_.erase(it);
    didChange(key);
}
std::vector<std::string> MemoryDefaults::keys() const {
    std::vector<std::string> out;
    for (const auto& [k, _] : values_) out.push_back(k);
    return out;
}

// ---- atomic file write -----------------------------------------------------------------

namespace {
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write() may take fewer bytes than asked: if 4096 of 10000 go out, the loop goes on with
        // the remaining 5904.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A rename is recorded in the folder, so the folder is flushed as well for the new name to survive
// a power loss. This is best effort: a failure here is not reported.
void syncFolder(const std::filesystem::path& folder) {
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}
}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    // A bare name such as "a.json" has an empty parent path, which could not be created or opened;
    // "." stands in for it.
    const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::filesystem::create_directories(folder, ec);
    // The temporary file sits beside the target because rename() replaces a file atomically only
    // within one filesystem.
    const std::filesystem::path temp = path.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on a file with missing content.
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    // On either failure the target keeps its previous content and the partial temporary file is
    // removed.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

// ---- file-backed suite -----------------------------------------------------------------

namespace {
std::int64_t nowMillisForName() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

FileDefaults::FileDefaults(std::filesystem::path file) : file_(std::move(file)) { load(); }
FileDefaults::~FileDefaults() = default;

// Runs from the constructor and again from writable() while unreadable_ is set. A missing file and
// a broken one both end with unreadable_ false, so the suite can be written afterwards.
void FileDefaults::load() {
    // Only a file that was read and does not parse is broken. One that could not be read (no
    // descriptors left, no permission, an I/O error) stays where it is, and the suite writes
    // nothing over it until a later read works.
    const auto unreadable = [this](int error) {
        unreadable_ = true;
        if (firstReportFor(file_.string() + "#read")) {
            logLine("defaults: " + file_.string() + " cannot be read (" + std::strerror(error) +
                    "); left in place, nothing is stored until it can be read");
        }
    };
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved at once, since later calls, including those that build the log line, may
        // change it.
        const int error = errno;
        if (error == ENOENT) {
            unreadable_ = false;  // no file yet: an empty suite
            return;
        }
        return unreadable(error);
    }
    std::string bytes;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return unreadable(error);
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    unreadable_ = false;

    // A value nested past the bound would load, then take the process down at the next
    // write: such a file is as broken as one that does not parse.
    std::string problem;
    auto parsed = parseJsonChecked(bytes);
    if (!parsed) problem = parsed.error() == JsonParseError::tooDeep ? "nests too deeply" : "is not valid JSON";
    else if (!parsed->is_object()) problem = "does not hold a JSON object";
    else {
        // The map is cleared only once the text has parsed to an object, so the file's content
        // replaces what was held instead of mixing with it.
        values_.clear();
        for (auto& [k, v] : parsed->items()) values_[k] = std::make_shared<const json>(std::move(v));
        return;
    }

    // Keep the broken file for the user, never overwrite it.
    std::error_code ec;
    const std::filesystem::path aside = file_.string() + ".corrupt-" + std::to_string(nowMillisForName());
    std::filesystem::rename(file_, aside, ec);
    if (firstReportFor(file_.string())) {
        logLine("defaults: " + file_.string() + " " + problem + "; kept aside as " +
                aside.filename().string() + (ec ? " (could not move it: " + ec.message() + ")" : "") +
                ", starting empty");
    }
}

// Gate for every change: retries the read while the file is unreadable. If that still fails,
// lastWriteOk_ turns false and the caller drops the change.
bool FileDefaults::writable() {
    if (unreadable_) load();
    if (unreadable_) lastWriteOk_ = false;
    return !unreadable_;
}

void FileDefaults::beginBatch() { ++openBatches_; }

void FileDefaults::endBatch() {
    // Batches nest, and only the outermost end saves: two begins, three changes and two ends give
    // one write. An end without a begin returns before the count is lowered.
    if (openBatches_ == 0 || --openBatches_ > 0) return;
    if (changedInBatch_) save();
}

void FileDefaults::save() {
    if (openBatches_ > 0) {
        // Inside a batch only the file write waits; the map is already changed and observers are
        // told straight away.
        changedInBatch_ = true;
        return;
    }
    changedInBatch_ = false;
    json out = json::object();
    // The file is built from the whole map, so values whose earlier write failed go out with the
    // next save that succeeds.
    for (const auto& [k, v] : values_) out[k] = *v;
    lastWriteOk_ = writeFileAtomically(file_, out.dump(2));
    if (!lastWriteOk_ && firstReportFor(file_.string() + "#write"))
        logLine("defaults: could not write " + file_.string() + "; the previous file is kept");
}

std::shared_ptr<const json> FileDefaults::value(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : it->second;
}

void FileDefaults::set(std::string_view key, const json& value) {
    // writable() must run before the map is searched, because a reload that succeeds there
    // replaces its contents.
    if (!storable(key, value) || !writable()) return;
    auto it = values_.find(key);
    if (it != values_.end() && *it->second == value) return;
    values_[std::string(key)] = std::make_shared<const json>(value);
    save();
    // Observers are told even if the write failed, since value() already returns the new value.
    didChange(key);
}

void FileDefaults::remove(std::string_view key) {
    if (!writable()) return;
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    save();
    didChange(key);
}

std::vector<std::string> FileDefaults::keys() const {
    std::vector<std::string> out;
    for (const auto& [k, _] : values_) out.push_back(k);
    return out;
}

std::filesystem::path defaultsFolder() {
    // A relative XDG_CONFIG_HOME is ignored, as it would make the folder depend on the working
    // directory; HOME is tried next.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "lumaro";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "lumaro";
    return std::filesystem::path(".config") / "lumaro";
}

std::unique_ptr<Defaults> openDefaultsSuite(std::string_view suiteName, const std::filesystem::path& folder) {
    // The name must be a single file name: "panel" gives panel.json in the folder, while
    // "../panel" gives null. An embedded null character would cut the path short when it is passed
    // as a C string.
    if (suiteName.empty() || suiteName == "." || suiteName == ".." ||
        suiteName.find('/') != std::string_view::npos || suiteName.find('\0') != std::string_view::npos)
        return nullptr;
    return std::make_unique<FileDefaults>(folder / (std::string(suiteName) + ".json"));
}

}  // namespace nappaw
