/*
 * Tests desktop::showInFileManager and applicationsForContentType against a private session bus
 * started from dbus-daemon and a fake XDG desktop of empty folders. StandInFileManager runs a GLib
 * main loop on its own thread, claims the FileManager1 name and records the URIs sent to
 * ShowItems. Each test body runs in a forked child whose environment points at the fixture's bus
 * and folders. The child's exit code becomes the result: 0 passes, and other numbers name the step
 * that failed.
 */
#include "desktop/DesktopApplications.h"

#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/TestSupport/Wait.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* fileManagerName = "org.freedesktop.FileManager1";
// Introspection data for one method, ShowItems, taking an array of URIs and a startup id with no
// reply values; it is parsed to give register_object its interface.
constexpr const char* fileManagerInterface = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// A file manager on the bus at `address`, on a thread of its own, that writes down what it is asked
// to show.
class StandInFileManager {
public:
    // Returns once run has set ready_ to 1 (name owned, loop about to run) or 2 (setup failed), so
    // serving() can be read right away.
    explicit StandInFileManager(std::string address) : address_(std::move(address)) {
        thread_ = std::thread([this] { run(); });
        tessaly::test::waitFor([this] { return ready_.load() != 0; });
    }
    // loop_ is set before ready_, so it exists by now; quitting the loop lets run end and the join
    // finish.
    ~StandInFileManager() {
        if (loop_) g_main_loop_quit(loop_);
        thread_.join();
    }
    bool serving() const { return ready_.load() == 1; }
    // Returns a copy under the lock, because the handler appends on the loop thread.
    std::vector<std::string> shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    void run() {
        // A new context, made the thread default before connecting, so incoming calls are
        // dispatched by this thread's loop and not the global one.
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        // Connects as a message bus client, so the connection authenticates and registers with the
        // daemon before RequestName is called.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(fileManagerInterface, nullptr);
        // Static, because GDBus keeps the vtable's address while the object is registered; only
        // the method-call handler is set.
        static const GDBusInterfaceVTable table = {
            [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer self) {
                GVariantIter* uris = nullptr;
                const char* startup = nullptr;
                // "(as&s)" gives an iterator over the URIs, freed below, and a borrowed startup
                // id.
                g_variant_get(parameters, "(as&s)", &uris, &startup);
                const char* uri = nullptr;
                auto* manager = static_cast<StandInFileManager*>(self);
                std::lock_guard lock(manager->mutex_);
                // "&s" borrows each string; push_back copies it into shown_.
                while (g_variant_iter_loop(uris, "&s", &uri))
                    manager->shown_.push_back(uri);
                g_variant_iter_free(uris);
                // Replies with an empty tuple, since ShowItems returns nothing.
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr,
            nullptr,
            {}};
        bool owned = false;
        if (bus && node &&
            g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                              &table, this, nullptr, nullptr)) {
            // Flags 0 ask for the name plainly; any reply sets owned, and its code isn't read.
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", fileManagerName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
                nullptr, nullptr);
            if (reply) {
                owned = true;
                g_variant_unref(reply);
            }
        }
        loop_ = g_main_loop_new(context, FALSE);
        ready_ = owned ? 1 : 2;
        // The loop runs only when the name was owned; otherwise the thread cleans up and ends at
        // once.
        if (owned) g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
        if (node) g_dbus_node_info_unref(node);
        if (bus) g_object_unref(bus);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::string address_;
    std::thread thread_;
    std::atomic<int> ready_{0};
    GMainLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> shown_;
};

// A private session bus, and a desktop of empty folders; each case runs in a child process, since
// GIO keeps the session bus and the desktop's folders for the life of a process.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"data/applications", "system", "config", "Documents"})
            root.mkdir(folder);
        // The name has a space, so the expected URI must escape it.
        take = root.write("Documents/Evening Song.mid", "MThd");
        // --print-address=1 and --print-pid=1 write the address and then the pid to the pipe, read
        // below as two lines; --nofork keeps the daemon as the piped process.
        const std::string command =
            "dbus-daemon --session --nofork --print-address=1 --print-pid=1 --address=unix:path=" +
            root / "bus";
        FILE* daemon = ::popen(command.c_str(), "r");
        ASSERT_TRUE(daemon);
        char line[512];
        // strcspn cuts the line at its newline.
        if (std::fgets(line, sizeof line, daemon)) address = std::string(line, std::strcspn(line, "\n"));
        if (std::fgets(line, sizeof line, daemon)) busPid = std::atoi(line);
        bus = daemon;
        ASSERT_FALSE(address.empty());
    }
    void TearDown() override {
        // The daemon is ended first, since pclose waits for the command to exit.
        if (busPid > 0) ::kill(busPid, SIGTERM);
        if (bus) ::pclose(bus);
    }
    // The environment changes only in the child, so the parent and later tests keep their own GIO
    // state. _exit skips the forked copy's exit handlers. Returns -1 when fork or waitpid fails or
    // the child didn't exit normally.
    int inDesktop(const std::function<int()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            ::setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
            ::_exit(body());
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TemporaryDirectory root;
    std::string take;
    std::string address;
    FILE* bus = nullptr;
    pid_t busPid = 0;
};

TEST_F(DesktopTest, TheFileManagerIsAskedToShowTheFile) {
    EXPECT_EQ(inDesktop([&] {
                  StandInFileManager manager(address);
                  if (!manager.serving()) return 1;
                  // A returned value is a failure description, so any value means step 2 failed.
                  if (desktop::showInFileManager(take)) return 2;
                  const auto shown = manager.shown();
                  if (shown != std::vector<std::string>{"file://" + root / "Documents/Evening%20Song.mid"})
                      return 3;
                  return 0;
              }),
              0);
}

TEST_F(DesktopTest, WithoutAFileManagerOrAnApplicationForFoldersItSaysWhy) {
    EXPECT_EQ(inDesktop([&] {
                  const auto failure = desktop::showInFileManager(take);
                  return failure && !failure->empty() ? 0 : 1;
              }),
              0);
}

TEST_F(DesktopTest, NoApplicationIsOfferedForATypeNoneRegisters) {
    // No desktop file exists in the fake folders, so nothing handles audio/midi.
    EXPECT_EQ(inDesktop([&] { return desktop::applicationsForContentType("audio/midi").empty() ? 0 : 1; }),
              0);
}

} // namespace
