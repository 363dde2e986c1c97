#include "props/MacPropDefinitionLoader.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "props/MacPropIndexDocument.hpp"

namespace nappaw::MacPropDefinitionLoader {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPropsFolderName = "Props";
constexpr std::string_view kRequiredDefinition = "tree1/prop.json";

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The whole file, or none when it is missing, unreadable or larger than our files get.
std::optional<std::string> readSmallFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxPropFileBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // A file that shrank while being read is read as far as it went.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return text;
}

// Whether `path` lies inside `folder` (both canonical).
bool isInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || *p != *f) return false;
    }
    return p != path.end();
}

// The prop's own picture is named only when it is a regular file inside the Props folder:
// a relative name is taken from the prop's folder, an absolute path must lead there too,
// links included. Anything else (a file elsewhere, a FIFO or a device, which the picture
// reader would wait on, a name that is not found) leaves the prop on its asset. An empty
// name stays as it is (it names nothing).
void resolveCustomImage(MacPropDefinition& definition, const fs::path& entry, const fs::path& propsFolder) {
    auto& value = definition.customImageFile;
    if (!value || value->empty()) return;
    // A name with a NUL would be tested and opened cut short at it: never a file of ours.
    if (value->find('\0') != std::string::npos) {
        value.reset();
        return;
    }
    const fs::path written(*value);
    std::error_code ec;
    const fs::path file = fs::canonical(written.is_absolute() ? written : entry / written, ec);
    if (ec || !isInside(file, propsFolder) || !isFile(file)) {
        value.reset();
        return;
    }
    *value = file.string();
}

std::vector<std::string> listingOrder(const fs::path& folder) {
    const auto text = readSmallFile(folder / MacPropIndexDocument::kFileName);
    if (!text) return {};
    const auto document = MacPropIndexDocument::decode(*text);
    if (!document) return {};
    std::vector<std::string> order;
    order.reserve(document->props.size());
    for (const auto& entry : document->props) order.push_back(entry.id);
    return order;
}

// The visible entries, sorted by name; none when the folder cannot be listed.
std::vector<fs::path> visibleEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return {};
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        entries.push_back(it->path());
    }
    if (ec) return {};
    std::ranges::sort(entries, {}, [](const fs::path& p) { return p.filename().string(); });
    return entries;
}

}  // namespace

std::optional<fs::path> resourcePropsFolder(const std::optional<fs::path>& resourceFolder) {
    if (!resourceFolder) return std::nullopt;
    const fs::path props = *resourceFolder / kPropsFolderName;
    if (!isFile(props / kRequiredDefinition)) return std::nullopt;
    return props;
}

std::vector<MacPropDefinition> loadDefinitions(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return {};

    const std::vector<std::string> order = listingOrder(folder);
    std::error_code folderError;
    const fs::path canonicalFolder = fs::canonical(folder, folderError);

    std::map<std::string, MacPropDefinition> byID;
    for (const fs::path& entry : visibleEntries(folder)) {
        const auto text = readSmallFile(entry / MacPropDefinition::kFileName);
        if (!text) continue;
        auto definition = MacPropDefinition::decode(*text);
        if (!definition) continue;
        if (folderError) {
            definition->customImageFile.reset();
        } else {
            resolveCustomImage(*definition, entry, canonicalFolder);
        }
        // Entries come in name order, so the last folder defining an id wins.
        std::string id = definition->id;
        byID.insert_or_assign(std::move(id), std::move(*definition));
    }

    std::vector<MacPropDefinition> result;
    result.reserve(byID.size());
    std::set<std::string, std::less<>> emitted;
    for (const auto& id : order) {
        const auto it = byID.find(id);
        if (it == byID.end() || emitted.contains(id)) continue;
        emitted.insert(id);
        result.push_back(it->second);
    }
    // std::map walks its ids in plain string order.
    for (const auto& [id, definition] : byID) {
        if (!emitted.contains(id)) result.push_back(definition);
    }
    return result;
}

}  // namespace nappaw::MacPropDefinitionLoader
