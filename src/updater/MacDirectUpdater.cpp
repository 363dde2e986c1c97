/*
 * Runs the update cycle from release check to saved package and publishes each step as a phase. A
 * timer or the user starts checkForUpdates(), whose answer reaches finishCheck() and counts only
 * after trusted() accepts it; performPrimaryAction() then leads to download(), handleFinished()
 * and putInPlace(). Asynchronous callbacks hold a weak reference to alive_ and do nothing to the
 * updater once it is gone. Phase and dismissed version change only through setPhase() and
 * setDismissed() after construction, which bump willChange_ first. checking_ and the Downloading
 * phase keep a new check from starting over work in progress.
 */
#include "updater/MacDirectUpdater.hpp"

#include <algorithm>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/Text.hpp"
#include "crypto/Base64.hpp"
#include "updater/ReleaseRecord.hpp"

namespace nappaw {
namespace fs = std::filesystem;
namespace {

std::string notConfiguredText() { return localized("更新服务地址未配置。", "Mac 官网版更新检查错误"); }
std::string checkFailedText() { return localized("检查更新失败，请稍后再试。", "Mac 官网版更新检查异常"); }
std::string unreachableText() { return localized("暂时连不上更新服务，稍后再试。", "Mac 官网版更新检查网络错误"); }
std::string digestMismatchText() {
    return localized("安装包校验未通过，请重试。", "Mac 官网版更新安装包 SHA256 校验失败");
}

std::string percentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

// Judges the address path without regard to ASCII case and wants a name before the extension:
// "/x/tool.DEB" passes, "/x/.deb" does not.
bool endsWithDebExtension(std::string_view address) {
    std::string path = addressPath(address);
    for (char& c : path) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return path.size() > 4 && path.ends_with(".deb") && path[path.size() - 5] != '/';
}

// Uses the error_code overload, so a file that is already gone or cannot be removed raises no
// exception. Callers use it for cleanup whose outcome changes nothing.
void removeQuietly(const fs::path& file) {
    std::error_code ec;
    if (!file.empty()) fs::remove(file, ec);
}

}  // namespace

MacDirectUpdater::MacDirectUpdater() = default;

// Restores the postponed version, treating an empty stored string as none. The key is accepted
// only if it decodes to exactly 32 bytes; otherwise publicKey_ stays empty, releaseCheckURL()
// gives nothing and no check is sent.
MacDirectUpdater::MacDirectUpdater(Services services) : services_(std::move(services)) {
    if (services_.standard) {
        if (auto stored = services_.standard->string(kDismissedVersionKey); stored && !stored->empty())
            dismissedVersion_.set(std::move(*stored));
    }
    if (!services_.releasePublicKey.empty()) {
        if (const auto raw = Base64::decodeUrlUnpadded(services_.releasePublicKey); raw && raw->size() == 32) {
            std::array<std::uint8_t, 32> key{};
            std::copy(raw->begin(), raw->end(), key.begin());
            publicKey_ = key;
        }
    }
}

MacDirectUpdater::~MacDirectUpdater() {
    // Dropped before the cancels, so a completion that runs during or after them fails its lock
    // and does not touch members being destroyed.
    alive_.reset();
    checkTask_.cancel();
    downloadTask_.cancel();
}

void MacDirectUpdater::start() {
    if (started_) return;
    started_ = true;
    schedulePeriodicCheck(kFirstCheckDelaySeconds);
}

// Arms one turn of the polling loop; each turn must arm the next. checkForUpdates() returns
// without rearming when a check or download is active, so the callback tests the same two
// conditions first and rearms itself. Without that test, one busy turn would end the periodic
// checks.
void MacDirectUpdater::schedulePeriodicCheck(double delaySeconds) {
    if (!services_.loop) return;
    pollTimer_ = services_.loop->schedule(delaySeconds, [alive = std::weak_ptr<bool>(alive_), this] {
        if (!alive.lock()) return;
        // A check already in flight or a running download takes this turn; the loop goes on.
        if (checking_ || phase_.value().as<MacUpdatePhase::Downloading>())
            schedulePeriodicCheck(kCheckIntervalSeconds);
        else
            checkForUpdates(false);
    });
}

std::string MacDirectUpdater::currentAppVersion() const { return appVersionOrFallback(services_.appVersion); }

// A dismissal covers one exact version: with "1.2.0" dismissed, a 1.2.0 release shows no badge but
// 1.3.0 does. A forced release ignores the dismissal.
bool MacDirectUpdater::hasUpdateBadge(const MacUpdatePhase& phase, const std::optional<std::string>& dismissed) {
    const MacReleaseInfo* release = nullptr;
    if (const auto* a = phase.as<MacUpdatePhase::Available>()) release = &a->release;
    if (const auto* r = phase.as<MacUpdatePhase::ReadyToInstall>()) release = &r->release;
    if (!release) return false;
    return release->forceUpdate || !dismissed || *dismissed != release->latestVersion;
}

bool MacDirectUpdater::showsUpdateStrip(const MacUpdatePhase& phase, const std::optional<std::string>& dismissed) {
    if (phase.as<MacUpdatePhase::Downloading>()) return true;
    return hasUpdateBadge(phase, dismissed);
}

// The pointer refers into the given phase, so it is valid only until that phase is replaced. Copy
// the release before calling anything that sets a new one.
const MacReleaseInfo* MacDirectUpdater::releaseOf(const MacUpdatePhase& phase) {
    if (const auto* a = phase.as<MacUpdatePhase::Available>()) return &a->release;
    if (const auto* d = phase.as<MacUpdatePhase::Downloading>()) return &d->release;
    if (const auto* r = phase.as<MacUpdatePhase::ReadyToInstall>()) return &r->release;
    return nullptr;
}

std::optional<std::string> MacDirectUpdater::releaseCheckURL() const {
    // All three are needed before asking: the transport to send, the loop for the clock that
    // judges freshness, and the key to verify the answer.
    if (!services_.http || !services_.loop || !publicKey_) return std::nullopt;
    auto base = httpsAddress(trimWhitespace(services_.releaseServiceURL));
    // The path and query are appended to the base as text, so a base that already has a query or
    // fragment would swallow them.
    if (!base || base->find_first_of("?#") != std::string::npos) return std::nullopt;
    // Adds the separator only when needed, so a base ending in "/app" or "/app/" gives the same
    // "/app/v1/releases/latest".
    if (!base->ends_with('/')) base->push_back('/');
    const std::string language = services_.preferredLanguage.empty() ? "en" : services_.preferredLanguage;
    return *base + std::string(kReleasePath) + "?platform=" + percentEncoded(kPlatform) +
           "&current=" + percentEncoded(currentAppVersion()) + "&lang=" + percentEncoded(language);
}

// Only builds the path; putInPlace() creates the folder when a package is actually saved.
fs::path MacDirectUpdater::installerDestination(std::string_view version) const {
    std::error_code ec;
    fs::path folder = services_.downloadFolder;
    if (folder.empty()) folder = fs::temp_directory_path(ec);
    return folder / installerFileName(version);
}

void MacDirectUpdater::checkForUpdates(bool userInitiated) {
    if (checking_) return;
    if (phase_.value().as<MacUpdatePhase::Downloading>()) return;
    checking_ = true;
    // Taken before Checking is shown, because finishCheck() needs the phase from before the check
    // to decide what to keep or restore.
    const MacUpdatePhase start = phase_.value();
    // Only a check the user asked for is visible while it runs; a periodic one leaves the phase as
    // it is.
    if (userInitiated) setPhase(MacUpdatePhase{MacUpdatePhase::Checking{}});
    const auto address = releaseCheckURL();
    if (!address) {
        checking_ = false;
        // With no address, the user sees an error, while a periodic check puts back the phase it
        // started from, which changes nothing, and waits for its next turn.
        setPhase(userInitiated ? MacUpdatePhase{MacUpdatePhase::Error{notConfiguredText()}} : start);
        if (!userInitiated) schedulePeriodicCheck(kCheckIntervalSeconds);
        return;
    }
    HttpRequest request;
    request.method = "GET";
    request.url = *address;
    request.timeoutSeconds = kCheckTimeoutSeconds;
    checkTask_ = services_.http->send(
        std::move(request), [alive = std::weak_ptr<bool>(alive_), this, userInitiated,
                             start](std::expected<HttpResponse, HttpFailure> answer) {
            if (!alive.lock()) return;
            finishCheck(userInitiated, start, answer);
        });
}

// Sorts the answer into failed, newer or nothing newer, then derives the next phase from that,
// from who asked and from the phase before the check. A periodic failure stays silent and keeps
// the old phase.
void MacDirectUpdater::finishCheck(bool userInitiated, const MacUpdatePhase& start,
                                   const std::expected<HttpResponse, HttpFailure>& answer) {
    checkTask_ = {};
    std::optional<std::string> failure;
    std::optional<MacReleaseInfo> newer;
    if (!answer) {
        failure = checkFailedText();
    } else if (answer->status < 200 || answer->status > 299) {
        failure = unreachableText();
    } else if (const auto record = decodeReleaseAnswer(answer->body); !record || !trusted(*record)) {
        failure = checkFailedText();
    } else {
        // Recorded for every accepted answer, even one without an offer, so that an older signed
        // offer cannot displace it. After an answer signed at 2000, one signed at 1500 is refused
        // and another at 2000 is still accepted.
        lastSignedAtMillis_ = *record->signedAtMillis;
        const std::string version = trimWhitespace(record->latestVersion.value_or(""));
        // An accepted answer that fails one of these tests, such as one with a blank version,
        // means nothing newer. It is not reported as a failed check.
        const bool offers = record->configured && record->updateAvailable && !version.empty() &&
                            compareVersions(currentAppVersion(), version) == -1;
        if (offers) newer = releaseInfoFrom(*record);
    }

    MacUpdatePhase next = start;
    if (newer) {
        std::error_code ec;
        const auto* ready = start.as<MacUpdatePhase::ReadyToInstall>();
        // A package already saved for the same version stays ready, with the release details
        // refreshed from the new answer. If its file has gone or the version differs, the phase
        // becomes Available so that it can be downloaded again.
        if (ready && ready->release.latestVersion == newer->latestVersion && !ready->fileLocation.empty() &&
            fs::exists(ready->fileLocation, ec))
            next = MacUpdatePhase{MacUpdatePhase::ReadyToInstall{*newer, ready->fileLocation}};
        else
            next = MacUpdatePhase{MacUpdatePhase::Available{*newer}};
    } else if (failure) {
        if (userInitiated) next = MacUpdatePhase{MacUpdatePhase::Error{*failure}};
    } else if (userInitiated) {
        next = MacUpdatePhase{MacUpdatePhase::UpToDate{}};
    } else if (start.as<MacUpdatePhase::Available>()) {
        // A periodic check that finds nothing newer withdraws an offer not yet downloaded. A
        // package that is ready to install keeps its phase, as next still equals start.
        next = MacUpdatePhase{MacUpdatePhase::Idle{}};
    }
    // Cleared before the new phase is set, so code reacting to that phase sees no check in flight
    // and can begin another.
    checking_ = false;
    // A download started while the answer was on its way keeps its phase: the answer
    // knows nothing of it.
    if (!phase_.value().as<MacUpdatePhase::Downloading>()) setPhase(std::move(next));
    // Only periodic checks rearm the timer. A check by the user leaves the already armed turn in
    // place.
    if (!userInitiated) schedulePeriodicCheck(kCheckIntervalSeconds);
}

// Only what the release service signed for this check counts, offer or not: an answer
// changed on the way could otherwise send the user to any page or package, and an unsigned,
// stale or replayed one could take an offer back.
bool MacDirectUpdater::trusted(const ReleaseAnswer& answer) const {
    if (!publicKey_ || !services_.loop) return false;
    // Must name the same platform and version that releaseCheckURL() sends, because the signature
    // is checked against this question. The language is sent too but is not part of it.
    const ReleaseQuestion question{.platform = std::string(kPlatform), .currentVersion = currentAppVersion()};
    if (!releaseSignatureValid(answer, question, *publicKey_)) return false;
    if (!releaseAnswerFresh(answer, services_.loop->epochMillis())) return false;
    // One signed before the last answer taken is older news.
    return !lastSignedAtMillis_ || *answer.signedAtMillis >= *lastSignedAtMillis_;
}

void MacDirectUpdater::performPrimaryAction() {
    // A copy is required: download() replaces the published phase while still reading the release
    // it was handed, and a reference into phase_ would then refer to a value already overwritten.
    const MacUpdatePhase now = phase_.value();
    std::visit(
        [this](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, MacUpdatePhase::Available>) {
                download(p.release);
            } else if constexpr (std::is_same_v<P, MacUpdatePhase::ReadyToInstall>) {
                std::error_code ec;
                // The saved package may have been moved or deleted since the download, in which
                // case it is fetched again.
                if (!p.fileLocation.empty() && fs::is_regular_file(p.fileLocation, ec)) {
                    if (services_.showFile) services_.showFile(fs::path(p.fileLocation));
                } else {
                    download(p.release);
                }
            } else if constexpr (std::is_same_v<P, MacUpdatePhase::Downloading> ||
                                 std::is_same_v<P, MacUpdatePhase::Checking>) {
                // Already under way.
            } else {
                // Idle, up to date or failed: check again as if asked, after the current work.
                // Without a run loop (the stand-in) nothing is checked.
                if (!services_.loop) return;
                services_.loop->post([alive = std::weak_ptr<bool>(alive_), this] {
                    if (alive.lock()) checkForUpdates(true);
                });
            }
        },
        now.value);
}

