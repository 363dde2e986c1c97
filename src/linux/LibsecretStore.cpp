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

}  // namespace

std::expected<std::optional<SecureBytes>, SecretStoreError> LibsecretStore::read(const SecretItemKey& key) {
    GError* error = nullptr;
    const std::string group = key.accessGroup.value_or("");
    SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", key.service.c_str(),
                                                            "account", key.account.c_str(), "group", group.c_str(),
                                                            nullptr);
    if (error) return std::unexpected(toError(error));
    if (!value) return std::optional<SecureBytes>{};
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
    GError* error = nullptr;
    const std::string group = key.accessGroup.value_or("");
    (void)secret_password_clear_sync(schema(), nullptr, &error, "service", key.service.c_str(), "account",
                                     key.account.c_str(), "group", group.c_str(), nullptr);
    if (error) return std::unexpected(toError(error));
    return {};
}

}  // namespace nappaw
