#pragma once
// Opens the den (the main window) at a category; none: where it last was. The window
// itself implements this.
#include <optional>

#include "den/MacDenCategory.hpp"

namespace nappaw {

class MacDenWindowController {
public:
    virtual ~MacDenWindowController() = default;
    virtual void show(std::optional<MacDenCategory> category) = 0;
};

}  // namespace nappaw
