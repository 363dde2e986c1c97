#pragma once
// An absolute http(s) URL of the server, and the one resolution the clients need: an
// absolute path (with its query) against the server's root.
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

class ServerURL {
public:
    // "http" or "https", an authority, then any path; nullopt for anything else.
    static std::optional<ServerURL> parse(std::string_view text);

    // RFC 3986 resolution of an absolute-path reference ("/v1/me?x=1"): the reference's
    // path replaces the base path, dot segments are removed, the query stays. nullopt
    // when the reference does not begin with a single "/" or holds characters a URL
    // cannot carry (spaces, controls, non-ASCII, "#", broken percent escapes).
    std::optional<ServerURL> resolving(std::string_view absolutePathAndQuery) const;

    const std::string& text() const { return text_; }
    const std::string& scheme() const { return scheme_; }
    const std::string& authority() const { return authority_; }
    // Path and query as they appear in the URL ("/" at least).
    std::string pathAndQuery() const;

    friend bool operator==(const ServerURL& a, const ServerURL& b) { return a.text_ == b.text_; }

private:
    std::string scheme_;
    std::string authority_;
    std::string path_;
    std::optional<std::string> query_;
    std::string text_;

    void rebuildText();
};

// Characters outside RFC 3986's unreserved set become %XX (upper-case hex).
std::string percentEncodePathSegment(std::string_view text);

}  // namespace nappaw
