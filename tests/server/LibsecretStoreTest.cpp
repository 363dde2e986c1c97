// The keyring backend against a real Secret Service: a private D-Bus session with an
// unlocked gnome-keyring, started for the test and ended by its process ids. The bus
// starts no services of its own, so no unlock prompt can appear: a prompt the keyring
// asks for fails at once, as when the user dismisses it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ServerFixtures.hpp"
#include "linux/LibsecretStore.hpp"
#include "server/PelkoAuthSigner.hpp"
#include "support/SecretWatch.hpp"

// posix_spawn wants its environment passed in; run hands on this one when its caller gives none.
extern char** environ;

namespace nappaw {
namespace {

// Once the session bus of this process has been used, libsecret keeps that connection.
bool sessionBusTouched = false;

// Returns the full path of the first executable match on PATH, or an empty string. The full path
// is needed because posix_spawn, unlike posix_spawnp, does not search. Empty entries are skipped
// instead of being read as the current folder.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // start may equal the size after a trailing colon; substr allows that and gives an empty
    // entry. For "/a:/b" the entries begin at 0 and 3.
    while (start <= dirs.size()) {
        const auto end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// Reads one line from a pipe, blocking until it arrives or the writer closes.
std::string readLine(int fd) {
    std::string line;
    // Reading byte by byte takes nothing beyond the line break, so run can read a second line from
    // the same pipe. At the end of the input the text so far is returned, which may be empty.
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// Owns the two daemons, their folder and the address of the private bus. start gives up at the
// first step that fails and leaves what it has made so far to the destructor, which tells from the
// fields how far it came.
class PrivateSecretService {
public:
    ~PrivateSecretService() {
        // The session bus connection libsecret shares would end the whole process with
        // SIGTERM once it sees the bus go away.
        if (!address_.empty()) {
            // Returns the process's shared connection with a new reference, which is dropped again
            // below. The address is set at the very end of start, so none of this runs after a
            // failed start.
            if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
                g_dbus_connection_set_exit_on_close(bus, FALSE);
                g_object_unref(bus);
            }
        }
        // The keyring ends before the bus it is connected to. It is a direct child, so it can be
        // waited for, and it no longer writes when its folder is removed.
        if (keyringPid_ > 0) {
            ::kill(keyringPid_, SIGTERM);
            ::waitpid(keyringPid_, nullptr, 0);
        }
        // The bus has forked away from the process that run started. It is not a child of this one
        // and cannot be waited for.
        if (busPid_ > 0) ::kill(busPid_, SIGTERM);
        // With an error code remove_all reports failures instead of throwing, which must not
        // happen in a destructor.
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    // Empty on success, otherwise why no service could be started.
    std::string start() {
        const std::string dbus = findProgram("dbus-daemon");
        const std::string keyring = findProgram("gnome-keyring-daemon");
        if (dbus.empty() || keyring.empty()) return "dbus-daemon or gnome-keyring-daemon is not installed";

        char pattern[] = "/tmp/lumaro-keyring-XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be an array and not a
        // pointer to a literal.
        if (!::mkdtemp(pattern)) return "no temporary folder";
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "data");
        std::filesystem::create_directories(folder_ / "run");
        // A runtime folder must be open to its owner only.
        std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);

        const std::filesystem::path config = folder_ / "bus.conf";
        {
            // The block around the stream closes it, so the whole file is written before
            // dbus-daemon reads it.
            std::ofstream out(config);
            // No servicedir is named, and that is what keeps the bus from starting services of its
            // own.
            out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
            if (!out) return "cannot write the bus configuration";
        }
        std::string output;
        // With --fork the started process exits once the daemon is up, which lets run wait for it.
        // The =1 options send the address and the process id to standard output.
        if (!run({dbus, "--config-file=" + config.string(), "--fork", "--print-address=1", "--print-pid=1"}, nullptr,
                 &output, false))
            return "dbus-daemon did not start";
        const auto newline = output.find('\n');
        const std::string address = output.substr(0, newline);
        // Set before the check below, so the destructor can end the bus even if the address is
        // missing. Text that is no number gives 0, which that check refuses.
        if (newline != std::string::npos) busPid_ = std::atoi(output.substr(newline + 1).c_str());
        if (address.empty() || busPid_ <= 0) return "dbus-daemon printed no address";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

        // This is the keyring's whole environment, not an addition to the present one. Its data,
        // runtime and home folders all lie in the temporary folder, away from the user's own
        // keyring.
        std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + address,
                                     "XDG_DATA_HOME=" + (folder_ / "data").string(),
                                     "XDG_RUNTIME_DIR=" + (folder_ / "run").string(),
                                     "HOME=" + folder_.string(), "PATH=/usr/bin:/bin"};
        std::string line;
        // --foreground keeps the daemon in the process started here, so its id can be signalled
        // and waited for. --unlock reads the password from standard input; unlockDefaultCollection
        // has to use the same one.
        keyringPid_ = spawnWithInput({keyring, "--foreground", "--unlock", "--components=secrets",
                                      "--control-directory=" + (folder_ / "run" / "keyring").string()},
                                     env, "lumaro-test-password", &line);
        if (keyringPid_ <= 0 || line.find("GNOME_KEYRING_CONTROL") == std::string::npos)
            return "gnome-keyring-daemon did not start";
        // The line printed above does not prove that the bus name is taken, and a call made too
        // early would find no one to answer it.
        if (!waitForName(address, "org.freedesktop.secrets")) return "the keyring never took its bus name";
        // Set last: an address that is not empty stands for a service that is fully up.
        address_ = address;
        return {};
    }

