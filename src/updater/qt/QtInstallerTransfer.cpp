/*
 * Downloads a package over https into a new temporary file and reports the file with its SHA-256.
 * start() creates a Job and sends the request, the reply's signals append chunks to the file, and
 * onFinished syncs it and gives the digest to a worker thread. Results reach the completion
 * through the run loop, so it does not run inside start() or a network signal. A job's done flag
 * lets the first outcome win, and Impl's alive token stops callbacks that arrive after the object
 * is gone. A file is deleted on failure or cancellation and passes to the receiver on success.
 */
#include "updater/qt/QtInstallerTransfer.hpp"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <set>
#include <system_error>

#include "updater/ReleaseRecord.hpp"

namespace nappaw {
namespace {

using Failure = InstallerTransferFailure;

// 30 seconds give 30000. The limit comes before the cast, since a larger double would not fit an
// int; zero, negative and NaN give 0.
int timeoutMillis(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::min(seconds * 1000.0, static_cast<double>(INT_MAX)));
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. EINTR means
// nothing was written and the same bytes are tried again.
bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

struct QtInstallerTransfer::Impl {
    struct Job {
        // Null before the request is sent and again once the transfer has ended; whoever takes the
        // pointer out also disposes of the reply.
        QNetworkReply* reply = nullptr;
        QTimer quiet;
        int fd = -1;
        std::filesystem::path file;
        std::int64_t maxBytes = 0;
        std::int64_t written = 0;
        bool done = false;       // a result is on its way or given
        bool cancelled = false;  // cancel() came first
        Progress progress;
        Completion completion;
    };

    RunLoop& runLoop;
    Options options;
    QNetworkAccessManager manager;
    // Keeps a job alive until its result is delivered, and lets the destructor find the files and
    // replies still to clear up.
    std::set<std::shared_ptr<Job>> jobs;
    // Callbacks hold this weakly and touch the object only while it can still be locked.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    Impl(RunLoop& loop, Options o) : runLoop(loop), options(std::move(o)) {}

    ~Impl() {
        // Goes first, so results already posted to the run loop do nothing. Files already handed
        // over are not touched below, because their jobs have left the set.
        alive.reset();
        for (const auto& job : jobs) {
            job->done = true;
            closeFile(*job);
            removeFile(*job);
            if (job->reply) {
                // abort() emits finished, which would otherwise call back into this object while
                // it is being destroyed.
                QObject::disconnect(job->reply, nullptr, nullptr, nullptr);
                job->reply->abort();
                delete job->reply;
                job->reply = nullptr;
            }
        }
    }

    static void closeFile(Job& job) {
        if (job.fd >= 0) ::close(job.fd);
        // Marks the descriptor as closed, so a second call cannot close a number the system has
        // since given to another file.
        job.fd = -1;
    }
    static void removeFile(Job& job) {
        std::error_code ec;
        if (!job.file.empty()) std::filesystem::remove(job.file, ec);
    }

    void report(const std::shared_ptr<Job>& job, std::expected<InstallerTransferResult, Failure> result) {
        runLoop.post([weak = std::weak_ptr<bool>(alive), this, job, result = std::move(result)]() mutable {
            if (!weak.lock()) return;
            // The job leaves the set before the completion runs, and no member is used afterwards,
            // so the completion may destroy the transfer.
            jobs.erase(job);
            if (auto completion = std::move(job->completion)) completion(std::move(result));
        });
    }

    // Ends the transfer with a failure: the reply stops, the partial file goes.
    void fail(const std::shared_ptr<Job>& job, Failure failure) {
        // A late signal, timeout or cancellation finds the outcome decided and changes nothing.
        if (job->done) return;
        job->done = true;
        job->quiet.stop();
        if (QNetworkReply* reply = std::exchange(job->reply, nullptr)) {
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            // Not inside the reply's own signal: it is still delivering one.
            QMetaObject::invokeMethod(
                reply,
                [reply] {
                    reply->abort();
                    reply->deleteLater();
                },
                Qt::QueuedConnection);
        }
        closeFile(*job);
        removeFile(*job);
        report(job, std::unexpected(failure));
    }

