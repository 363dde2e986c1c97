#pragma once
// A private PulseAudio server for one test: its own folders and socket under the temporary
// folder, a null sink as its only (and so default) output, nothing of the user's session or
// the system's daemon touched. Sound is played into it with pacat.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nappaw::testing {

class PrivatePulse {
public:
    static constexpr const char* kSinkName = "lumaro_test";

    // Whether the pulseaudio program is installed (scripts/setup installs it).
    static bool installed();
    // Started and ready to take clients; nullptr (with the reason in *why) when it failed.
    static std::unique_ptr<PrivatePulse> start(std::string* why);
    // Stops the server and removes its folders.
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    // The address clients use ("unix:<socket>"), as PULSE_SERVER takes it.
    const std::string& server() const { return server_; }
    const std::filesystem::path& socket() const { return socket_; }
    // The server's process id (it is not our child); -1 once stopped.
    pid_t daemonPid() const { return daemon_; }

    // Stops the server now and waits until it has gone (true) or the time ran out.
    bool kill(double timeoutSeconds = 10);

    // A 1 kHz sine at `amplitude` of full scale for `seconds`, played into the null sink by
    // pacat; the player's process id (-1 when it could not start). latencyMsec > 0 asks the
    // player for that little buffering, so the tone is heard as soon as it starts.
    pid_t playTone(double amplitude, double seconds, int latencyMsec = 0, const std::string& sink = kSinkName);
    // Music with a steady beat: a 440 Hz sine whose amplitude leaps to `high` of full scale on
    // every beat and falls back towards `low` before the next one, `beatsPerSecond` beats for
    // `seconds`; played as playTone plays.
    pid_t playBeat(double low, double high, double beatsPerSecond, double seconds, int latencyMsec = 0);
    // Another null sink, as a headset plugged in adds an output; true once the server has it.
    bool addSink(const std::string& name);
    // Unplugs every null sink: the server is left without an output.
    bool removeSinks();
    // Makes an output the server's default, as a desktop's sound settings do.
    bool setDefaultSink(const std::string& name);
    // Waits for a player to finish; its exit code, or -1 when it did not end in time.
    static int waitForPlayer(pid_t player, double timeoutSeconds);
    static void stopPlayer(pid_t player);

private:
    PrivatePulse() = default;
    // Plays 44.1 kHz mono samples (-1 … 1) into the null sink; the player's process id.
    pid_t playSamples(const std::vector<double>& samples, int latencyMsec, const std::string& sink = kSinkName);
    // Runs pactl against this server; true when it left with 0.
    bool pactl(const std::vector<std::string>& args);

    std::filesystem::path root_;
    std::filesystem::path socket_;
    std::string server_;
    pid_t daemon_ = -1;
    int daemonFd_ = -1;  // pidfd: the daemon is not our child after it daemonised
    int tones_ = 0;
};

// A sound server that takes every connection and never says a word: a socket at a server
// path whose connections wait in its queue unanswered, as a hung or half-started daemon's do.
class SilentSoundServer {
public:
    SilentSoundServer();
    ~SilentSoundServer();
    SilentSoundServer(const SilentSoundServer&) = delete;
    SilentSoundServer& operator=(const SilentSoundServer&) = delete;

    bool listening() const { return fd_ >= 0; }
    // The address clients use ("unix:<socket>"), as PULSE_SERVER takes it.
    const std::string& server() const { return server_; }

private:
    std::filesystem::path root_;
    std::string server_;
    int fd_ = -1;
};

}  // namespace nappaw::testing
