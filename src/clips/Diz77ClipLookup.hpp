#pragma once
// Looking clip records up by id, met by the manifest and the catalog.
#include <string_view>

namespace nappaw {

struct Diz77ClipInfo;

class Diz77ClipLookup {
public:
    virtual ~Diz77ClipLookup() = default;
    // The record of that exact id, or nullptr. Valid while the lookup lives.
    virtual const Diz77ClipInfo* clip(std::string_view id) const = 0;

protected:
    Diz77ClipLookup() = default;
    Diz77ClipLookup(const Diz77ClipLookup&) = default;
    Diz77ClipLookup& operator=(const Diz77ClipLookup&) = default;
    Diz77ClipLookup(Diz77ClipLookup&&) = default;
    Diz77ClipLookup& operator=(Diz77ClipLookup&&) = default;
};

}  // namespace nappaw
