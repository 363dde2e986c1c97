#pragma once
// The web pages the application links to or copies, and the version line it shows. The
// website and the terms page are settings of the build (LUMARO_WEBSITE_URL,
// LUMARO_TERMS_URL): only https addresses are taken, and an empty or refused setting
// leaves its links out (the buttons that need one are disabled). The version is the
// project's, the build number LUMARO_BUILD_NUMBER ("1" when unset).
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

struct DenWebAddresses {
    static constexpr std::string_view kDownloadPath = "/go/mac";
    static constexpr std::string_view kPrivacyPath = "/privacy/";
    static constexpr std::string_view kChangelogPath = "/changelog";

    // The download page, as copied for a friend.
    std::optional<std::string> downloadLink;
    // Its short form for the share row's subtitle: the site's host and the path.
    std::optional<std::string> downloadShortForm;
    std::optional<std::string> privacyLink;
    std::optional<std::string> changelogLink;
    // The site's root page; the onboarding takes its custom-pet pages on it.
    std::optional<std::string> siteLink;
    // The licence agreement the application is used under.
    std::optional<std::string> termsLink;

    // From the two settings' texts: the website's root (its path is replaced by each page's)
    // and the terms page as given. Blank, non-https or malformed: that link is absent.
    static DenWebAddresses fromSettings(std::string_view website, std::string_view terms);
    // From this build's settings.
    static DenWebAddresses build();
};

struct DenAppVersion {
    static constexpr std::string_view kFallbackVersion = "1.0";
    static constexpr std::string_view kFallbackBuild = "1";

    std::string version;  // empty: unknown
    std::string buildNumber;  // empty: unknown

    // "v" + version + " (" + build + ")", with the fallbacks for what is unknown.
    std::string line() const;
    // This build's project version and build number.
    static DenAppVersion build();
};

}  // namespace nappaw