    int status(const std::shared_ptr<Job>& job) const {
        return job->reply ? job->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    }

    void onReadyRead(const std::shared_ptr<Job>& job) {
        if (job->done || !job->reply) return;
        const int code = status(job);
        if (code >= 300 && code <= 399) return;  // a redirect's own body; the answer comes after it
        // Decided before the body is read, so an error page does not get into the package file.
        if (code < 200 || code > 299) return fail(job, Failure::badStatus);
        // An announced length stops an oversized package early. The header can be absent, so the
        // bytes counted below have the last word.
        const QVariant announced = job->reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > job->maxBytes) return fail(job, Failure::tooLarge);
        const QByteArray chunk = job->reply->readAll();
        job->written += chunk.size();
        // Checked before writing: with a limit of 100, chunks of 60 and 50 bytes count to 110 and
        // the second is not written.
        if (job->written > job->maxBytes) return fail(job, Failure::tooLarge);
        if (!writeAll(job->fd, chunk.constData(), chunk.size())) return fail(job, Failure::failed);
        // Restarts the running timer, so it measures the silence between chunks and not the length
        // of the whole download.
        job->quiet.start();
    }

    void onFinished(const std::shared_ptr<Job>& job) {
        if (job->done || !job->reply) return;
        const int code = status(job);
        const QNetworkReply::NetworkError error = job->reply->error();
        // Qt reports a status such as 404 as a network error too; asking for the status first
        // gives badStatus instead of failed.
        if (code != 0 && (code < 200 || code > 299)) return fail(job, Failure::badStatus);
        // Status 0 means that no HTTP answer came.
        if (error != QNetworkReply::NoError || code == 0) return fail(job, Failure::failed);
        // Takes the bytes still buffered in the reply. This can itself fail the job, hence the
        // second look at done.
        onReadyRead(job);
        if (job->done) return;
        job->done = true;
        job->quiet.stop();
        QNetworkReply* reply = std::exchange(job->reply, nullptr);
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->deleteLater();
        // Needs the open descriptor, so it comes before closing. It also brings up write errors
        // that the system had put off.
        const bool synced = ::fsync(job->fd) == 0;
        closeFile(*job);
        if (!synced) {
            removeFile(*job);
            return report(job, std::unexpected(Failure::failed));
        }
        // The digest of a large package takes a while; the main actor stays free meanwhile.
        // The worker reaches only the run loop, which outlives this object; the rest waits
        // for the main actor and for this object still being there.
        QThreadPool::globalInstance()->start([weak = std::weak_ptr<bool>(alive), &loop = runLoop, this, job] {
            std::optional<std::string> digest = fileSHA256Hex(job->file);
            loop.post([weak, this, job, digest = std::move(digest)]() mutable {
                if (!weak.lock()) return;
                jobs.erase(job);
                auto completion = std::move(job->completion);
                // cancel() came while the digest was running: the finished file is removed and the
                // receiver hears cancelled instead.
                if (job->cancelled || !completion) {
                    removeFile(*job);
                    if (completion) completion(std::unexpected(Failure::cancelled));
                    return;
                }
                // From here the file belongs to the receiver. The digest is absent when the file
                // could not be opened again.
                completion(InstallerTransferResult{.file = job->file, .sha256 = std::move(digest)});
            });
        });
    }
};

QtInstallerTransfer::QtInstallerTransfer(RunLoop& runLoop) : QtInstallerTransfer(runLoop, Options{}) {}

QtInstallerTransfer::QtInstallerTransfer(RunLoop& runLoop, Options options)
    : impl_(std::make_unique<Impl>(runLoop, std::move(options))) {}

QtInstallerTransfer::~QtInstallerTransfer() = default;

// On an early failure the returned handle is empty, and the failure still arrives through the
// completion on a later turn of the run loop.
HttpTaskHandle QtInstallerTransfer::start(InstallerTransferRequest request, Progress progress, Completion completion) {
    Impl& impl = *impl_;
    auto job = std::make_shared<Impl::Job>();
    // A negative limit becomes 0, which the first byte received exceeds.
    job->maxBytes = std::max<std::int64_t>(request.maxBytes, 0);
    job->progress = std::move(progress);
    job->completion = std::move(completion);
    impl.jobs.insert(job);

    std::error_code ec;
    std::filesystem::path folder = impl.options.temporaryFolder;
    if (folder.empty()) folder = std::filesystem::temp_directory_path(ec);
    const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    job->file = folder / ("lumaro-dl-" + uuid + ".deb");
    // O_EXCL and O_NOFOLLOW accept neither an existing file nor a link under this name, 0600 keeps
    // other users out, and O_CLOEXEC keeps the descriptor from programs started meanwhile.
    job->fd = ::open(job->file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (job->fd < 0) {
        // Nothing was created, so the path is forgotten first; fail() would otherwise delete a
        // file that is not this transfer's.
        job->file.clear();
        impl.fail(job, Failure::failed);
        return {};
    }

    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        impl.fail(job, Failure::insecureRedirect);
        return {};
    }
    QNetworkRequest networkRequest(url);
    // With this policy Qt holds at a redirect until redirectAllowed is emitted, which the handler
    // below does only for https.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(kMaxRedirects);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!impl.options.extraCertificatePem.empty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Added to the default authorities, not put in their place.
        tls.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(impl.options.extraCertificatePem)));
        networkRequest.setSslConfiguration(tls);
    }
    QNetworkReply* reply = impl.manager.get(networkRequest);
    job->reply = reply;
    job->quiet.setSingleShot(true);
    job->quiet.setInterval(timeoutMillis(impl.options.quietTimeoutSeconds));
    // The timer is part of the job, so a strong reference in its own connection would keep the job
    // alive forever. With the reply as context, the connection ends when the reply goes.
    QObject::connect(&job->quiet, &QTimer::timeout, reply, [&impl, weakJob = std::weak_ptr<Impl::Job>(job)] {
        if (auto j = weakJob.lock()) impl.fail(j, Failure::failed);
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&impl, job, reply](const QUrl& next) {
        if (job->done) return;
        if (next.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            return impl.fail(job, Failure::insecureRedirect);
        emit reply->redirectAllowed();
    });
    // Ends an oversized transfer as soon as the headers are in, before its body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&impl, job] {
        if (job->done || !job->reply) return;
        const int code = impl.status(job);
        if (code >= 300 && code <= 399) return;  // a redirect, decided above
        const QVariant announced = job->reply->header(QNetworkRequest::ContentLengthHeader);
        if (code >= 200 && code <= 299 && announced.isValid() && announced.toLongLong() > job->maxBytes)
            impl.fail(job, Failure::tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&impl, job] { impl.onReadyRead(job); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [job](qint64 received, qint64 total) {
        if (job->done || !job->progress) return;
        // Qt gives a total of -1 while the length is unknown; progressPercent then returns nothing
        // and no progress is reported.
        if (const auto percent = progressPercent(received, total)) job->progress(*percent);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [&impl, job] { impl.onFinished(job); });
    job->quiet.start();

    // The handle may outlive the transfer object, so it checks the token before using impl.
    // Cancelling before the outcome ends the download as cancelled; cancelling after delivery just
    // sets a flag that is no longer read.
    return HttpTaskHandle([weak = std::weak_ptr<bool>(impl.alive), &impl, job] {
        if (!weak.lock()) return;
        if (job->done) {
            job->cancelled = true;  // the digest is still running: its result is dropped
            return;
        }
        job->cancelled = true;
        impl.fail(job, Failure::cancelled);
    });
}

}  // namespace nappaw