    // Locks the default collection through the Secret Service's own Lock method.
    bool lockDefaultCollection() {
        Bus bus(address_);
        const std::string collection = defaultCollection(bus);
        if (collection.empty()) return false;
        // Lock takes a list of object paths, here with a single entry. g_variant_new uses up the
        // builder, so it needs no clearing afterwards.
        GVariantBuilder paths;
        g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
        g_variant_builder_add(&paths, "o", collection.c_str());
        return bus.call("org.freedesktop.Secret.Service", "Lock", g_variant_new("(ao)", &paths));
    }

    // Unlocks it again with the password it was made with, through gnome-keyring's
    // interface for that (the standard Unlock method would prompt).
    bool unlockDefaultCollection() {
        Bus bus(address_);
        const std::string collection = defaultCollection(bus);
        // In a plain session secrets cross the bus unencrypted, so the password can go out as it
        // is. The session belongs to this connection, which is why both calls use the same bus
        // object.
        GVariant* opened = bus.callForReply("org.freedesktop.Secret.Service", "OpenSession",
                                            g_variant_new("(sv)", "plain", g_variant_new_string("")));
        if (collection.empty() || !opened) return false;
        const gchar* session = nullptr;
        // The & borrows the path from the reply, so it is copied into a string before the reply is
        // released.
        g_variant_get(opened, "(v&o)", nullptr, &session);
        const std::string sessionPath = session;
        g_variant_unref(opened);
        static constexpr char kPassword[] = "lumaro-test-password";
        // A secret consists of the session, its parameters (empty in a plain session), the value
        // and the content type. sizeof also counts the closing zero byte; without the minus 1 the
        // password would be one byte too long and not match.
        GVariant* secret = g_variant_new(
            "(o@ay@ays)", sessionPath.c_str(), g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kPassword, sizeof kPassword - 1, 1), "text/plain");
        return bus.call("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                        g_variant_new("(o@(oayays))", collection.c_str(), secret));
    }

private:
    // A connection of the test's own to the private bus, for calls to the keyring.
    class Bus {
    public:
        explicit Bus(const std::string& address) {
            GError* error = nullptr;
            // Opens a connection separate from the shared one. If that fails it stays null, and
            // the calls below report failure.
            connection_ = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            g_clear_error(&error);
        }
        ~Bus() {
            if (connection_) g_object_unref(connection_);
        }
        // The reply, or null when the call failed. Takes the floating parameters.
        GVariant* callForReply(const char* interface, const char* method, GVariant* parameters) {
            if (!connection_) {
                // No call takes the parameters over here, so the floating reference is claimed and
                // released at once to free them.
                g_variant_unref(g_variant_ref_sink(parameters));
                return nullptr;
            }
            GError* error = nullptr;
            // Waits at most 10,000 ms, so a keyring that does not answer cannot hang the tests.
            GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                          interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                          10'000, nullptr, &error);
            // Marks the test as failed but does not leave the function, so the caller still gets
            // its null.
            if (error) ADD_FAILURE() << method << ": " << error->message;
            g_clear_error(&error);
            return reply;
        }
        bool call(const char* interface, const char* method, GVariant* parameters) {
            GVariant* reply = callForReply(interface, method, parameters);
            if (reply) g_variant_unref(reply);
            return reply != nullptr;
        }

