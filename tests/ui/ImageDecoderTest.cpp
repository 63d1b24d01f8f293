// Pictures decoded off the main thread at the size they are shown, and the files refused before
// any decoding: not pictures, missing, too large on disk or in pixels.
#include "PictureFiles.h"
#include "UiTestSupport.h"

#include "foundation/DispatchQueue.h"
#include "ui/Image.h"
#include "ui/ImageDecoder.h"
#include "ui/ImagePixels.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace ui;

namespace {

namespace fs = std::filesystem;

using picture_files::writePngHeader;

// ASSERT_TRUE needs a function returning void, so the picture helper's bool is checked here; a
// failure ends this helper and is recorded against the test.
void writePicture(const fs::path& path, int width, int height, const char* type, bool alpha = false) {
    ASSERT_TRUE(picture_files::writePicture(path, width, height, type, alpha));
}

// Premultiplied ARGB of the decoded image at a pixel.
std::uint32_t pixel(const Image& image, int x, int y) {
    // Flushing writes pending drawing into the surface before its raw data is read.
    cairo_surface_t* s = image.pixels()->surface;
    cairo_surface_flush(s);
    // Rows are `stride` bytes apart, which can be more than width × 4, so the row is found by
    // stride and the pixel by index.
    auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                       y * cairo_image_surface_get_stride(s));
    // RGB24 leaves the top byte unused, so it is read as full alpha; a red RGB24 pixel reads
    // 0xFFFF0000.
    return row[x] | (cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ? 0xFF000000u : 0);
}

class ImageDecoderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The directory is named after the process id under gtest's temp dir, so test processes
        // running side by side do not share files.
        dir = fs::path(::testing::TempDir()) / ("decoder-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(dir, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw; a failed cleanup is ignored.
        fs::remove_all(dir, ec);
        UiTest::TearDown();
    }
    fs::path dir;
};

// The expected sizes follow from covering the place: for 3000 × 2000 into 576 × 363 the larger
// ratio is 576/3000 = 0.192 (363/2000 is 0.1815), giving 576 × 384; at scale 2, 1152 × 768. For
// 100 × 400 the larger is 400/2000 = 0.2, giving 600 × 400.
TEST_F(ImageDecoderTest, DecodesStraightToTheSizeThatCoversItsPlace) {
    writePicture(dir / "wide.jpg", 3000, 2000, "jpeg");
    writePicture(dir / "small.png", 40, 30, "png", true);
    struct Case {
        const char* file;
        Size place;
        double scale;
        int width, height;
    };
    const Case cases[] = {
        // The tile's picture of a 2560 x 1440 chooser: 576 x 363 points, aspect-filled.
        {"wide.jpg", {576, 363}, 1, 576, 384},
        {"wide.jpg", {576, 363}, 2, 1152, 768},
        // Tall places are covered by height.
        {"wide.jpg", {100, 400}, 1, 600, 400},
        // Never larger than the picture.
        {"small.png", {576, 363}, 1, 40, 30},
    };
    // Each case checks the pixel size and that the image carries the requested scale.
    for (const auto& c : cases) {
        auto decoded = ImageDecoder::decode((dir / c.file).string(), c.place, c.scale);
        ASSERT_TRUE(decoded.image) << c.file;
        EXPECT_EQ(decoded.failure, ImageDecodeFailure::none);
        EXPECT_EQ(decoded.image->pixelWidth(), c.width) << c.file;
        EXPECT_EQ(decoded.image->pixelHeight(), c.height) << c.file;
        EXPECT_EQ(decoded.image->scale(), c.scale);
    }
    // The pixels are the picture's: red left, blue right; half-transparent PNG premultiplied.
    auto jpeg = ImageDecoder::decode((dir / "wide.jpg").string(), {576, 363}, 1).image;
    EXPECT_TRUE(jpeg->isOpaque());
    std::uint32_t left = pixel(*jpeg, 10, 10), right = pixel(*jpeg, 560, 10);
    EXPECT_GT((left >> 16) & 0xFF, 240u);
    EXPECT_LT(left & 0xFF, 16u);
    EXPECT_GT(right & 0xFF, 240u);
    auto png = ImageDecoder::decode((dir / "small.png").string(), {40, 30}, 1).image;
    EXPECT_FALSE(png->isOpaque());
    // Red 255 at alpha 128, premultiplied, gives 255 × 128 / 255 = 128 for red, so the pixel is
    // alpha 128, red 128, green and blue 0.
    EXPECT_EQ(pixel(*png, 1, 1), (128u << 24) | (128u << 16));
}