// Tries the most direct route the release allows. No download address leads to the release notes,
// an address that is not a .deb opens as a page, and a .deb without a digest or a transfer service
// also falls back to the notes. Asking for a postponed version lifts the postponement whichever
// route is taken.
void MacDirectUpdater::download(const MacReleaseInfo& release) {
    if (dismissedVersion_.value() == release.latestVersion) setDismissed(std::nullopt);
    if (!release.downloadURL) return openReleaseNotes(&release);
    if (!endsWithDebExtension(*release.downloadURL)) return open(*release.downloadURL);
    // A package is fetched here only when its digest is known: nothing unverified lands in
    // the download folder looking like ours.
    if (!release.sha256 || !services_.transfer) return openReleaseNotes(&release);
    // Stops an earlier transfer before its handle is replaced. Its cancelled result is ignored in
    // handleFinished(), so it cannot disturb the phase set next.
    downloadTask_.cancel();
    // Set before the transfer starts, because handleProgress() drops reports unless the phase is
    // Downloading.
    setPhase(MacUpdatePhase{MacUpdatePhase::Downloading{release, 0}});
    const std::weak_ptr<bool> alive = alive_;
    // The callbacks capture the release by value, as they outlive the reference passed in. The
    // size limit is the announced size, or 536870912 bytes when none is given.
    downloadTask_ = services_.transfer->start(
        InstallerTransferRequest{.url = *release.downloadURL,
                                 .maxBytes = release.sizeBytes.value_or(kMaxUnannouncedPackageBytes)},
        [alive, this, release](int percent) {
            if (alive.lock()) handleProgress(release, percent);
        },
        [alive, this, release](std::expected<InstallerTransferResult, InstallerTransferFailure> result) {
            if (!alive.lock()) {
                // The result hands over ownership of the temporary file, so it must be removed
                // even when the updater no longer exists.
                if (result) removeQuietly(result->file);
                return;
            }
            handleFinished(release, std::move(result));
        });
}