    private:
        GDBusConnection* connection_ = nullptr;
    };

    static std::string defaultCollection(Bus& bus) {
        GVariant* reply = bus.callForReply("org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"));
        if (!reply) return {};
        const gchar* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        const std::string out = path;
        g_variant_unref(reply);
        // An object path cannot be empty, so the service answers "/" when no collection has this
        // alias.
        return out == "/" ? std::string() : out;
    }

    // The pointers lead into the strings of args and end with the null that exec expects. args
    // must outlive the result and stay unchanged, which is why the callers hold their own copies.
    static std::vector<char*> argv(std::vector<std::string>& args) {
        std::vector<char*> out;
        for (auto& a : args) out.push_back(a.data());
        out.push_back(nullptr);
        return out;
    }

    // Runs a program to its end, collecting its standard output.
    static bool run(std::vector<std::string> args, char** envp, std::string* output, bool) {
        int pipeFds[2];
        // Close-on-exec, so the daemon that outlives the call holds no copy of the pipe.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy made by dup2 is not close-on-exec, so the child keeps it as standard output
        // while the pipe's own descriptors vanish at exec.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        auto args2 = argv(args);
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, args2[0], &actions, nullptr, args2.data(), envp ? envp : environ);
        // This process must now give up its own write end as well; while that is open, readLine
        // would wait forever on a child that died without printing.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (rc != 0) {
            ::close(pipeFds[0]);
            return false;
        }
        // The address and the process id, one line each.
        const std::string address = readLine(pipeFds[0]);
        const std::string pidLine = readLine(pipeFds[0]);
        *output = address + "\n" + pidLine;
        ::close(pipeFds[0]);
        // Waits for the launcher only, which exits after it has forked the daemon; its status
        // tells whether the start worked.
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Starts a long-running program, feeds it `input` and reads its first output line.
    static pid_t spawnWithInput(std::vector<std::string> args, std::vector<std::string> env, const std::string& input,
                                std::string* firstLine) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // Keeps the daemon's messages out of the test output.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        auto args2 = argv(args);
        auto env2 = argv(env);
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, args2[0], &actions, nullptr, args2.data(), env2.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The input is short enough for the pipe's buffer, so the write does not block. Closing
        // the pipe afterwards is what tells the daemon that the password is complete.
        if (rc == 0) {
            (void)!::write(in[1], input.data(), input.size());
        }
        ::close(in[1]);
        // Has to come after the input is closed, or the daemon would wait for more input while
        // this side waits for its line.
        if (rc == 0) *firstLine = readLine(out[0]);
        ::close(out[0]);
        return rc == 0 ? pid : -1;
    }

    // Waits on the bus (I/O, not time) until the name has an owner, for at most 10 s.
    static bool waitForName(const std::string& address, const char* name) {
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!bus) {
            g_clear_error(&error);
            return false;
        }
        GMainContext* context = g_main_context_new();
        // The watch delivers its callbacks to the context that is the thread's default when it is
        // set up, so the push has to come first.
        g_main_context_push_thread_default(context);
        // Lives on the stack while both callbacks hold a pointer to it, so the watch and the timer
        // must be gone before the function returns.
        struct State {
            bool appeared = false;
            bool expired = false;
        } state;
        // Also reports a name that already has an owner, so it does not matter if the keyring was
        // quicker than this watch.
        const guint watch = g_bus_watch_name_on_connection(
            bus, name, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer data) { static_cast<State*>(data)->appeared = true; },
            nullptr, &state, nullptr);
        // Made by hand because g_timeout_add_seconds would use the global context, which this loop
        // does not run.
        GSource* timeout = g_timeout_source_new_seconds(10);
        g_source_set_callback(
            timeout, [](gpointer data) -> gboolean {
                static_cast<State*>(data)->expired = true;
                return G_SOURCE_REMOVE;
            },
            &state, nullptr);
        // The loop below sleeps inside each iteration until something happens, so without this
        // timer it would not end if the name never appeared.
        g_source_attach(timeout, context);
        while (!state.appeared && !state.expired) g_main_context_iteration(context, TRUE);
        g_source_destroy(timeout);
        g_source_unref(timeout);
        g_bus_unwatch_name(watch);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        g_object_unref(bus);
        return state.appeared;
    }

    std::filesystem::path folder_;
    std::string address_;
    // Only ids above 0 may be signalled: kill with 0 or -1 would reach whole groups of processes.
    // A failed spawn leaves -1 in the keyring's id.
    pid_t busPid_ = 0;
    pid_t keyringPid_ = 0;
};

