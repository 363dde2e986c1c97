/*
 * Starts a second process and reports the outcome through a callback; ending this process is a
 * separate call, so the caller can stay alive when the start failed.
 */
#include "linux/QtAppRelauncher.hpp"

#include <utility>

#include <QCoreApplication>
#include <QProcess>

#include "base/Log.hpp"
#include "linux/DBusSingleInstance.hpp"

namespace nappaw {

QtAppRelauncher::QtAppRelauncher(DBusSingleInstance* instance, std::optional<Command> command,
                                 std::function<void()> quit)
    : instance_(instance), command_(std::move(command)), quit_(std::move(quit)) {}

void QtAppRelauncher::startNewInstance(std::function<void(bool started)> done) {
    // mid(1) drops the program's own path from the argument list, since startDetached takes the
    // program separately.
    const Command command =
        command_ ? *command_ : Command{QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1)};
    const bool released = instance_ && instance_->release();
    // The program and arguments go to the process as they are, never through a shell.
    const bool started = !command.program.isEmpty() && QProcess::startDetached(command.program, command.arguments);
    if (!started) {
        logLine("lumaro: relaunch failed: could not start " + command.program.toStdString());
        // released can be true only with a non-null instance_, so this needs no check of its own.
        if (released && !instance_->reacquire())
            logLine("lumaro: relaunch: the single-instance name was taken meanwhile");
    }
    if (done) done(started);
}

void QtAppRelauncher::quit() {
    if (quit_)
        quit_();
    else
        QCoreApplication::quit();
}

}  // namespace nappaw
