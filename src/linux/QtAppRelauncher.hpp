#pragma once
// Relaunching Lumaro on Linux: the running binary is started again, detached, with this process's
// arguments, and this process then quits through the Qt event loop. The single-instance name is
// given up before the start, so the new process owns it instead of asking this one to reopen; a
// start that fails takes the name back.
#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "platform/AppRelauncher.hpp"

namespace nappaw {

class DBusSingleInstance;

class QtAppRelauncher final : public AppRelauncher {
public:
    struct Command {
        QString program;
        QStringList arguments;
    };

    // instance: the name this process owns; none when it runs without a session bus. command: what
    // to start; none starts the running binary with this process's arguments. quit: how this
    // process ends; empty: QCoreApplication::quit().
    explicit QtAppRelauncher(DBusSingleInstance* instance, std::optional<Command> command = std::nullopt,
                             std::function<void()> quit = {});

    void startNewInstance(std::function<void(bool started)> done) override;
    void quit() override;

private:
    DBusSingleInstance* instance_;
    std::optional<Command> command_;
    std::function<void()> quit_;
};

}  // namespace nappaw