// One service for the suite: libsecret keeps its first session bus for the process.
class LibsecretStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service = new PrivateSecretService;
        // The reason is kept and not treated as a failure; SetUp skips the tests with it.
        whyNoService = service->start();
        // Set even when the start failed, since it may have changed the bus address already. The
        // test without a service needs a process where none of this has happened.
        sessionBusTouched = true;
    }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }
    void SetUp() override {
        if (!whyNoService.empty()) GTEST_SKIP() << "no Secret Service can be started here: " << whyNoService;
    }

    static inline PrivateSecretService* service = nullptr;
    static inline std::string whyNoService;
    // Each test gets its own store object, but the keyring behind it is shared by the suite, so
    // tests remove what they stored.
    LibsecretStore store;
};

TEST_F(LibsecretStoreTest, StoresReplacesAndRemovesBinaryItemsByExactKey) {
    const SecretItemKey plain{"lumaro.test", "production.sign", std::nullopt};
    // Differs from plain in the group alone, so a lookup that left the group out would find the
    // wrong item.
    const SecretItemKey grouped{"lumaro.test", "production.sign", "ABCDE12345.group"};
    // A missing item is a successful read with nothing in it, not an error.
    EXPECT_EQ(store.read(plain).value(), std::nullopt);

    // The zero bytes would cut the value short if it passed anywhere as a C string.
    const Bytes first{0x00, 0xff, 0x00, 0x10};
    ASSERT_TRUE(store.write(plain, first, "Lumaro test").has_value());
    EXPECT_EQ(store.read(plain).value()->unprotectedCopy(), first);
    EXPECT_EQ(store.read(grouped).value(), std::nullopt);

    const Bytes second = testing::counting(1);
    ASSERT_TRUE(store.write(plain, second, "Lumaro test").has_value());
    EXPECT_EQ(store.read(plain).value()->unprotectedCopy(), second);

    // After this single remove nothing is found, so the second write had replaced the first item
    // and not added another.
    ASSERT_TRUE(store.remove(plain).has_value());
    EXPECT_EQ(store.read(plain).value(), std::nullopt);
    EXPECT_TRUE(store.remove(plain).has_value());
}

