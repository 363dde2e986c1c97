#include "characters/PetMarkLog.hpp"

#include <algorithm>

#include "base/RunLoop.hpp"

namespace nappaw {

void PetMarkLog::append(std::string text) {
    const std::int64_t now = clock_.epochMillis();
    entries_.push_back({now, std::move(text)});
    // Pruned only on append; a mark exactly a minute old stays.
    if (now - entries_.front().at > kKeepMillis)
        std::erase_if(entries_, [now](const Entry& e) { return now - e.at > kKeepMillis; });
}

}  // namespace nappaw
