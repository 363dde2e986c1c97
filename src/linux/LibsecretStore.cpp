#include "linux/LibsecretStore.hpp"

#include <libsecret/secret.h>

#include <string>

namespace nappaw {

namespace {

// Items are found by exact attributes; "group" is empty for an item outside any group,
// so a lookup never mixes the two.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "com.quorvel.nappaw.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"group", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &kSchema;
}

SecretStoreError toError(GError* error) {
    SecretStoreError out{secret_status::ioError, error ? error->message : "keyring call failed"};
    if (error) {
        if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR || error->domain == G_SPAWN_ERROR) {
            out.status = secret_status::notAvailable;
        } else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
            out.status = secret_status::authFailed;
        }
        g_error_free(error);
    }
    return out;
}

// Owns the items a search found.
struct Search {
    GList* items = nullptr;
    ~Search() { g_list_free_full(items, g_object_unref); }
};

// The items with exactly this key. Locked ones are asked to unlock (the keyring may prompt
// the user); one that stays locked is an error, since a plain lookup skips locked items and
// makes a locked keyring look empty.
std::expected<void, SecretStoreError> search(const SecretItemKey& key, SecretSearchFlags flags, Search& found) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) return std::unexpected(toError(error));
    const std::string group = key.accessGroup.value_or("");
    GHashTable* attributes = secret_attributes_build(schema(), "service", key.service.c_str(), "account",
                                                     key.account.c_str(), "group", group.c_str(), nullptr);
    found.items = secret_service_search_sync(service, schema(), attributes,
                                             static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_UNLOCK), nullptr, &error);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    if (error) return std::unexpected(toError(error));
    for (GList* item = found.items; item; item = item->next)
        if (secret_item_get_locked(SECRET_ITEM(item->data)))
            return std::unexpected(SecretStoreError{secret_status::authFailed, "the keyring stayed locked"});
    return {};
}

}  // namespace

std::expected<std::optional<SecureBytes>, SecretStoreError> LibsecretStore::read(const SecretItemKey& key) {
    Search found;
    if (auto searched = search(key, SECRET_SEARCH_LOAD_SECRETS, found); !searched)
        return std::unexpected(searched.error());
    if (!found.items) return std::optional<SecureBytes>{};
    SecretValue* value = secret_item_get_secret(SECRET_ITEM(found.items->data));
    if (!value) return std::unexpected(SecretStoreError{secret_status::ioError, "the keyring gave no data"});
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    SecureBytes bytes(ByteView(reinterpret_cast<const std::uint8_t*>(data), length));
    secret_value_unref(value);
    return std::optional<SecureBytes>{std::move(bytes)};
}

std::expected<void, SecretStoreError> LibsecretStore::write(const SecretItemKey& key, ByteView data,
                                                            std::string_view label) {
    GError* error = nullptr;
    const std::string group = key.accessGroup.value_or("");
    const std::string labelText(label);
    SecretValue* value =
        secret_value_new(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()),
                         "application/octet-stream");
    // Storing with the same attributes replaces the item's secret in one step.
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, labelText.c_str(), value, nullptr, &error, "service", key.service.c_str(),
        "account", key.account.c_str(), "group", group.c_str(), nullptr);
    secret_value_unref(value);
    if (error) return std::unexpected(toError(error));
    if (!stored) return std::unexpected(SecretStoreError{secret_status::ioError, "keyring refused the item"});
    return {};
}

std::expected<void, SecretStoreError> LibsecretStore::remove(const SecretItemKey& key) {
    // Every matching item, in any collection; a locked one would survive a plain clear.
    Search found;
    if (auto searched = search(key, SECRET_SEARCH_ALL, found); !searched) return std::unexpected(searched.error());
    for (GList* item = found.items; item; item = item->next) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(item->data), nullptr, &error)) return std::unexpected(toError(error));
    }
    return {};
}

}  // namespace nappaw