// Drops reports that arrive after the phase has moved on or that belong to another version. The
// percentage is clamped, so 130 shows as 100, and a repeated value causes no notification because
// setPhase() ignores equal phases.
void MacDirectUpdater::handleProgress(const MacReleaseInfo& release, int percent) {
    const auto* d = phase_.value().as<MacUpdatePhase::Downloading>();
    if (!d || d->release.latestVersion != release.latestVersion) return;
    setPhase(MacUpdatePhase{MacUpdatePhase::Downloading{release, std::clamp(percent, 0, 100)}});
}

void MacDirectUpdater::handleFinished(const MacReleaseInfo& release,
                                      std::expected<InstallerTransferResult, InstallerTransferFailure> result) {
    if (!result) {
        switch (result.error()) {
            // Returns without touching downloadTask_ or the phase, since by now both may belong to
            // the transfer that download() started in its place.
            case InstallerTransferFailure::cancelled: return;
            case InstallerTransferFailure::badStatus:
            case InstallerTransferFailure::failed:
                // For ordinary transfer trouble the offer is restored and the browser is given the
                // same address, so the user still has a way to get the package.
                downloadTask_ = {};
                setPhase(MacUpdatePhase{MacUpdatePhase::Available{release}});
                if (release.downloadURL) open(*release.downloadURL);
                return;
            case InstallerTransferFailure::insecureRedirect:
            case InstallerTransferFailure::tooLarge:
                // Refused for what it is; the browser would fetch the same thing unchecked.
                downloadTask_ = {};
                setPhase(MacUpdatePhase{MacUpdatePhase::Available{release}});
                return;
        }
        return;
    }
    downloadTask_ = {};
    const fs::path temporary = result->file;
    // The explicit test for an absent digest matters because two empty optionals compare equal. A
    // file that could not be read back is therefore treated like a mismatch and deleted.
    if (!result->sha256 || result->sha256 != release.sha256) {
        removeQuietly(temporary);
        setPhase(MacUpdatePhase{MacUpdatePhase::Error{digestMismatchText()}});
        return;
    }
    const fs::path destination = installerDestination(release.latestVersion);
    // The download itself was fine but could not be saved, so the offer comes back and the browser
    // takes over.
    if (!putInPlace(temporary, destination)) {
        removeQuietly(temporary);
        setPhase(MacUpdatePhase{MacUpdatePhase::Available{release}});
        if (release.downloadURL) open(*release.downloadURL);
        return;
    }
    // After a plain rename the temporary file no longer exists and this does nothing; after the
    // copy route it removes the leftover source.
    removeQuietly(temporary);
    setPhase(MacUpdatePhase{MacUpdatePhase::ReadyToInstall{release, destination.string()}});
    if (services_.showFile) services_.showFile(destination);
}

