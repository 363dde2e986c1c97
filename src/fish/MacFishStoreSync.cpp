// The fish store's client and account bootstrap, server sync and spending.
#include <algorithm>
#include <utility>

#include "base/Defaults.hpp"
#include "base/Text.hpp"
#include "fish/FishRules.hpp"
#include "fish/MacFishStore.hpp"
#include "server/FriendsClient.hpp"
#include "server/FriendsIdentity.hpp"
#include "server/PelkoAuthSigner.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

namespace {

// An error that friendsError gives no FriendsError for counts as not transport. Callers take
// transport to mean offline and treat any other failure as an answer from the server.
bool isTransport(const ServerCallError& error) {
    const FriendsError* failure = friendsError(error);
    return failure && failure->kind == FriendsError::Case::transport;
}

// The host of an authority: without user information and port, IPv6 without brackets.
std::string hostOf(const std::string& authority) {
    // For example, "u@h:80" loses "u@" first and then ":80", leaving "h". The last '@' is the one
    // that ends the user information.
    std::string_view rest = authority;
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    // Brackets are handled before the port, because the colons inside an IPv6 address would
    // otherwise be taken for the port's. In "[a:b]:80" the ']' is at index 4, so three characters
    // from index 1 give "a:b"; with no ']' the rest is taken whole.
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) rest = rest.substr(0, colon);
    return std::string(rest);
}

// Callbacks are optional in this file, and calling an empty std::function would throw.
void call(const std::function<void()>& done) {
    if (done) done();
}

}  // namespace

// ---- client and account bootstrap

std::string MacFishStore::registrationKey(const FriendsConfig& config, std::string_view keyID) {
    // The flag belongs to one environment, host and key together, so changing any of them
    // registers again. Environment "e", host "h" and key "k" give the prefix followed by "e.h.k";
    // without a base URL the host part is empty.
    const std::string host = config.baseURL ? hostOf(config.baseURL->authority()) : std::string();
    return std::string(kRegisteredKeyPrefix) + config.environment + "." + host + "." + std::string(keyID);
}

// Dereferences services_.http, so the caller must have checked it, as makeClient does.
std::shared_ptr<const FriendsClient> MacFishStore::clientWith(const FriendsConfig& config,
                                                              PelkoAuthSigner signer) const {
    RunLoop& runLoop = services_.runLoop;
    return std::make_shared<const FriendsClient>(config, std::move(signer), *services_.http, runLoop);
}

// Chooses who signs: a paired device key first, then the stored account identity, then a new one
// if createIfNeeded allows it. done gets null when no client can be had. It may run before this
// method returns, or later when a registration has to be answered first.
void MacFishStore::makeClient(bool createIfNeeded, std::function<void(std::shared_ptr<const FriendsClient>)> done) {
    // Holds done by reference, so it may be used only while this call is running and before done
    // is moved into the registration callback.
    const auto none = [&done] { done(nullptr); };
    if (services_.isCloudSyncPaused && services_.isCloudSyncPaused()) return none();
    const FriendsConfig config = productionConfig();
    if (!config.baseURL || !services_.http || !services_.secrets) return none();
    SecretStore& secrets = *services_.secrets;

    PelkoDeviceKeyStore deviceKeys;
    deviceKeys.environment = config.environment;
    auto deviceKey = deviceKeys.loadChecked(secrets);
    // A keyring that did not answer says nothing about the pairing: a paired computer must
    // not fall through to making and registering an account of its own.
    if (!deviceKey) return none();
    // The outer result tells whether the keyring answered, the inner one whether it held a key. A
    // key without an owner ID is not treated as paired and falls through to the account identity.
    // A paired computer skips registration altogether.
    if (auto& key = *deviceKey; key && key->ownerID && !key->ownerID->empty()) {
        return done(clientWith(config, PelkoAuthSigner::device(std::move(*key))));
    }

    const IdentityLocation location{std::string(IdentityLocation::accountService), services_.keychainAccessGroup,
                                    config.environment};
    auto identity = FriendsIdentity::load(secrets, location);
    if (!identity) {
        if (!createIfNeeded) return none();
        auto created = FriendsIdentity::loadOrCreate(secrets, location);
        if (!created) return none();
        identity = std::move(*created);
        // Written only once the new identity exists, so a failed creation changes no settings.
        standardDefaults().setBool(kStandaloneIdentityKey, true);
        standardDefaults().remove(kCloudSyncPausedKey);
    }

    auto client = clientWith(config, PelkoAuthSigner::account(std::move(*identity)));
    const std::string key = registrationKey(config, client->signer().keyID());
    if (standardDefaults().boolOr(key, false)) return done(std::move(client));
    // A caller that may not create anything still gets a client for an identity that is not
    // registered yet, and no registration is sent on its behalf.
    if (!createIfNeeded) return done(std::move(client));

    const std::string petName = ReminderSettings::petName(appGroupDefaults(), services_.suites);
    const std::string storedSkin = standardDefaults().string(kCurrentSkinKey).value_or(std::string(kBuiltinSkinID));
    const std::string skin = services_.resolveSkinID ? services_.resolveSkinID(storedSkin) : storedSkin;
    const std::string nickname = fillFormat(localized("%@的家人", "自动注册账号默认昵称"), {petName});
    client->registerIdentity(
        nickname, skin, petName,
        guarded([this, client, key, done = std::move(done)](ServerResult<std::string> result) mutable {
            // The flag is set on success only. After a refusal by the server the client is still
            // handed out, and the next call with createIfNeeded tries to register again. After a
            // transport failure there is no point in going on, so the caller gets null.
            if (result) {
                standardDefaults().setBool(key, true);
                return done(std::move(client));
            }
            if (isTransport(result.error())) {
                setOffline(true);
                return done(nullptr);
            }
            done(std::move(client));
        }));
}

