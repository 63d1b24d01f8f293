// The "Select Instrument" page drawn by the headless back-end with the generated artwork and
// pictures of its own, kept as "chooser_page.png" and "chooser_remove_mode.png" in the test's folder
// and checked for what matters.
#include "tests/Screens/InstrumentChooser/ChooserFixture.h"

#include "tests/Screens/WindowSnapshot.h"
#include "tests/TestSupport/SoundBankFixture.h"
#include "tests/TestSupport/Wait.h"
#include "tests/ui/PictureFiles.h"

#include <optional>

namespace tessaly {
namespace {

class ChooserSnapshotTest : public ChooserFixture {
protected:
    void SetUp() override {
        ChooserFixture::SetUp();
        drawn.emplace(window, ui::Size{1024, 600});
        host->setFrame({0, 0, 1024, 600});
        // Four instruments: the bundle's piano, a bank and two folders of samples with pictures.
        root.mkdir("home/Documents/Strings Bank");
        sound_bank_fixture::writeSf2(documents() + "/Strings Bank/Strings Bank.sf2");
        addSamples("Organ", "Organ", "\"details\": \"A church organ with four stops\"");
        ASSERT_TRUE(picture_files::writePicture(documents() + "/Organ/organ.jpg", 1200, 800, "jpeg"));
        addSamples("Harp", "Harp", "\"details\": \"Concert harp\"");
        ASSERT_TRUE(picture_files::writePicture(documents() + "/Harp/harp.png", 300, 200, "png"));
        playInstrument(documents() + "/Organ");
    }
    void TearDown() override {
        drawn.reset();
        ChooserFixture::TearDown();
    }
    void snapshot(const std::string& name) {
        frames(1);
        drawn->write(name, 5000);
    }
    // Waits for every tile in sight to have its picture.
    void picturesArrive() {
        ASSERT_TRUE(test::waitFor([&] {
            foundation::DispatchQueue::main().runDue();
            for (const auto& title : {"Organ", "Harp"})
                if (!tileOf(title)->pictureResult()) return false;
            return true;
        }));
    }
    unsigned at(double x, double y) const { return drawn->at(x, y); }
    unsigned at(const ui::View& view, double x, double y) const {
        ui::Point p = view.convertPoint({x, y}, window.get());
        return at(p.x, p.y);
    }
    std::optional<WindowSnapshot> drawn;
};

TEST_F(ChooserSnapshotTest, TheRowOfTilesWithPicturesBankButtonAndCheckmark) {
    openPage();
    picturesArrive();
    snapshot("chooser_page.png");
    // The header's title, dark in the middle of a light header.
    EXPECT_GT(drawn->darkPixels(20, 420, 600), 10);
    // 1024 x 560 with four instruments: tiles of 224 in two rows and two columns.
    auto organ = tileOf("Organ"), harp = tileOf("Harp"), bank = tileOf("Strings Bank"),
         piano = tileOf("Grand Piano");
    ASSERT_TRUE(organ && harp && bank && piano);
    // The pictures as decoded: red on their left half, blue on their right.
    for (const auto& tile : {organ, harp}) {
        const unsigned left = at(*tile, 40, 70), right = at(*tile, 184, 70);
        EXPECT_GT(channel(left, 16), 180) << tile->instrument()->title;
        EXPECT_LT(channel(left, 0), 80) << tile->instrument()->title;
        EXPECT_GT(channel(right, 0), 180) << tile->instrument()->title;
    }
    // Below the picture the tile is light, with its title in dark text.
    EXPECT_GT(brightness(at(*organ, 20, 215)), 700);
    int titleInk = 0;
    for (double x = 20; x < 204; ++x)
        if (brightness(at(*organ, x, 161)) < 400) ++titleInk;
    EXPECT_GT(titleInk, 5);
    // The current instrument's pink checkmark at the top-right corner of its picture; the other
    // pictures show their own colour there.
    auto pink = [&](const InstrumentCell& tile) {
        const unsigned p = at(tile, 224 - 20 - 7, 20);
        return channel(p, 16) > 200 && channel(p, 8) < 120 && channel(p, 0) < 160;
    };
    EXPECT_TRUE(pink(*organ));
    EXPECT_FALSE(pink(*harp));
    EXPECT_FALSE(pink(*piano));
    // The bank's tile names its program in grey where the others have their details.
    EXPECT_FALSE(bank->selectBankButton()->isHidden());
    int programInk = 0;
    for (double y = 190; y < 202; ++y)
        for (double x = 20; x < 204; ++x)
            if (brightness(at(*bank, x, y)) < 600) ++programInk;
    EXPECT_GT(programInk, 50);
}

TEST_F(ChooserSnapshotTest, RemoveModeBadgesTheUsersInstruments) {
    openPage();
    picturesArrive();
    chooser->setInRemoveMode(true);
    snapshot("chooser_remove_mode.png");
    // A dark round badge over the top-left corner of the user's tiles, not over the piano's.
    auto badge = [&](const InstrumentCell& tile) { return brightness(at(tile, -9, 0)) < 350; };
    EXPECT_TRUE(badge(*tileOf("Organ")));
    EXPECT_TRUE(badge(*tileOf("Strings Bank")));
    EXPECT_TRUE(badge(*tileOf("Harp")));
    EXPECT_FALSE(badge(*tileOf("Grand Piano")));
}

} // namespace
} // namespace tessaly
