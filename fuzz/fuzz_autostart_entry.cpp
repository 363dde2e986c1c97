// The autostart entry's readers: any file text is read for Hidden=true without trouble,
// any Exec value reads as one argument or none, and every program path written as an Exec
// value reads back as exactly that path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.hpp"
#include "linux/XdgAutostartLoginItem.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    (void)XdgAutostartLoginItem::entryIsHidden(input);

    if (const auto argument = XdgAutostartLoginItem::execArgument(input)) {
        // What reads as an argument writes out to a value that reads back the same.
        FUZZ_CHECK(XdgAutostartLoginItem::execArgument(XdgAutostartLoginItem::execValue(*argument)) == argument);
    }

    const std::string value = XdgAutostartLoginItem::execValue(input);
    FUZZ_CHECK(value.find('\n') == std::string::npos);
    FUZZ_CHECK(XdgAutostartLoginItem::execArgument(value) == std::string(input));
    const std::string entry = XdgAutostartLoginItem::entryText(input);
    // Nothing in a path can add a line (and so a key such as Hidden) to the entry.
    FUZZ_CHECK(!XdgAutostartLoginItem::entryIsHidden(entry));
    return 0;
}
