#pragma once
// HTTP requests as the core code needs them: one request, one answer or one failure.
// Completions run once, on the main actor, never inside the call that started the
// request or inside cancel().
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nappaw {

using HttpHeader = std::pair<std::string, std::string>;

// What the transport does with a 3xx answer.
enum class HttpRedirects {
    follow,  // follows it as the stack does (never from https to http)
    answer,  // the 3xx is the answer; nothing goes to the new location
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // absolute http or https URL
    std::vector<HttpHeader> headers;
    std::optional<std::string> body;  // bytes; nullopt sends no body at all
    // Longest quiet spell (no bytes moving) before the request fails as timedOut.
    double timeoutSeconds = 60;
    // A request that carries credentials answers with the 3xx, so they never reach another host.
    HttpRedirects redirects = HttpRedirects::follow;

    // The first header of that name, compared without regard to ASCII case.
    std::optional<std::string> header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (key.size() != name.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < key.size() && same; ++i) {
                auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
                same = lower(key[i]) == lower(name[i]);
            }
            if (same) return value;
        }
        return std::nullopt;
    }
};

struct HttpResponse {
    int status = 0;  // 0 when the answer was not an HTTP response
    std::vector<HttpHeader> headers;
    std::string body;
};

// A body received into a file. The file belongs to the caller, who moves or removes it.
struct HttpDownload {
    int status = 0;
    std::filesystem::path file;
};

struct HttpFailure {
    enum class Kind {
        cancelled,          // cancel() was called; never reported for anything else
        timedOut,           // no progress within the request's time-out
        connectionFailed,   // refused, unreachable, host not found, TLS failure
        other,              // broken or truncated answer, file errors, anything else
    };
    Kind kind = Kind::other;
    std::string description;  // for logs; holds no header or body content

    friend bool operator==(const HttpFailure&, const HttpFailure&) = default;
};

// Cancels the request it came from. Copies share the request; dropping one does nothing.
class HttpTaskHandle {
public:
    HttpTaskHandle() = default;
    explicit HttpTaskHandle(std::function<void()> cancel)
        : cancel_(std::make_shared<std::function<void()>>(std::move(cancel))) {}

    // The request then completes with Kind::cancelled, unless it had already completed.
    void cancel() const {
        if (cancel_ && *cancel_) {
            auto fn = std::exchange(*cancel_, nullptr);
            fn();
        }
    }

private:
    std::shared_ptr<std::function<void()>> cancel_;
};

class HttpTransport {
public:
    using Completion = std::function<void(std::expected<HttpResponse, HttpFailure>)>;
    using DownloadCompletion = std::function<void(std::expected<HttpDownload, HttpFailure>)>;

    virtual ~HttpTransport() = default;

    // Sends the request once, without retries; redirects as the request says.
    virtual HttpTaskHandle send(HttpRequest request, Completion completion) = 0;
    // Same, with the body written to a new temporary file instead of memory.
    virtual HttpTaskHandle download(HttpRequest request, DownloadCompletion completion) = 0;
};

}  // namespace nappaw