// ---- sync

void MacFishStore::sync(bool flushOutbox, bool settle, std::function<void()> done) {
    // One sync runs at a time. A call made meanwhile only leaves a note for a further fetch, and
    // its done runs at once, without waiting for that fetch. Settle wishes add up: false followed
    // by true gives true.
    if (isSyncing_.value()) {
        pendingFishRefresh_ = true;
        pendingFishRefreshSettle_ = pendingFishRefreshSettle_ || settle;
        return call(done);
    }
    assign(isSyncing_, true);
    auto fetch = guarded([this, settle, done = std::move(done)]() mutable {
        fetchState(settle, guarded([this, done = std::move(done)]() mutable {
            // A request noted during the first fetch may be about something newer than that
            // answer, so the state is fetched a second time. The settle wish is copied before the
            // notes are cleared.
            if (!pendingFishRefresh_) return finishSync(std::move(done));
            const bool again = pendingFishRefreshSettle_;
            pendingFishRefresh_ = false;
            pendingFishRefreshSettle_ = false;
            fetchState(again, guarded([this, done = std::move(done)]() mutable { finishSync(std::move(done)); }));
        }));
    });
    if (flushOutbox) {
        // The parameter hides the method of the same name, hence this->. The report goes first so
        // that the fetched state can include it, and the fetch follows even if the report failed.
        this->flushOutbox(std::move(fetch));
    } else {
        fetch();
    }
}

void MacFishStore::finishSync(std::function<void()> done) {
    // Lowered before the callback, so that a callback which calls sync starts a new one instead of
    // being noted as pending.
    assign(isSyncing_, false);
    call(done);
}

// Sends one batch of at most kReportBatchSize facts; what lies beyond it stays in the outbox for a
// later flush. done runs after a failure as well as after success, so it means "finished", not
// "delivered". On failure no fact is removed here, and the batch can be sent again.
void MacFishStore::flushOutbox(std::function<void()> done) {
    std::vector<FishFact> batch = outbox_.load(nowMillis());
    if (batch.size() > kReportBatchSize) batch.resize(kReportBatchSize);
    if (batch.empty()) return call(done);
    makeClient(true, guarded([this, batch = std::move(batch),
                              done = std::move(done)](std::shared_ptr<const FriendsClient> client) mutable {
        if (!client) return call(done);
        // These values are taken before sending, because applyReport needs the state as it was
        // then and the answer overwrites the snapshot.
        const bool hadSynced = snapshot_.syncedAt > FishLocalSnapshot::kDistantPastMillis;
        const FishToday before = snapshot_.today;
        const AppliedGenerations sentAt = applied_;
        // The client is given this copy, while batch stays behind to be matched against the
        // acknowledged IDs.
        std::vector<FishFact> sent = batch;
        client->reportFish(
            std::move(sent),
            guarded([this, client, batch = std::move(batch), hadSynced, before, sentAt,
                     done = std::move(done)](ServerResult<FishReportResponse> result) mutable {
                if (!result) {
                    if (isTransport(result.error())) setOffline(true);
                    return call(done);
                }
                applyReport(batch, *result, hadSynced, before, sentAt);
                call(done);
            }));
    }));
}

