#pragma once
// Key-value preferences: named suites ("standard", the app group) of JSON values.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/JsonRead.hpp"
#include "base/Published.hpp"

namespace nappaw {

class Defaults {
public:
    // Deepest value a suite stores. The suite's file wraps every value in one object, so
    // a stored value always reads back through the bounded parse.
    static constexpr int kMaxValueDepth = kMaxJsonDepth - 1;

    virtual ~Defaults() = default;

    // The stored value, or null when the key is absent.
    virtual std::shared_ptr<const nlohmann::json> value(std::string_view key) const = 0;
    // A value nesting deeper than kMaxValueDepth is refused: it is not stored, the key
    // keeps what it had, and the refusal is logged once per key.
    virtual void set(std::string_view key, const nlohmann::json& value) = 0;
    virtual void remove(std::string_view key) = 0;
    virtual std::vector<std::string> keys() const = 0;

    bool contains(std::string_view key) const { return value(key) != nullptr; }

    // Told after each change made through this object (a set that changed the value, or a
    // remove of a stored key), with the key, on the thread that made it.
    [[nodiscard]] Subscription observeChanges(std::function<void(std::string_view key)> fn);

    // Typed reads: nullopt when absent or of another kind.
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::int64_t> dateMillis(std::string_view key) const;

    bool boolOr(std::string_view key, bool fallback) const { return boolValue(key).value_or(fallback); }
    double numberOr(std::string_view key, double fallback) const { return number(key).value_or(fallback); }

    void setBool(std::string_view key, bool v);
    void setNumber(std::string_view key, double v);
    void setInteger(std::string_view key, std::int64_t v);
    void setString(std::string_view key, std::string_view v);
    void setDateMillis(std::string_view key, std::int64_t epochMillis);

    // JSON-coded records: the record's JSON form stored as the value. Decoding stays with
    // the caller (include <nlohmann/json.hpp> and use T's from_json), which decides what a
    // record that no longer decodes falls back to.
    std::shared_ptr<const nlohmann::json> record(std::string_view key) const { return value(key); }
    void setRecord(std::string_view key, const nlohmann::json& json) { set(key, json); }

protected:
    // False (and logged) for a value set must refuse; checked before any copy, since
    // copying, comparing and writing a value recurse once per level.
    static bool storable(std::string_view key, const nlohmann::json& value);

    // Suites call it after each change they store.
    void didChange(std::string_view key);

    // Opened and closed by DefaultsBatch; batches nest. A suite that writes per change
    // holds its writes back until the outermost batch closes.
    virtual void beginBatch() {}
    virtual void endBatch() {}
    friend class DefaultsBatch;

private:
    using ChangeObserver = std::function<void(std::string_view)>;
    struct ChangeObservers {
        std::size_t nextId = 0;
        std::vector<std::pair<std::size_t, std::shared_ptr<ChangeObserver>>> entries;
    };
    std::shared_ptr<ChangeObservers> changeObservers_ = std::make_shared<ChangeObservers>();
};

// Changes made while one is open reach the suite's file in one atomic write when the
// outermost closes, so related keys never land half-written.
class DefaultsBatch {
public:
    explicit DefaultsBatch(Defaults& defaults) : defaults_(defaults) { defaults_.beginBatch(); }
    ~DefaultsBatch() { defaults_.endBatch(); }
    DefaultsBatch(const DefaultsBatch&) = delete;
    DefaultsBatch& operator=(const DefaultsBatch&) = delete;

private:
    Defaults& defaults_;
};

// In memory, for tests and for suites that must not touch the disk.
class MemoryDefaults final : public Defaults {
public:
    MemoryDefaults();
    ~MemoryDefaults() override;
    std::shared_ptr<const nlohmann::json> value(std::string_view key) const override;
    void set(std::string_view key, const nlohmann::json& value) override;
    void remove(std::string_view key) override;
    std::vector<std::string> keys() const override;

private:
    std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> values_;
};

// One JSON object file per suite. Every change is written atomically (temporary file,
// fsync, rename), so a crash leaves either the old or the new file. A file that was read and
// does not parse (also one nesting deeper than the bounded parse allows) is kept aside as
// "<file>.corrupt-<epoch ms>", reported once on stderr, and the suite starts empty. A file
// that cannot be read at all (no descriptors left, no permission) stays in place and the
// suite reads empty and stores nothing; each change first tries the read again, and once it
// works the suite holds the file's values and stores as usual.
class FileDefaults final : public Defaults {
public:
    explicit FileDefaults(std::filesystem::path file);
    ~FileDefaults() override;

    std::shared_ptr<const nlohmann::json> value(std::string_view key) const override;
    void set(std::string_view key, const nlohmann::json& value) override;
    void remove(std::string_view key) override;
    std::vector<std::string> keys() const override;

    const std::filesystem::path& file() const { return file_; }
    // False after a write failed (the previous file is still in place).
    bool lastWriteSucceeded() const { return lastWriteOk_; }

protected:
    void beginBatch() override;
    void endBatch() override;

private:
    void load();
    void save();
    // False while the file cannot be read; tries the read again first.
    bool writable();

    std::filesystem::path file_;
    std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> values_;
    bool lastWriteOk_ = true;
    bool unreadable_ = false;
    int openBatches_ = 0;
    bool changedInBatch_ = false;
};

// The folder of the suites: $XDG_CONFIG_HOME/lumaro (or ~/.config/lumaro).
std::filesystem::path defaultsFolder();
// Suite "standard" or an app-group name; names with path separators are refused (nullptr).
std::unique_ptr<Defaults> openDefaultsSuite(std::string_view suiteName,
                                            const std::filesystem::path& folder = defaultsFolder());

// Writes bytes to path atomically: a temporary file beside it, fsync, rename, fsync of
// the folder. The old file stays intact when any step fails.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace nappaw
