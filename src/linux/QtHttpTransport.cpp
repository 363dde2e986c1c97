/*
 * Runs HTTP requests on Qt's network stack and hands each outcome to the run loop as a posted
 * completion, never calling it from inside send() or download(). Both build a Pending and pass it
 * to start(), which sends the request and wires the reply's signals. Body data gathers in memory
 * or in a temporary file, each with its own size limit. Cancelling, timing out, exceeding a limit
 * and failing to write all set a flag and then abort the reply, so they end in finish() like a
 * normal answer, and finish() picks the result from the flags.
 */
#include "linux/QtHttpTransport.hpp"

#include <QByteArray>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <set>

namespace nappaw {

namespace {

using Kind = HttpFailure::Kind;

// In Qt's numbering 201 to 299 are content errors and 401 to 499 server errors, meaning the server
// did answer. A 404 arrives as ContentNotFoundError (203), so it is delivered as a response with
// its status and not as a failure.
bool isHttpLevelError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

Kind failureKind(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            return Kind::connectionFailed;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
            return Kind::timedOut;
        default:
            return Kind::other;
    }
}

QNetworkRequest::RedirectPolicy redirectPolicy(HttpRedirects redirects) {
    switch (redirects) {
        case HttpRedirects::follow:
            // Follows redirects except from https down to http; under the manual policy the 3xx
            // response itself is the answer.
            return QNetworkRequest::NoLessSafeRedirectPolicy;
        case HttpRedirects::answer:
            return QNetworkRequest::ManualRedirectPolicy;
    }
    return QNetworkRequest::ManualRedirectPolicy;
}

int timeoutMillis(double seconds) {
    // Written as a negated comparison so that NaN also gives 0, which start() takes as no timeout.
    // 2.5 s gives 2500, and 3,000,000 s is capped at INT_MAX, as the cast would otherwise
    // overflow.
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::min(seconds * 1000.0, static_cast<double>(INT_MAX)));
}

}  // namespace

struct QtHttpTransport::Impl {
    // The state of one request. Which of the two completions is set decides between memory and
    // file, and the flags record why a reply was aborted, since the reply's own error does not
    // tell those causes apart.
    struct Pending {
        QNetworkReply* reply = nullptr;
        QTimer timer;
        bool cancelled = false;
        bool timedOut = false;
        bool tooLarge = false;
        bool writeFailed = false;
        bool finished = false;
        std::size_t limitBytes = 0;  // of the body in memory or of the file
        QByteArray body;
        std::unique_ptr<QTemporaryFile> file;
        Completion completion;
        DownloadCompletion downloadCompletion;
    };

    RunLoop& runLoop;
    Limits limits;
    QNetworkAccessManager manager;
    // Holds the owning reference while a reply is running; the signal handlers hold weak ones.
    std::set<std::shared_ptr<Pending>> pending;

    Impl(RunLoop& loop, Limits l) : runLoop(loop), limits(l) {}

    // Requests still running end silently: their completions are dropped and partial files
    // deleted. The signals are disconnected before abort(), which would otherwise call finish() on
    // an object being destroyed.
    ~Impl() {
        for (const auto& p : pending) {
            p->completion = nullptr;
            p->downloadCompletion = nullptr;
            if (p->file) p->file->remove();
            if (p->reply) {
                QObject::disconnect(p->reply, nullptr, nullptr, nullptr);
                p->reply->abort();
                p->reply->deleteLater();
            }
        }
    }

    // Deletes any partial download, then moves the completion into the posted task, so it can't be
    // posted a second time.
    void fail(std::shared_ptr<Pending> p, HttpFailure failure) {
        if (p->file) p->file->remove();
        if (p->completion) {
            runLoop.post([c = std::move(p->completion), failure]() { c(std::unexpected(failure)); });
        } else if (p->downloadCompletion) {
            runLoop.post([c = std::move(p->downloadCompletion), failure]() { c(std::unexpected(failure)); });
        }
    }

    HttpTaskHandle start(HttpRequest request, std::shared_ptr<Pending> p) {
        const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(request.url), QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
            // The caller gets an empty handle here, and the failure still arrives through the run
            // loop.
            fail(p, {Kind::other, "invalid URL"});
            return {};
        }
        if (p->downloadCompletion) {
            p->file = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/lumaro-download-XXXXXX");
            if (!p->file->open()) {
                p->file.reset();
                fail(p, {Kind::other, "cannot create download file"});
                return {};
            }
            // From here the file outlives its QTemporaryFile, so a finished download can be handed
            // over by path; fail() and the destructor remove it explicitly.
            p->file->setAutoRemove(false);
        }
        p->limitBytes = p->file ? limits.downloadBytes : limits.memoryBodyBytes;