void MacFishStore::applyReport(const std::vector<FishFact>& batch, const FishReportResponse& answer, bool hadSynced,
                               const FishToday& before, const AppliedGenerations& sentAt) {
    setOffline(false);
    std::set<std::string, std::less<>> acked(answer.ack.begin(), answer.ack.end());
    std::vector<FishFact> ackedLocal;
    for (const auto& fact : batch) {
        // Has to happen before the settled IDs are erased from the session set below, or no fact
        // would be found for the hint.
        if (acked.contains(fact.id) && localSessionFactIDs_.contains(fact.id)) ackedLocal.push_back(fact);
    }
    std::set<std::string, std::less<>> settled = acked;
    // Dropped facts leave the outbox like acknowledged ones, so they are not sent again, but they
    // do not count for the hint.
    for (const auto& dropped : answer.dropped) settled.insert(dropped.id);
    const std::int64_t now = nowMillis();
    outbox_.remove(settled, now);
    for (const auto& id : settled) localSessionFactIDs_.erase(id);

    // A generation that moved since sending means something newer was applied meanwhile, and this
    // answer's part is skipped. If the wallet was at 4 when the report left and a purchase raised
    // it to 5, the purchase's balance stays. Wallet and today are judged separately.
    if (applied_.wallet == sentAt.wallet) {
        snapshot_.wallet = answer.wallet;
        ++applied_.wallet;
    }
    if (applied_.today == sentAt.today) {
        snapshot_.today = answer.today;
        if (answer.rules) snapshot_.rules = *answer.rules;
        ++applied_.today;
    }
    snapshot_.lastReportAt = static_cast<double>(now);
    snapshot_.syncedAt = static_cast<double>(now);
    saveSnapshot();
    applySnapshot();

    // Before the first sync there is no earlier total to compare with, and the day's whole total
    // would look newly earned.
    if (!hadSynced || ackedLocal.empty() || answer.today.day.empty()) return;
    // On a new day the old total says nothing, so counting starts from 0.
    const std::int64_t previous = before.day == answer.today.day ? before.awarded : 0;
    std::int64_t increase = 0;
    // The totals come from the server, so the subtraction is checked for overflow; an unchanged or
    // lower total shows no hint.
    if (__builtin_sub_overflow(answer.today.awarded, previous, &increase) || increase <= 0) return;
    const std::int64_t value = FishRules::dayPoints(FishRules::dayTally(ackedLocal, answer.today.day));
    if (value < 1) return;
    // The smaller figure wins. If these facts are worth 6 but the total rose only from 10 to 14,
    // the hint says 4; if it rose by 9 because of other earnings, it says 6.
    showEarnedHint(std::min(value, increase));
}

void MacFishStore::fetchState(bool settle, std::function<void()> done) {
    // settle also serves as createIfNeeded, so a plain refresh never makes or registers an
    // account.
    makeClient(settle, guarded([this, settle,
                                done = std::move(done)](std::shared_ptr<const FriendsClient> client) mutable {
        if (!client) {
            applySnapshot();
            return call(done);
        }
        const AppliedGenerations sentAt = applied_;
        client->fetchFishState(
            settle, guarded([this, client, sentAt,
                             done = std::move(done)](ServerResult<FishStateResponse> result) mutable {
                if (!result) {
                    if (isTransport(result.error())) {
                        setOffline(true);
                        return call(done);
                    }
                    // The server answered with an error, so the connection is not marked offline.
                    // Passing no list keeps the owned items as they are and only refreshes the
                    // shown values.
                    applyOwned(std::nullopt);
                    return call(done);
                }
                setOffline(false);
                FishStateResponse& state = *result;
                const std::int64_t now = nowMillis();
                // As in applyReport, a wallet or today that changed while the request was under
                // way is kept.
                if (applied_.wallet == sentAt.wallet) {
                    snapshot_.wallet = state.wallet;
                    ++applied_.wallet;
                }
                if (applied_.today == sentAt.today) {
                    snapshot_.today = state.today;
                    snapshot_.rules = state.rules;
                    ++applied_.today;
                }
                // An empty catalog does not replace the cached one, whose time stamp then stays as
                // well.
                if (!state.catalog.empty()) {
                    snapshot_.catalog = std::move(state.catalog);
                    snapshot_.catalogCachedAt = static_cast<double>(now);
                }
                snapshot_.events = std::move(state.events);
                snapshot_.packsEnabled = false;
                snapshot_.syncedAt = static_cast<double>(now);
                saveSnapshot();
                // The owned items changed after the request left, so the list in this answer may
                // be older and is ignored; the rest of the snapshot is still shown.
                if (applied_.owned != sentAt.owned) {
                    applySnapshot();
                    return call(done);
                }
                applyOwned(std::move(state.owned));
                call(done);
            }));
    }));
}

