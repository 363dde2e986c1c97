#pragma once
// Packs as the server serves them (a real zip archive, its manifest and the list entry)
// and the app-side objects every sync test needs: the pack store and a keyring that holds
// an account identity.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/packs/CustomAvatarStore.hpp"
#include "characters/sync/CloudSyncAccess.hpp"
#include "characters/packs/PackFixtures.hpp"
#include "platform/fake/MemorySecretStore.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "server/FriendsIdentity.hpp"

namespace nappaw::synctest {

struct ServedPack {
    std::string packId;
    std::int64_t version = 1;
    std::string catName;
    std::string manifest;  // the bytes served as "pack.json"
    std::string archive;   // the bytes served as the platform's archive
    // Names in the list entry's "files"; the list's sizes and digests follow the content.
    std::vector<std::string> listedFiles;
};

std::string sha256Hex(std::string_view bytes);

// A zip holding "sit.png" (its content names the pack and version) and a manifest that
// describes it; listed with "pack.json" and the archive's name.
ServedPack makePack(const std::filesystem::path& scratch, const std::string& packId, std::int64_t version,
                    const std::string& minAppVersion = "0.1");
// The manifest of a pack with some fields changed, re-encoded.
AvatarPackManifest manifestOf(const ServedPack& pack);
void setManifest(ServedPack& pack, const AvatarPackManifest& manifest);

// {"packs":[...]} in the given order.
std::string listBody(const std::vector<ServedPack>& packs);

// The store, its services and a keyring with an account identity.
class AppSide {
public:
    explicit AppSide(RunLoop& runLoop, const std::filesystem::path& root);

    CustomAvatarStore& store() { return *store_; }
    // Installs a pack straight into the store, as an earlier pass would have.
    void preinstall(const ServedPack& pack, const std::filesystem::path& scratch);

    MemoryDefaults standard;
    MemoryDefaults appGroup;
    NotificationCenter center;
    MemorySecretStore keyring;
    FriendsIdentity identity;
    std::vector<std::string> picks;  // skins picked by the store after a removal
    int didChangeCount = 0;

private:
    Subscription didChange_;
    std::unique_ptr<CustomAvatarStore> store_;
};

// The account side as the app answers it: the presence store's signer and pause rules over
// a keyring and the standard defaults.
class KeyringAccess final : public CloudSyncAccess {
public:
    KeyringAccess(SecretStore& keyring, const Defaults& standard) : keyring_(keyring), standard_(standard) {}
    bool isCloudSyncPaused() const override {
        return MacPresenceStore::isCloudSyncPaused(&keyring_, std::nullopt, standard_, FriendsConfig::production());
    }
    std::optional<PelkoAuthSigner> makeSigner(const FriendsConfig& config) const override {
        return MacPresenceStore::makeSigner(&keyring_, std::nullopt, config);
    }

private:
    SecretStore& keyring_;
    const Defaults& standard_;
};

}  // namespace nappaw::synctest
