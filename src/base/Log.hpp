#pragma once
// Diagnostics: plain console lines on stderr, and category loggers (the typing companion
// logs under "typing"). Never pass a secret to these.
#include <functional>
#include <string>
#include <string_view>

namespace nappaw {

void logLine(std::string_view line);

// Replaces where lines go (tests capture them); an empty function restores stderr.
using LogSink = std::function<void(std::string_view category, std::string_view line)>;
void setLogSink(LogSink sink);

class CategoryLogger {
public:
    CategoryLogger(std::string subsystem, std::string category);
    void log(std::string_view line) const;
    const std::string& category() const { return category_; }

    // The typing companion's logger: subsystem "com.quorvel.nappaw", category "typing".
    static const CategoryLogger& typing();

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace nappaw
