/*
 * Checks how the foundation layer derives its folders, bundle path, device traits and alert
 * routing from environment variables. Each test sets variables through ScopedEnvironment objects,
 * points them at a fresh TemporaryDirectory where needed, and then compares what the functions
 * return. Tests that change process-wide hooks, such as the log sink, the alert presenter or the
 * screen size, set them back before returning so later tests start from known values.
 */
#include <gtest/gtest.h>

#include "foundation/AlertSink.h"
#include "foundation/Bundle.h"
#include "foundation/Device.h"
#include "foundation/Directories.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "tests/TestSupport/TemporaryDirectory.h"

using namespace foundation;

TEST(DirectoriesTest, TessalyHomeIsTheRootOfDocumentsAndConfig) {
    TemporaryDirectory dir;
    // The trailing slash checks that a slash at the end of TESSALY_HOME does not lead to a doubled
    // separator in the derived paths.
    ScopedEnvironment home("TESSALY_HOME", dir.path() + "/");
    EXPECT_EQ(documentsDirectory(), dir / "Documents");
    // documentsDirectory is expected to create the folder as well as name it.
    EXPECT_TRUE(files::isDirectory(dir / "Documents"));
    EXPECT_EQ(configDirectory(), dir / "config");
}

TEST(DirectoriesTest, XdgFoldersAreUsedWithoutTessalyHome) {
    TemporaryDirectory dir;
    // An empty TESSALY_HOME counts as unset, so the XDG variables decide.
    ScopedEnvironment home("TESSALY_HOME", "");
    ScopedEnvironment data("XDG_DATA_HOME", dir / "data");
    ScopedEnvironment config("XDG_CONFIG_HOME", dir / "conf");
    // Documents sits below XDG_DATA_HOME/tessaly, while config is XDG_CONFIG_HOME/tessaly itself.
    EXPECT_EQ(documentsDirectory(), dir / "data/tessaly/Documents");
    EXPECT_EQ(configDirectory(), dir / "conf/tessaly");

    // A relative XDG_CONFIG_HOME is ignored, and the fallback becomes HOME/.config/tessaly. This
    // later ScopedEnvironment overrides the earlier one for the rest of the test.
    ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/path");
    ScopedEnvironment userHome("HOME", dir.path());
    EXPECT_EQ(configDirectory(), dir / ".config/tessaly");
}

TEST(BundleTest, ResourcesAreFoundUnderTheBundleOverride) {
    TemporaryDirectory dir;
    ScopedEnvironment bundle("TESSALY_BUNDLE", dir.path());
    dir.write("Instruments/Grand Piano/piano.png");
    dir.write("top.txt");
    EXPECT_EQ(Bundle::bundlePath(), dir.path());
    EXPECT_EQ(Bundle::pathForResource("piano", "png", "Instruments/Grand Piano"),
              dir / "Instruments/Grand Piano/piano.png");
    EXPECT_EQ(Bundle::pathForResource("top", "txt"), dir / "top.txt");
    // The extension is part of the lookup, so a file with the same name but another extension does
    // not match.
    EXPECT_EQ(Bundle::pathForResource("piano", "jpg", "Instruments/Grand Piano"), std::nullopt);
    EXPECT_EQ(Bundle::pathForResource("Grand Piano", "", "Instruments"), std::nullopt)
        << "a folder is no resource";
    // A name that climbs out with ".." is refused, even though Instruments/../top.txt would name
    // an existing file.
    EXPECT_EQ(Bundle::pathForResource("../top", "txt", "Instruments"), std::nullopt);
}

TEST(BundleTest, DefaultBundleIsResourcesNextToTheExecutableFolder) {
    ScopedEnvironment bundle("TESSALY_BUNDLE", "");
    std::string exeDir = executableDirectory();
    // With no override, the bundle is "resources" beside the executable's folder: an exeDir of
    // "/opt/app/bin" is cut at its last slash to "/opt/app", giving "/opt/app/resources".
    EXPECT_EQ(Bundle::bundlePath(), exeDir.substr(0, exeDir.rfind('/')) + "/resources");
}

TEST(DeviceTest, EnvironmentOverridesTheScreenIdiomAndMachine) {
    {
        ScopedEnvironment size("TESSALY_SCREEN_SIZE", "812x375");
        ScopedEnvironment idiom("TESSALY_IDIOM", "phone");
        ScopedEnvironment machine("TESSALY_MACHINE", "iPhone14,2");
        EXPECT_EQ(Device::screenSize(), (ScreenSize{812, 375}));
        EXPECT_EQ(Device::idiom(), UserInterfaceIdiom::phone);
        EXPECT_EQ(Device::machineIdentifier(), "iPhone14,2");
    }
    // An unparsable TESSALY_SCREEN_SIZE does not hide a value given through setScreenSize.
    ScopedEnvironment badSize("TESSALY_SCREEN_SIZE", "wide");
    Device::setScreenSize({1280, 800});
    EXPECT_EQ(Device::screenSize(), (ScreenSize{1280, 800}));
    // Leaves 1024 x 768 in place for any test that runs afterwards.
    Device::setScreenSize({1024, 768});
}

TEST(DeviceTest, DesktopDefaultsToThePadIdiom) {
    ScopedEnvironment idiom("TESSALY_IDIOM", "");
    EXPECT_EQ(Device::idiom(), UserInterfaceIdiom::pad);
    ScopedEnvironment machine("TESSALY_MACHINE", "");
    // With no override the identifier comes from the system, so only non-emptiness can be checked.
    EXPECT_FALSE(Device::machineIdentifier().empty()) << "the machine field of uname";
}

TEST(AlertSinkTest, AlertsGoToThePresenterOrElseToTheLog) {
    std::vector<std::string> logged;
    setLogSink([&](std::string_view line) { logged.emplace_back(line); });
    // With no presenter set, the alert goes to the log as one line in the form "Alert: title:
    // message".
    AlertSink::present({"Error loading instrument", "The file is damaged."});
    EXPECT_EQ(logged, (std::vector<std::string>{"Alert: Error loading instrument: The file is damaged."}));

    std::vector<Alert> presented;
    AlertSink::setPresenter([&](const Alert& alert) { presented.push_back(alert); });
    // Once a presenter is set, the alert reaches it alone: the log still holds its single earlier
    // line, and the empty title is passed through unchanged.
    AlertSink::present({"", "OK?"});
    EXPECT_EQ(presented, (std::vector<Alert>{{"", "OK?"}}));
    EXPECT_EQ(logged.size(), 1u);
    // Both hooks are cleared so that later tests fall back to the default routing.
    AlertSink::setPresenter(nullptr);
    setLogSink(nullptr);
}
