/*
 * Sends each line to one process-wide sink, or to stderr while none is set; a mutex covers both
 * output and replacing the sink.
 */
#include "base/Log.hpp"

#include <cstdio>
#include <mutex>

namespace nappaw {

namespace {
// Created on first use, so logging also works during static initialisation.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
LogSink& sinkSlot() {
    static LogSink sink;
    return sink;
}
void emit(std::string_view category, std::string_view line) {
    // Held while the sink runs, so a sink must not log or call setLogSink itself: the mutex is not
    // recursive.
    std::lock_guard lock(sinkMutex());
    if (auto& sink = sinkSlot()) {
        sink(category, line);
        return;
    }
    if (category.empty())
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    else
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(category.size()), category.data(),
                     static_cast<int>(line.size()), line.data());
}
}  // namespace

void logLine(std::string_view line) { emit({}, line); }

void setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    sinkSlot() = std::move(sink);
}

CategoryLogger::CategoryLogger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void CategoryLogger::log(std::string_view line) const { emit(category_, line); }

const CategoryLogger& CategoryLogger::typing() {
    static const CategoryLogger logger("com.quorvel.nappaw", "typing");
    return logger;
}

}  // namespace nappaw
