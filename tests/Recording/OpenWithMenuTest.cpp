#include "tests/Recording/RecordingsFixture.h"

#include "Recording/OpenWithMenu.h"
#include "Screens/MenuButton.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// The desktop seen through a temporary XDG data folder, with no system folders and no session
// bus. GIO reads the desktop's folders once per process, so each case runs in a child process
// of its own, which reports its failures as bits of its exit status.
class OpenWithMenuTest : public RecordingsFixture {
protected:
    void SetUp() override {
        RecordingsFixture::SetUp();
        desktop = root / "desktop";
        fs::create_directories(desktop + "/data/applications");
        fs::create_directories(desktop + "/system");
        fs::create_directories(desktop + "/config");
        // Writes each argument it is started with on a line of its own.
        const std::string script = desktop + "/record-arguments";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << arguments() << ".part\"\nmv \""
                              << arguments() << ".part\" \"" << arguments() << "\"\n";
        fs::permissions(script, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                    fs::perms::others_exec);
        take = writeTake("Evening Song", {{60, 0.0, 1.0}});
    }

    std::string arguments() const { return desktop + "/arguments.txt"; }

    // A desktop entry for the types that runs the recording script with `field` (%f, %U...).
    void install(const std::string& id, const std::string& name, const std::string& types,
                 const std::string& field = "%f") {
        std::ofstream(desktop + "/data/applications/" + id)
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << desktop
            << "/record-arguments " << field << "\nMimeType=" << types << "\n";
    }

    // Runs `body` in a child process that sees the desktop folders, once the entries installed are
    // in the desktop database (as installing an application puts them there).
    int inDesktop(const std::function<int()>& body) {
        const std::string update = "update-desktop-database '" + desktop + "/data/applications'";
        if (std::system(update.c_str()) != 0) return -2;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("XDG_DATA_HOME", (desktop + "/data").c_str(), 1);
            ::setenv("XDG_DATA_DIRS", (desktop + "/system").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (desktop + "/config").c_str(), 1);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + desktop + "/no-bus").c_str(), 1);
            ::_exit(body());
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Opens the page, expands the take's row and taps its Share button.
    std::shared_ptr<OpenWithMenu> share() {
        openPage();
        tap(*cell(0)->dateLabel());
        tap(*cell(0)->shareButton());
        return cell(0)->openWithMenu();
    }
    std::vector<std::string> rowTitles(const OpenWithMenu& menu) {
        std::vector<std::string> titles;
        for (auto& row : menu.rows())
            titles.push_back(row->currentTitle());
        return titles;
    }
    std::string recordedArguments() {
        if (!test::waitFor([&] { return fs::exists(arguments()); })) return "";
        std::ifstream in(arguments());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string desktop;
    std::string take;
};

TEST_F(OpenWithMenuTest, ListsTheDesktopsApplicationsForMidiAndOpensTheTakeWithTheChosenOne) {
    install("test-player.desktop", "Test Player", "audio/midi;");
    install("tessaly.desktop", "Tessaly", "audio/midi;audio/x-sf2;");
    install("test-viewer.desktop", "Test Viewer", "image/png;");
    EXPECT_EQ(inDesktop([&] {
                  int failed = 0;
                  auto menu = share();
                  if (!menu || menu->superview() != window.get()) return 1;
                  // Ours is left out: it would import the take as an instrument.
                  if (rowTitles(*menu) != std::vector<std::string>{"Test Player", "Show in Files"})
                      failed |= 2;
                  if (menu->emptyLabel()) failed |= 4;
                  if (menu->titleLabel()->text() != "Evening Song") failed |= 8;
                  // Anchored on the Share button, inside the window.
                  const ui::Rect button =
                      cell(0)->shareButton()->convertRect(cell(0)->shareButton()->bounds(), nullptr);
                  const ui::Rect panel = menu->panel()->frame();
                  if (window->bounds().intersection(panel) != panel ||
                      std::abs(panel.minX() - button.minX()) > 1 ||
                      !(panel.minY() >= button.maxY() || panel.maxY() <= button.minY()))
                      failed |= 16;
                  tap(*menu->rows()[0]);
                  if (recordedArguments() != take + "\n") failed |= 32;
                  frames(0.5);
                  if (menu->superview()) failed |= 64;
                  if (!toastTexts().empty()) failed |= 128;
                  return failed;
              }),
              0);
}

TEST_F(OpenWithMenuTest, SaysSoWhenNoApplicationOpensMidiFiles) {
    install("test-viewer.desktop", "Test Viewer", "image/png;");
    EXPECT_EQ(inDesktop([&] {
                  int failed = 0;
                  auto menu = share();
                  if (!menu) return 1;
                  if (!menu->emptyLabel() || menu->emptyLabel()->text() != "No application opens MIDI files")
                      failed |= 2;
                  if (rowTitles(*menu) != std::vector<std::string>{"Show in Files"}) failed |= 4;
                  // A tap beside the menu closes it.
                  tapAt({5, 5});
                  if (menu->superview()) failed |= 8;
                  return failed;
              }),
              0);
}

TEST_F(OpenWithMenuTest, ShowInFilesOpensTheFolderWhenNoFileManagerAnswers) {
    install("test-files.desktop", "Test Files", "inode/directory;");
    std::ofstream(desktop + "/config/mimeapps.list")
        << "[Default Applications]\ninode/directory=test-files.desktop\n";
    EXPECT_EQ(inDesktop([&] {
                  auto menu = share();
                  if (!menu) return 1;
                  tap(*menu->rows().back());
                  return recordedArguments() == documents() + "\n" ? 0 : 2;
              }),
              0);
}

TEST_F(OpenWithMenuTest, AnApplicationThatCannotStartIsReportedInAToast) {
    install("test-player.desktop", "Test Player", "audio/midi;");
    EXPECT_EQ(inDesktop([&] {
                  auto menu = share();
                  if (!menu || menu->rows().size() != 2) return 1;
                  fs::remove(desktop + "/data/applications/test-player.desktop");
                  fs::remove(desktop + "/record-arguments");
                  tap(*menu->rows()[0]);
                  const auto texts = toastTexts();
                  return texts.size() == 1 &&
                                 texts[0].rfind("Unable to open \u201CEvening Song\u201D with Test Player: ",
                                                0) == 0
                             ? 0
                             : 2;
              }),
              0);
}

} // namespace
} // namespace tessaly
