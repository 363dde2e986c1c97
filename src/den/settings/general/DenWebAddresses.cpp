/*
 * Builds the application's web links from two build settings and formats its version line. A
 * setting passes through secureURL before a link is made from it, and a refused one simply leaves
 * its links absent. The website yields four pages, while the terms address stands by itself.
 */
#include "den/settings/general/DenWebAddresses.hpp"

#include "base/Text.hpp"
#include "server/ServerURL.hpp"

// The build's settings; this file alone is rebuilt when one changes.
#ifndef LUMARO_WEBSITE_URL_SETTING
#define LUMARO_WEBSITE_URL_SETTING ""
#endif
#ifndef LUMARO_TERMS_URL_SETTING
#define LUMARO_TERMS_URL_SETTING ""
#endif
#ifndef LUMARO_APP_VERSION
#define LUMARO_APP_VERSION ""
#endif
#ifndef LUMARO_BUILD_NUMBER_SETTING
#define LUMARO_BUILD_NUMBER_SETTING ""
#endif

namespace nappaw {
namespace {

// Pages are only ever opened or handed out over TLS.
std::optional<ServerURL> secureURL(std::string_view text) {
    const std::string trimmed = trimWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    auto url = ServerURL::parse(trimmed);
    // The order matters: url is tested before it is dereferenced.
    if (!url || url->scheme() != "https" || url->authority().empty()) return std::nullopt;
    // A user name or password in the address would be handed to a friend with the link.
    if (url->authority().find('@') != std::string::npos) return std::nullopt;
    return url;
}

}  // namespace

// The two settings are judged separately, so a refused website still leaves termsLink, and the
// other way round.
DenWebAddresses DenWebAddresses::fromSettings(std::string_view website, std::string_view terms) {
    DenWebAddresses out;
    if (auto site = secureURL(website)) {
        const auto page = [&site](std::string_view path) -> std::optional<std::string> {
            if (auto url = site->resolving(path)) return url->text();
            return std::nullopt;
        };
        out.downloadLink = page(kDownloadPath);
        // Set only along with downloadLink, so the two are present or absent together. An
        // authority of "host" gives "host/go/mac".
        if (out.downloadLink) out.downloadShortForm = site->authority() + std::string(kDownloadPath);
        out.privacyLink = page(kPrivacyPath);
        out.changelogLink = page(kChangelogPath);
        out.siteLink = page("/");
    }
    if (auto url = secureURL(terms)) out.termsLink = url->text();
    return out;
}

DenWebAddresses DenWebAddresses::build() {
    return fromSettings(LUMARO_WEBSITE_URL_SETTING, LUMARO_TERMS_URL_SETTING);
}

// Each part falls back separately: version "2.1" with no build number gives "v2.1 (1)", and with
// both empty the line is "v1.0 (1)".
std::string DenAppVersion::line() const {
    const std::string_view v = version.empty() ? kFallbackVersion : std::string_view(version);
    const std::string_view b = buildNumber.empty() ? kFallbackBuild : std::string_view(buildNumber);
    return "v" + std::string(v) + " (" + std::string(b) + ")";
}

// Trimmed so that a setting of blanks counts as unknown and line() takes the fallback.
DenAppVersion DenAppVersion::build() {
    return DenAppVersion{trimWhitespace(LUMARO_APP_VERSION), trimWhitespace(LUMARO_BUILD_NUMBER_SETTING)};
}

}  // namespace nappaw