TEST_F(ImageDecoderTest, RefusesWhatIsNoPictureOrTooLargeWithoutDecodingIt) {
    std::ofstream(dir / "notes.txt") << "not a picture at all";
    // Only the header and a few bytes of pixel data are written, so the refusal must come from the
    // declared 20000 × 20000 size.
    writePngHeader(dir / "bomb.png", 20000, 20000);
    // One pixel wider than 8192, with a height of 8192.
    writePngHeader(dir / "over.png", 8193, 8192);
    // A file past 32 MiB, whatever it holds (sparse: nothing is written).
    writePngHeader(dir / "huge.png", 100, 100);
    std::error_code ec;
    // (32 << 20) + 1 is 33554433 bytes, one past 32 MiB.
    fs::resize_file(dir / "huge.png", (32u << 20) + 1, ec);
    ASSERT_FALSE(ec) << ec.message();
    // A directory with a picture's name is expected to be reported as missing, like a path that
    // does not exist.
    fs::create_directory(dir / "folder.png", ec);
    ASSERT_FALSE(ec) << ec.message();
    struct Case {
        const char* file;
        ImageDecodeFailure failure;
    };
    const Case cases[] = {
        {"notes.txt", ImageDecodeFailure::notAnImage}, {"missing.png", ImageDecodeFailure::missing},
        {"folder.png", ImageDecodeFailure::missing},   {"bomb.png", ImageDecodeFailure::tooLarge},
        {"over.png", ImageDecodeFailure::tooLarge},    {"huge.png", ImageDecodeFailure::tooLarge},
    };
    for (const auto& c : cases) {
        auto decoded = ImageDecoder::decode((dir / c.file).string(), {100, 100}, 1);
        EXPECT_FALSE(decoded.image) << c.file;
        EXPECT_EQ(decoded.failure, c.failure) << c.file;
    }
}

// Four background requests go out: a real file, a missing one, one cancelled at once and, later, a
// smaller one whose width tells it apart.
TEST_F(ImageDecoderTest, BackgroundDecodesAnswerOnTheMainQueueUnlessCancelled) {
    writePicture(dir / "a.png", 64, 64, "png");
    auto& main = foundation::DispatchQueue::main();
    std::vector<DecodedImage> got;
    auto first = ImageDecoder::decodeInBackground((dir / "a.png").string(), {32, 32}, 1,
                                                  [&](DecodedImage d) { got.push_back(std::move(d)); });
    auto second = ImageDecoder::decodeInBackground((dir / "gone.png").string(), {32, 32}, 1,
                                                   [&](DecodedImage d) { got.push_back(std::move(d)); });
    auto cancelled = ImageDecoder::decodeInBackground((dir / "a.png").string(), {32, 32}, 1,
                                                      [&](DecodedImage d) { got.push_back(std::move(d)); });
    // Cancelled before the main queue has run, so its answer has not been delivered yet.
    cancelled->cancel();
    // Nothing arrives until the main queue runs.
    EXPECT_TRUE(got.empty());
    // Runs the main queue until two answers have arrived; the checks below expect them in the
    // order they were requested.
    main.runUntil([&] { return got.size() >= 2; });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].image->pixelWidth(), 32);
    EXPECT_EQ(got[1].failure, ImageDecodeFailure::missing);
    // The cancelled one never comes: a last request, queued after it, arrives alone.
    ImageDecoder::decodeInBackground((dir / "a.png").string(), {16, 16}, 1,
                                     [&](DecodedImage d) { got.push_back(std::move(d)); });
    // Exactly three answers and the last 16 pixels wide show that the cancelled request added
    // nothing.
    main.runUntil([&] { return got.size() >= 3; });
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].image->pixelWidth(), 16);
}

} // namespace