// The earlier package of the same name is replaced in one step, so a failure leaves either
// the old file or the new one, never neither.
bool MacDirectUpdater::putInPlace(const fs::path& temporary, const fs::path& destination) {
    std::error_code ec;
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return false;
    // Within one file system this moves the file and replaces an existing destination in a single
    // step.
    fs::rename(temporary, destination, ec);
    if (ec) {
        // Another file system: copy beside the destination first, then replace.
        const fs::path part =
            destination.parent_path() / ("." + destination.filename().string() + "-" + temporary.filename().string());
        // The part file sits in the destination's own folder, so the second rename stays within
        // one file system. For "a.deb" and temporary "t.deb" it is named ".a.deb-t.deb"; an old
        // leftover of that name is overwritten.
        fs::copy_file(temporary, part, fs::copy_options::overwrite_existing, ec);
        // Skipped after a failed copy, which leaves ec set, so the single test below covers both
        // steps and removes the part file.
        if (!ec) fs::rename(part, destination, ec);
        if (ec) {
            removeQuietly(part);
            return false;
        }
    }
    // The temporary file is readable by its owner only; this widens the saved package to mode 0644
    // so other accounts can read it. The error is not examined, as the package is already in
    // place.
    fs::permissions(destination,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    return true;
}

// Also applies while the release is downloading, because releaseOf() covers that phase. A forced
// release cannot be postponed, and without a release nothing happens.
void MacDirectUpdater::dismissCurrentVersion() {
    const MacReleaseInfo* release = releaseOf(phase_.value());
    if (!release || release->forceUpdate) return;
    setDismissed(release->latestVersion);
}

void MacDirectUpdater::openReleaseNotes() { openReleaseNotes(releaseOf(phase_.value())); }

// Falls back to the changelog when the release is null, names no notes or gives an address that is
// not https. If neither address qualifies, nothing opens.
void MacDirectUpdater::openReleaseNotes(const MacReleaseInfo* release) {
    if (release && release->releaseNotesURL && httpsAddress(*release->releaseNotesURL))
        open(*release->releaseNotesURL);
    else if (services_.changelogURL && httpsAddress(*services_.changelogURL))
        open(*services_.changelogURL);
}

void MacDirectUpdater::open(const std::string& url) {
    // Addresses from the release service are only opened as web pages: anything else could
    // make the desktop start another program or open a local file.
    if (services_.openURL && httpsAddress(url)) services_.openURL(url);
}

// Setting an equal phase notifies nobody. Otherwise willChange_ goes first, so code reacting to it
// can still read the old phase.
void MacDirectUpdater::setPhase(MacUpdatePhase phase) {
    if (phase == phase_.value()) return;
    willChange_.set(willChange_.value() + 1);
    phase_.set(std::move(phase));
}

// Stores the value before publishing it. No version removes the key, so the next start finds
// nothing postponed.
void MacDirectUpdater::setDismissed(std::optional<std::string> version) {
    if (version == dismissedVersion_.value()) return;
    willChange_.set(willChange_.value() + 1);
    if (services_.standard) {
        if (version)
            services_.standard->setString(kDismissedVersionKey, *version);
        else
            services_.standard->remove(kDismissedVersionKey);
    }
    dismissedVersion_.set(std::move(version));
}

}  // namespace nappaw