// No list and an empty list differ: the first changes nothing, the second replaces the set with an
// empty one. Widgets reload only when replaceOwned returns true.
void MacFishStore::applyOwned(const std::optional<std::vector<std::string>>& owned) {
    if (owned) {
        if (replaceOwned(FishOwnedItems::IDs(owned->begin(), owned->end()))) reloadWidgets();
    }
    applySnapshot();
}

// ---- spending

void MacFishStore::spend(const FishCatalogItem& item, std::function<void(FishSpendOutcome)> done) {
    // Refers to done itself, so it serves only the early answers, before done is moved into the
    // callback.
    const auto answer = [&done](FishSpendOutcome outcome) {
        if (done) done(std::move(outcome));
    };
    const std::string requestId = spendRequestTracker_.requestId(item.id, item.price);
    // Unlike paused and unavailable, the offline answers here and below do not finish the request
    // in the tracker.
    if (pathOffline_.value()) return answer(FishSpendOutcome::offline());
    if (isPaused_.value()) {
        spendRequestTracker_.finish(item.id, FishSpendOutcome::paused());
        return answer(FishSpendOutcome::paused());
    }
    if (!item.available) {
        spendRequestTracker_.finish(item.id, FishSpendOutcome::unavailable());
        return answer(FishSpendOutcome::unavailable());
    }
    makeClient(true, guarded([this, item, requestId,
                              done = std::move(done)](std::shared_ptr<const FriendsClient> client) mutable {
        if (!client) {
            if (done) done(FishSpendOutcome::offline());
            return;
        }
        // Facts still waiting are reported first, so that fish earned with them can count towards
        // the price. The purchase goes ahead even if that report fails.
        flushOutbox(guarded([this, client, item, requestId, done = std::move(done)]() mutable {
            client->spendFish(
                item.id, item.price, requestId,
                guarded([this, client, item, done = std::move(done)](FishSpendOutcome outcome) mutable {
                    spendRequestTracker_.finish(item.id, outcome);
                    // The caller hears the outcome only after it has been applied, which for some
                    // outcomes includes a sync.
                    applySpendOutcome(item, outcome, guarded([done = std::move(done), outcome]() mutable {
                        if (done) done(std::move(outcome));
                    }));
                }));
        }));
    }));
}

// Brings the local state in line with the server's verdict and then calls done. Insufficient,
// unavailable and failed change nothing locally.
void MacFishStore::applySpendOutcome(const FishCatalogItem& item, const FishSpendOutcome& outcome,
                                     std::function<void()> done) {
    using Case = FishSpendOutcome::Case;
    switch (outcome.kind) {
    case Case::succeeded: {
        // The purchase is newer than any answer still on its way.
        ++applied_.wallet;
        snapshot_.wallet = outcome.response.wallet;
        snapshot_.syncedAt = static_cast<double>(nowMillis());
        saveSnapshot();
        FishOwnedItems::IDs owned = owned_.items().value();
        // Without a list in the response, the bought item is added to the items already known.
        if (outcome.response.owned) {
            owned = FishOwnedItems::IDs(outcome.response.owned->begin(), outcome.response.owned->end());
        } else {
            owned.insert(item.id);
        }
        replaceOwned(std::move(owned));
        applySnapshot();
        reloadWidgets();
        return call(done);
    }
    case Case::priceChanged:
        // The price on show is out of date, so the state is fetched again. No flush is asked for,
        // since spend has just done one.
        return sync(false, true, std::move(done));
    case Case::alreadyOwned:
        return sync(false, false, guarded([this, id = item.id, done = std::move(done)]() mutable {
            // The sync may have failed or skipped its list, so the item is added by hand if it is
            // still missing.
            if (!owned_.contains(id)) {
                FishOwnedItems::IDs owned = owned_.items().value();
                owned.insert(id);
                replaceOwned(std::move(owned));
                applySnapshot();
                reloadWidgets();
            }
            call(done);
        }));
    case Case::paused:
        // Moves the generation so that an answer already on its way cannot overwrite the paused
        // mark.
        ++applied_.wallet;
        snapshot_.wallet.paused = true;
        saveSnapshot();
        applySnapshot();
        return call(done);
    case Case::offline:
        setOffline(true);
        return call(done);
    case Case::failed:
    case Case::insufficient:
    case Case::unavailable:
        return call(done);
    }
    call(done);
}

}  // namespace nappaw
