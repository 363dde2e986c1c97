#pragma once
// Outgoing friend messages not sent yet. Only the record and the holder exist: nothing in
// the application queues friend messages today.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "server/FriendsModels.hpp"

namespace nappaw {

class FriendsOutbox {
public:
    struct Item {
        std::string messageID;
        InboxKind kind = InboxKind::pokeHi;
        InboxPayload payload;
        std::string friendID;
        std::int64_t createdAt = 0;  // epoch milliseconds
        friend bool operator==(const Item&, const Item&) = default;
    };

    explicit FriendsOutbox(std::filesystem::path fileURL, std::vector<Item> items = {})
        : fileURL_(std::move(fileURL)), items_(std::move(items)) {}

    std::filesystem::path fileURL() const {
        std::lock_guard lock(mutex_);
        return fileURL_;
    }
    std::vector<Item> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    mutable std::mutex mutex_;
    std::filesystem::path fileURL_;
    std::vector<Item> items_;
};

void to_json(nlohmann::json& j, const FriendsOutbox::Item& v);
void from_json(const nlohmann::json& j, FriendsOutbox::Item& v);

}  // namespace nappaw
