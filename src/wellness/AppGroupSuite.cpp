#include "wellness/AppGroupSuite.hpp"

#include <utility>

namespace nappaw {

namespace {
#ifdef LUMARO_APP_GROUP
constexpr std::string_view kConfiguredAppGroup = LUMARO_APP_GROUP;
#else
constexpr std::string_view kConfiguredAppGroup;
#endif
}  // namespace

std::optional<std::string> appGroupSuiteNameFrom(std::optional<std::string_view> configured) {
    if (!configured || configured->empty()) return std::nullopt;
    // A build variable the build never expanded names no real group.
    if (configured->find("$(") != std::string_view::npos) return std::nullopt;
    return std::string(*configured);
}

const std::optional<std::string>& appGroupSuiteName() {
    // A function-local static is initialised once even when two threads ask first.
    static const std::optional<std::string> name = appGroupSuiteNameFrom(kConfiguredAppGroup);
    return name;
}

AppGroupSuite::AppGroupSuite(Defaults& standard, const std::optional<std::string>& suiteName,
                             const std::filesystem::path& folder)
    : standard_(&standard) {
    // The standard suite's own name would make two writers of one file.
    if (suiteName && *suiteName != "standard") own_ = openDefaultsSuite(*suiteName, folder);
}

AppGroupSuite::AppGroupSuite(Defaults& standard, std::unique_ptr<Defaults> suite)
    : standard_(&standard), own_(std::move(suite)) {}

}  // namespace nappaw
