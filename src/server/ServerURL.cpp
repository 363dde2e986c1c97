/*
 * Splits http(s) URLs into scheme, authority, path and optional query, and resolves absolute paths
 * against them. parse and resolving both validate characters before they build a URL, and both end
 * in rebuildText, which joins the parts into the text that equality compares. Nothing is
 * percent-decoded on the way; percentEncodePathSegment prepares raw text for use within a path.
 */
#include "server/ServerURL.hpp"

#include <cctype>
#include <vector>

namespace nappaw {

namespace {

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(unsigned char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

bool isHex(unsigned char c) { return std::isxdigit(c) != 0; }

// Path or query characters: unreserved, sub-delims, ":", "@", "/", "?" and valid escapes.
bool validPathOrQuery(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // The bounds test comes first, so the two reads stay inside the text: "%4" fails with
            // 2 >= 2, while "%41" has size 3 and passes.
            if (i + 2 >= text.size() || !isHex(static_cast<unsigned char>(text[i + 1])) ||
                !isHex(static_cast<unsigned char>(text[i + 2])))
                return false;
            i += 2;
            continue;
        }
        if (isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '?') continue;
        return false;
    }
    return true;
}

// "@" is not accepted, so an authority carrying user info is refused, as is an empty one.
bool validAuthority(std::string_view text) {
    if (text.empty()) return false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || isSubDelim(c) || c == ':' || c == '[' || c == ']' || c == '%') continue;
        return false;
    }
    return true;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    const bool absolute = path.starts_with('/');
    if (absolute) pos = 1;
    bool trailingSlash = false;
    // pos may equal the size: "/a/" then yields a last, empty segment, and joining "a" with it
    // keeps the final slash.
    while (pos <= path.size()) {
        const auto next = path.find('/', pos);
        const std::string_view segment =
            path.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        const bool last = next == std::string_view::npos;
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            // A ".." with nothing left to remove is ignored, so the path cannot climb above the
            // root.
            if (!out.empty()) out.pop_back();
            trailingSlash = last;
        } else {
            out.push_back(segment);
            trailingSlash = false;
        }
        if (last) break;
        pos = next + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0) result += '/';
        result += out[i];
    }
    // A final "." or ".." leaves a directory: "/a/b/.." becomes "/a/". For "/.." the result is
    // already "/", and no second slash is added.
    if (trailingSlash && !result.ends_with('/')) result += '/';
    return result;
}

}  // namespace

std::optional<ServerURL> ServerURL::parse(std::string_view text) {
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    std::string scheme(text.substr(0, schemeEnd));
    // Only the scheme is lowercased. The authority keeps its spelling, so URLs whose hosts differ
    // in case compare unequal.
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view rest = text.substr(schemeEnd + 3);
    const auto authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (!validAuthority(authority)) return std::nullopt;
    rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::string_view path = rest;
    // Unset means no "?" at all; an empty string means a bare one, so "/a" and "/a?" stay
    // distinct.
    std::optional<std::string> query;
    if (const auto q = rest.find('?'); q != std::string_view::npos) {
        path = rest.substr(0, q);
        query = std::string(rest.substr(q + 1));
    }
    if (!validPathOrQuery(path) || (query && !validPathOrQuery(*query))) return std::nullopt;
    ServerURL url;
    url.scheme_ = std::move(scheme);
    url.authority_ = std::string(authority);
    url.path_ = path.empty() ? "/" : std::string(path);
    url.query_ = std::move(query);
    url.rebuildText();
    return url;
}

std::optional<ServerURL> ServerURL::resolving(std::string_view reference) const {
    // A leading "//" would name another host under RFC 3986; refusing it keeps the result on this
    // URL's authority.
    if (!reference.starts_with('/') || reference.starts_with("//")) return std::nullopt;
    std::string_view path = reference;
    std::optional<std::string> query;
    if (const auto q = reference.find('?'); q != std::string_view::npos) {
        path = reference.substr(0, q);
        query = std::string(reference.substr(q + 1));
    }
    if (!validPathOrQuery(path) || (query && !validPathOrQuery(*query))) return std::nullopt;
    ServerURL url = *this;
    url.path_ = removeDotSegments(path);
    if (url.path_.empty()) url.path_ = "/";
    // Replaces the base's query even when the reference has none, so the copied one never leaks
    // into the result.
    url.query_ = std::move(query);
    url.rebuildText();
    return url;
}

std::string ServerURL::pathAndQuery() const { return query_ ? path_ + "?" + *query_ : path_; }

// Must run after any change to the four parts, or text() and operator== would still see the old
// URL.
void ServerURL::rebuildText() { text_ = scheme_ + "://" + authority_ + pathAndQuery(); }

std::string percentEncodePathSegment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            // "a/b" becomes "a%2Fb": 0x2F splits into 2 and 15. The unsigned byte keeps both table
            // indexes within 0 to 15. A "%" is escaped too, so text already encoded is encoded
            // again.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace nappaw
