// The tile's picture, decoded on the decoder's own thread at the size the tile shows it and handed
// back on the main queue: the empty picture until it comes, and for a picture that is missing or
// too large; nothing for a file that is no picture. The tiles here draw no text, so that the thread
// sanitizer sees the hand-over alone (font set-up runs threads of its own it cannot follow).
#include "Screens/InstrumentChooser/InstrumentCell.h"

#include "Sound/Instrument.h"
#include "foundation/DispatchQueue.h"
#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/TestSupport/Wait.h"
#include "tests/ui/PictureFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

#include <chrono>
#include <thread>

namespace tessaly {
namespace {

class InstrumentPictureTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        foundation::DispatchQueue::main().removeAllPending();
    }
    void TearDown() override {
        foundation::DispatchQueue::main().removeAllPending();
        UiTest::TearDown();
    }
    // A tile `side` points square showing an instrument whose picture is `url`; only the tile's own
    // layout runs (its labels are never laid out).
    static std::shared_ptr<InstrumentCell> tileWithPicture(double side, std::optional<std::string> url) {
        auto instrument = std::make_shared<Instrument>();
        instrument->title = "Harp";
        instrument->directory = "/nowhere/Harp";
        instrument->imageURL = std::move(url);
        auto cell = InstrumentCell::make();
        cell->setFrame({0, 0, side, side});
        cell->setInstrument(std::move(instrument));
        cell->layoutSubviews();
        return cell;
    }
    // Runs the main queue until the tile's picture has come back from the decoder.
    static bool pictureArrives(const InstrumentCell& cell) {
        return test::waitFor([&] {
            foundation::DispatchQueue::main().runDue();
            return cell.pictureResult().has_value();
        });
    }

    TemporaryDirectory root;
};

TEST_F(InstrumentPictureTest, PicturesAreDecodedAtTheTilesSizeOrShowTheEmptyPicture) {
    namespace pf = picture_files;
    ASSERT_TRUE(pf::writePicture(root / "wide.jpg", 3000, 2000, "jpeg"));
    ASSERT_TRUE(pf::writePicture(root / "small.png", 40, 30, "png", true));
    root.write("notes.jpg", "not a picture at all");
    pf::writePngHeader(root / "bomb.png", 20000, 20000);
    const auto empty = ui::Image::named("EmptyInstrumentImage");
    ASSERT_TRUE(empty);

    struct Case {
        const char* file;
        ui::ImageDecodeFailure failure;
        int pixelWidth, pixelHeight; // 0: no picture of its own
        bool emptyPicture;
    };
    const Case cases[] = {
        // Aspect-fill at 210 x 132: the 3:2 picture comes at 210 x 140, not at its file's size.
        {"wide.jpg", ui::ImageDecodeFailure::none, 210, 140, false},
        // Never larger than the picture itself.
        {"small.png", ui::ImageDecodeFailure::none, 40, 30, false},
        // Data that is no picture leaves the picture empty (its grey background).
        {"notes.jpg", ui::ImageDecodeFailure::notAnImage, 0, 0, false},
        {"gone.jpg", ui::ImageDecodeFailure::missing, 0, 0, true},
        // A picture of 400 megapixels is refused before decoding.
        {"bomb.png", ui::ImageDecodeFailure::tooLarge, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto tile = tileWithPicture(210, root / c.file);
        // The empty picture until the decoder is done.
        EXPECT_EQ(tile->imageView()->image(), empty);
        ASSERT_TRUE(pictureArrives(*tile));
        EXPECT_EQ(*tile->pictureResult(), c.failure);
        auto image = tile->imageView()->image();
        if (c.pixelWidth) {
            ASSERT_TRUE(image);
            EXPECT_EQ(image->pixelWidth(), c.pixelWidth);
            EXPECT_EQ(image->pixelHeight(), c.pixelHeight);
        } else {
            EXPECT_EQ(image, c.emptyPicture ? empty : nullptr);
        }
    }
    // Without a picture, or with one on the web (never fetched): the empty picture at once.
    for (const auto& url :
         {std::optional<std::string>(), std::optional<std::string>("https://x.org/a.jpg")}) {
        auto tile = tileWithPicture(210, url);
        EXPECT_EQ(tile->imageView()->image(), empty);
        EXPECT_FALSE(tile->pictureResult());
    }
}

TEST_F(InstrumentPictureTest, ATileGrownLargerAsksForItsPictureAgainAndKeepsItMeanwhile) {
    ASSERT_TRUE(picture_files::writePicture(root / "wide.jpg", 3000, 2000, "jpeg"));
    auto tile = tileWithPicture(210, root / "wide.jpg");
    ASSERT_TRUE(pictureArrives(*tile));
    auto small = tile->imageView()->image();
    tile->setFrame({0, 0, 420, 420});
    tile->layoutSubviews();
    EXPECT_EQ(tile->imageView()->image(), small);
    EXPECT_TRUE(test::waitFor([&] {
        foundation::DispatchQueue::main().runDue();
        return tile->imageView()->image() != small;
    }));
    EXPECT_EQ(tile->imageView()->image()->pixelWidth(), 420);
    // The same instrument again (a reload) keeps what it shows and asks for nothing.
    auto shown = tile->imageView()->image();
    tile->setInstrument(tile->instrument());
    EXPECT_EQ(tile->imageView()->image(), shown);
}

TEST_F(InstrumentPictureTest, ATileHandedOutAgainDropsAPictureStillOnItsWay) {
    ASSERT_TRUE(picture_files::writePicture(root / "wide.jpg", 3000, 2000, "jpeg"));
    ASSERT_TRUE(picture_files::writePicture(root / "small.png", 40, 30, "png"));
    auto tile = tileWithPicture(210, root / "wide.jpg");
    tile->prepareForReuse();
    auto other = std::make_shared<Instrument>(*tile->instrument());
    other->imageURL = root / "small.png";
    tile->setInstrument(other);
    ASSERT_TRUE(pictureArrives(*tile));
    EXPECT_EQ(tile->imageView()->image()->pixelWidth(), 40);
    // Nothing of the first request comes afterwards.
    for (int i = 0; i < 50; ++i) {
        foundation::DispatchQueue::main().runDue();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(tile->imageView()->image()->pixelWidth(), 40);
}

} // namespace
} // namespace tessaly
