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

// A relative image name that names a file in the prop's folder becomes that file's
// absolute path; anything else stays as written.
void resolveCustomImage(MacPropDefinition& definition, const fs::path& entry) {
    auto& value = definition.customImageFile;
    if (!value || value->empty() || value->front() == '/') return;
    // A name with a NUL would be tested and opened cut short at it: such a file never exists.
    if (value->find('\0') != std::string::npos) return;
    const fs::path candidate = entry / *value;
    if (!isFile(candidate)) return;
    std::error_code ec;
    const fs::path absolute = fs::absolute(candidate, ec);
    if (!ec) *value = absolute.string();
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

    std::map<std::string, MacPropDefinition> byID;
    for (const fs::path& entry : visibleEntries(folder)) {
        const auto text = readSmallFile(entry / MacPropDefinition::kFileName);
        if (!text) continue;
        auto definition = MacPropDefinition::decode(*text);
        if (!definition) continue;
        resolveCustomImage(*definition, entry);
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