TEST_F(LibsecretStoreTest, AccountIdentitySurvivesInTheKeyring) {
    const auto location = IdentityLocation::account(std::nullopt);
    const auto created = FriendsIdentity::loadOrCreate(store, location);
    ASSERT_TRUE(created.has_value());
    // A second store object has nothing in memory from the first, so the identity must come from
    // the keyring.
    LibsecretStore another;
    const auto loaded = FriendsIdentity::load(another, location);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(signingKeyID(loaded->signing.publicKey()), signingKeyID(created->signing.publicKey()));
    FriendsIdentity::remove(store, location);
    EXPECT_FALSE(FriendsIdentity::load(store, location).has_value());
}

// A locked collection hides its items from a plain lookup; read as absent, the identity
// would be replaced by a new one the moment the keyring unlocked again.
TEST_F(LibsecretStoreTest, ALockedKeyringIsAnErrorNeverAbsent) {
    const auto location = IdentityLocation::account(std::nullopt);
    const SecretItemKey sign{std::string(IdentityLocation::accountService), "production.sign", std::nullopt};
    const auto original = FriendsIdentity::loadOrCreate(store, location);
    ASSERT_TRUE(original.has_value());
    const std::string keyID = signingKeyID(original->signing.publicKey());

    ASSERT_TRUE(service->lockDefaultCollection());
    const auto read = store.read(sign);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().status, secret_status::authFailed);
    testing::SecretWatch::shared().text("keyring error", read.error().description);
    // This must not create anything: a new identity would take the place of the one that is only
    // locked away.
    const auto loaded = FriendsIdentity::loadOrCreate(store, location);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), ServerCallError{FriendsError::keychain(secret_status::authFailed)});
    const auto removed = store.remove(sign);  // a locked item is no missing item
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(removed.error().status, secret_status::authFailed);
    // Even a new item under an unused key is refused while the collection is locked.
    const auto written = store.write({"lumaro.test", "locked", std::nullopt}, Bytes{1, 2, 3}, "Lumaro test");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().status, secret_status::authFailed);

    ASSERT_TRUE(service->unlockDefaultCollection());
    const auto after = FriendsIdentity::loadOrCreate(store, location);
    ASSERT_TRUE(after.has_value());
    // The same key ID as before the lock shows that none of the refused calls replaced the
    // identity.
    EXPECT_EQ(signingKeyID(after->signing.publicKey()), keyID);
    FriendsIdentity::remove(store, location);
    EXPECT_FALSE(FriendsIdentity::load(store, location).has_value());
}

TEST(LibsecretStoreWithoutService, FailsWithKeychainErrorAndWritesNothing) {
    // libsecret would keep its earlier connection in spite of the new address. In one run with the
    // suite above this test is therefore skipped; it needs a process of its own.
    if (sessionBusTouched) GTEST_SKIP() << "this process already holds a session bus connection";
    // No socket exists at this path, so connecting fails, just as on a machine without a session
    // bus.
    const std::filesystem::path missing = std::filesystem::path(::testing::TempDir()) / "no-such-bus-socket";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + missing.string()).c_str(), 1);
    sessionBusTouched = true;
    LibsecretStore store;
    const auto read = store.read({"lumaro.test", "x", std::nullopt});
    ASSERT_FALSE(read.has_value());
    // No service at all has its own status, apart from the authFailed of a locked keyring.
    EXPECT_EQ(read.error().status, secret_status::notAvailable);
    testing::SecretWatch::shared().text("keyring error", read.error().description);
    const auto identity = FriendsIdentity::loadOrCreate(store, IdentityLocation::account(std::nullopt));
    ASSERT_FALSE(identity.has_value());
    EXPECT_EQ(identity.error(), ServerCallError{FriendsError::keychain(secret_status::notAvailable)});
}

}  // namespace
}  // namespace nappaw