        QNetworkRequest networkRequest(url);
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, redirectPolicy(request.redirects));
        for (const auto& [name, value] : request.headers)
            networkRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        const QByteArray verb = QByteArray::fromStdString(request.method);
        p->reply = request.body ? manager.sendCustomRequest(networkRequest, verb, QByteArray::fromStdString(*request.body))
                                : manager.sendCustomRequest(networkRequest, verb);
        pending.insert(p);

        // A strong reference inside the timer's handler would form a cycle, as the Pending owns
        // the timer, and it would never be freed.
        std::weak_ptr<Pending> weak = p;
        p->timer.setSingleShot(true);
        if (const int ms = timeoutMillis(request.timeoutSeconds); ms > 0) {
            p->timer.setInterval(ms);
            QObject::connect(&p->timer, &QTimer::timeout, [weak] {
                if (auto q = weak.lock(); q && q->reply && !q->finished) {
                    q->timedOut = true;
                    q->reply->abort();
                }
            });
            p->timer.start();
        }
        // Progress in either direction restarts the countdown, so the timeout limits silence and
        // not the total time: with 30 s, a transfer that moves every 10 s may run for minutes. The
        // isActive() check keeps a request without a timeout from starting one.
        auto progressed = [weak](qint64, qint64) {
            if (auto q = weak.lock(); q && q->timer.isActive()) q->timer.start();
        };
        QObject::connect(p->reply, &QNetworkReply::downloadProgress, p->reply, progressed);
        QObject::connect(p->reply, &QNetworkReply::uploadProgress, p->reply, progressed);
        QObject::connect(p->reply, &QNetworkReply::metaDataChanged, p->reply, [weak] {
            if (auto q = weak.lock()) checkAnnouncedLength(*q);
        });
        QObject::connect(p->reply, &QNetworkReply::readyRead, p->reply, [weak] {
            if (auto q = weak.lock()) readAvailable(*q);
        });
        QObject::connect(p->reply, &QNetworkReply::finished, p->reply, [this, weak] {
            if (auto q = weak.lock()) finish(q);
        });

        return HttpTaskHandle([weak] {
            if (auto q = weak.lock(); q && q->reply && !q->finished) {
                // The flag must be set before abort(), which can run finish() before it returns.
                // Once finished is set the handle does nothing, so a late cancel never touches a
                // reply due for deletion.
                q->cancelled = true;
                q->reply->abort();
            }
        });
    }

    // An answer that announces more than the limit fails before any of it is kept.
    static void checkAnnouncedLength(Pending& p) {
        if (p.finished || p.tooLarge) return;
        const QVariant length = p.reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid() || length.toULongLong() <= p.limitBytes) return;
        // Only announced lengths are caught here; an answer without one is measured chunk by chunk
        // in readAvailable().
        p.tooLarge = true;
        p.reply->abort();
    }

    static void readAvailable(Pending& p) {
        if (p.tooLarge || p.writeFailed) {
            p.reply->readAll();
            return;
        }
        const QByteArray chunk = p.reply->readAll();
        if (p.file) {
            // The sum is checked before writing, so the file never grows past the limit. With a
            // limit of 1000 and 900 bytes stored, a chunk of 100 fits and one of 101 aborts.
            if (static_cast<std::size_t>(p.file->size()) + static_cast<std::size_t>(chunk.size()) > p.limitBytes) {
                p.tooLarge = true;
                p.reply->abort();
            } else if (p.file->write(chunk) != chunk.size()) {
                p.writeFailed = true;
                p.reply->abort();
            }
            return;
        }
        if (static_cast<std::size_t>(p.body.size()) + static_cast<std::size_t>(chunk.size()) > p.limitBytes) {
            p.tooLarge = true;
            p.reply->abort();
            return;
        }
        p.body.append(chunk);
    }

    void finish(const std::shared_ptr<Pending>& p) {
        if (p->finished) return;
        p->finished = true;
        p->timer.stop();
        // Takes in what arrived since the last readyRead. This can itself set tooLarge or
        // writeFailed, so the flags are tested only afterwards.
        if (!p->cancelled && !p->timedOut && !p->tooLarge && !p->writeFailed) readAvailable(*p);
        // The caller's own strong reference keeps the Pending alive for the rest of this function.
        pending.erase(p);
        QNetworkReply* reply = p->reply;
        reply->deleteLater();

        const QNetworkReply::NetworkError error = reply->error();
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (p->cancelled) return fail(p, {Kind::cancelled, "cancelled"});
        if (p->timedOut) return fail(p, {Kind::timedOut, "timed out"});
        if (p->tooLarge) return fail(p, {Kind::other, "answer too large"});
        if (p->writeFailed) return fail(p, {Kind::other, "cannot write download file"});
        // An HTTP-level error counts as an answer only if a status came with it.
        if (!isHttpLevelError(error) || (error != QNetworkReply::NoError && !statusAttribute.isValid()))
            return fail(p, {failureKind(error), reply->errorString().toStdString()});

        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        if (p->file) {
            // Buffered data may fail to reach the disk only now, so the error is read after the
            // flush and before success is reported.
            p->file->flush();
            const bool ok = p->file->error() == QFileDevice::NoError;
            const std::string path = p->file->fileName().toStdString();
            p->file->close();
            if (!ok) return fail(p, {Kind::other, "cannot write download file"});
            // The file stays on disk, and whoever receives the path has to move or delete it.
            runLoop.post([c = std::move(p->downloadCompletion), status, path]() { c(HttpDownload{status, path}); });
            return;
        }
        HttpResponse response;
        response.status = status;
        for (const auto& [name, value] : reply->rawHeaderPairs())
            response.headers.emplace_back(name.toStdString(), value.toStdString());
        response.body = p->body.toStdString();
        runLoop.post([c = std::move(p->completion), response = std::move(response)]() mutable { c(std::move(response)); });
    }
};

QtHttpTransport::QtHttpTransport(RunLoop& runLoop) : QtHttpTransport(runLoop, Limits{}) {}
QtHttpTransport::QtHttpTransport(RunLoop& runLoop, Limits limits) : impl_(std::make_unique<Impl>(runLoop, limits)) {}
QtHttpTransport::~QtHttpTransport() = default;

HttpTaskHandle QtHttpTransport::send(HttpRequest request, Completion completion) {
    auto p = std::make_shared<Impl::Pending>();
    p->completion = std::move(completion);
    return impl_->start(std::move(request), std::move(p));
}

HttpTaskHandle QtHttpTransport::download(HttpRequest request, DownloadCompletion completion) {
    auto p = std::make_shared<Impl::Pending>();
    p->downloadCompletion = std::move(completion);
    return impl_->start(std::move(request), std::move(p));
}

}  // namespace nappaw
