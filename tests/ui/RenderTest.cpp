/*
 * Draws view trees through MainLoop onto a headless 200x100-point canvas at 2 pixels per point,
 * then checks the pixels. The RenderTest fixture gives each test its own temporary asset folder,
 * named by process id and test, and points TESSALY_BUNDLE at it. It clears the image cache at both
 * ends, so assets written in one test are never found in another. Tests write PNG assets, add
 * views to the fixture's window, call drawFrame and sample the canvas with at(), which maps points
 * to pixels. Later tests check that what is kept between frames shows the same picture as a fresh
 * MainLoop drawing the tree anew, and they count draw calls to see what was drawn again.
 */
#include "PictureSupport.h"
#include "UiTestSupport.h"

#include "ui/Button.h"
#include "ui/GraphicsContext.h"
#include "ui/HeadlessBackend.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/MainLoop.h"
#include "ui/Screen.h"

#include <cairo.h>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace ui;

namespace {

// Canvas pixels are ARGB words; rgb drops the alpha byte so that expectations compare only the
// colour.
unsigned rgb(unsigned argb) {
    return argb & 0xFFFFFF;
}
int red(unsigned argb) {
    return (argb >> 16) & 0xFF;
}
int green(unsigned argb) {
    return (argb >> 8) & 0xFF;
}
int blue(unsigned argb) {
    return argb & 0xFF;
}

// Writes a solid PNG asset with a dark band at the top into the bundle folder.
void writeAsset(const std::filesystem::path& dir, const std::string& name, int w, int h, double r, double g,
                double b) {
    // The dark band covers the top tenth of the height, 8 rows of an 80-row asset. Tests use it to
    // see how an image was stretched, shrunk or capped.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, w, h / 10.0);
    cairo_fill(cr);
    cairo_destroy(cr);
    // The file lands as name.png in the given folder, where the tests then ask Image::named for it
    // by name.
    cairo_surface_write_to_png(s, (dir / (name + ".png")).c_str());
    cairo_surface_destroy(s);
}

class RenderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The process id and test name keep tests and parallel test processes from sharing asset
        // folders.
        bundle = std::filesystem::temp_directory_path() /
                 ("ui_render_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // writeAsset puts its PNGs into the Assets subfolder created here.
        std::filesystem::create_directories(bundle / "Assets");
        ::setenv("TESSALY_BUNDLE", bundle.c_str(), 1);
        // Without this, an image cached under a name in an earlier test could be returned in place
        // of this test's file.
        Image::clearCache();
        // 200x100 points at scale 2 give a 400x200-pixel canvas, as the first render test checks.
        backend = std::make_unique<HeadlessBackend>(Size{200, 100}, 2);
        window->setFrame({0, 0, 200, 100});
        window->setBackgroundColor(Color::whiteColor());
        // The loop is made last, from the backend and the window whose frame and background are
        // already set.
        loop = std::make_unique<MainLoop>(*backend, window);
    }
    void TearDown() override {
        // The loop, built on the backend and window, is released before the cache is cleared and
        // the folder removed.
        loop.reset();
        Image::clearCache();
        std::filesystem::remove_all(bundle);
        UiTest::TearDown();
    }
    // The pixel under a point of the window (scale 2).
    unsigned at(double x, double y) { return loop->canvas().pixel(int(x * 2), int(y * 2)); }

    // Holds the per-test asset folder, made in SetUp and removed with all its contents in
    // TearDown.
    std::filesystem::path bundle;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<MainLoop> loop;
};

} // namespace

TEST_F(RenderTest, ViewsCompositeWithAlphaClipAndTransform) {
    auto box = std::make_shared<View>(Rect(10, 10, 50, 30));
    box->setBackgroundColor(Color::rgb(1, 0, 0));
    window->addSubview(box);
    auto half = std::make_shared<View>(Rect(100, 10, 20, 20));
    half->setBackgroundColor(Color::black());
    half->setAlpha(0.5);
    window->addSubview(half);
    auto clipper = std::make_shared<View>(Rect(130, 10, 20, 20));
    clipper->setClipsToBounds(true);
    auto overflow = std::make_shared<View>(Rect(0, 0, 60, 60));
    overflow->setBackgroundColor(Color::rgb(0, 0, 1));
    clipper->addSubview(overflow);
    window->addSubview(clipper);
    auto hidden = std::make_shared<View>(Rect(0, 60, 200, 40));
    hidden->setBackgroundColor(Color::black());
    hidden->setHidden(true);
    window->addSubview(hidden);
    loop->drawFrame();

    EXPECT_EQ(loop->canvas().pixelWidth(), 400) << "drawn at the screen's scale";
    EXPECT_EQ(rgb(at(20, 20)), 0xFF0000u);
    EXPECT_EQ(rgb(at(5, 5)), 0xFFFFFFu);
    // The box spans x 10..60. at(59.8) reads pixel 119, the last inside, and at(60.2) reads pixel
    // 120, the first outside, so a whole-pixel edge shows no blend.
    EXPECT_EQ(rgb(at(59.8, 20)), 0xFF0000u);
    EXPECT_EQ(rgb(at(60.2, 20)), 0xFFFFFFu);
    EXPECT_NEAR(red(at(110, 20)), 128, 2) << "half transparent black over white";
    // The clipper spans x 130..150 and the 60-point overflow view would reach 190; at x 155 it is
    // clipped away.
    EXPECT_EQ(rgb(at(140, 20)), 0x0000FFu);
    EXPECT_EQ(rgb(at(155, 20)), 0xFFFFFFu) << "clipped to its superview";
    EXPECT_EQ(rgb(at(100, 80)), 0xFFFFFFu) << "hidden views are not drawn";

    box->setTransform(AffineTransform::scale(0.5, 0.5)); // about the centre (35, 25)
    loop->drawFrame();
    // Halved about (35, 25), the box spans 22.5..47.5 by 17.5..32.5, so (12, 12) shows white and
    // the centre stays red.
    EXPECT_EQ(rgb(at(12, 12)), 0xFFFFFFu);
    EXPECT_EQ(rgb(at(35, 25)), 0xFF0000u);
}

TEST_F(RenderTest, ImagesAndPressedButtons) {
    writeAsset(bundle / "Assets", "ivory", 40, 80, 1, 1, 0.9);
    writeAsset(bundle / "Assets", "ivory_pressed", 40, 80, 0.6, 0.6, 0.55);
    auto normal = Image::named("ivory");
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->size(), Size(40, 80));
    // A name with no asset gives a null image, not an empty one.
    EXPECT_EQ(Image::named("missing"), nullptr);

    // The 40x80 image stretched to 20x100 turns its 8-row band into 10 points, so y = 2 lies in
    // the band.
    auto stretched = std::make_shared<ImageView>(Rect(0, 0, 20, 100));
    stretched->setImage(normal);
    window->addSubview(stretched);
    auto button = std::make_shared<Button>(Rect(100, 10, 40, 80));
    button->setImage(normal);
    window->addSubview(button);
    loop->drawFrame();
    EXPECT_EQ(rgb(at(10, 50)), 0xFFFFE6u) << "scale-to-fill stretches the ivory";
    EXPECT_EQ(rgb(at(10, 2)), 0u) << "the dark band at the top is stretched too";
    unsigned resting = at(120, 60);
    EXPECT_EQ(rgb(resting), 0xFFFFE6u);

    // Touch ids 1 and 2 start separate touches, each inside the button, whose frame spans 100..140
    // by 10..90.
    backend->touchDown(1, {120, 60});
    loop->drawFrame();
    unsigned held = at(120, 60);
    // A held button with no highlighted image is darkened: red drops by more than 40 from its
    // resting value.
    EXPECT_LT(red(held), red(resting) - 40) << "a held button darkens its image";
    backend->touchUp(1, {120, 60});
    button->setImage(Image::named("ivory_pressed"), controlStateHighlighted);
    backend->touchDown(2, {120, 60});
    loop->drawFrame();
    // The pressed asset is 0.6, 0.6, 0.55, that is about 153 red and 140 blue, with no darkening
    // on top.
    EXPECT_NEAR(red(at(120, 60)), 153, 2) << "its own pressed image, not darkened";
    EXPECT_NEAR(blue(at(120, 60)), 140, 2);
    backend->touchUp(2, {120, 60});
    loop->drawFrame();
    // After the touch ends, the pixel equals the resting one exactly.
    EXPECT_EQ(at(120, 60), resting);
}

TEST_F(RenderTest, AspectModesAndCapInsets) {
    writeAsset(bundle / "Assets", "wide", 40, 20, 0, 0.5, 0);
    auto fit = std::make_shared<ImageView>(Rect(0, 0, 40, 80));
    fit->setImage(Image::named("wide"));
    fit->setContentMode(ContentMode::scaleAspectFit);
    window->addSubview(fit);
    auto right = std::make_shared<ImageView>(Rect(150, 0, 10, 20));
    right->setImage(Image::named("wide"));
    right->setContentMode(ContentMode::right);
    window->addSubview(right);
    loop->drawFrame();
    // A 40x20 image fit into 40x80 keeps scale 1 and is centred, leaving 30-point bands above and
    // below.
    EXPECT_EQ(fit->imageRect(), Rect(0, 30, 40, 20));
    EXPECT_EQ(rgb(at(20, 20)), 0xFFFFFFu) << "fit leaves bands";
    EXPECT_EQ(green(at(20, 45)), 128);
    // Right-aligned, the 40-point image ends at the view's right edge (160) and starts at 120, so
    // at x 135 it is drawn even though the view begins at 150.
    EXPECT_EQ(green(at(135, 15)), 128) << "right-aligned content reaches past the left edge unclipped";

    // A top cap of 2 points keeps the image's 2-row band unstretched at 100 points tall; stretched
    // whole, the band would be 10 points and y = 5 would be black.
    auto capped = Image::named("wide")->resizable({2, 0, 0, 0});
    auto tall = std::make_shared<ImageView>(Rect(60, 0, 40, 100));
    tall->setImage(capped);
    window->addSubview(tall);
    loop->drawFrame();
    EXPECT_EQ(rgb(at(80, 1)), 0u) << "the top cap keeps its 2 points";
    EXPECT_EQ(green(at(80, 5)), 128) << "the middle stretches";
}

TEST_F(RenderTest, LabelsDrawTheirTextWhereTheyAre) {
    auto label = std::make_shared<Label>(Rect(50, 20, 100, 40));
    label->setText("C4");
    label->setFont(Font::systemFont(24, FontWeight::bold));
    label->setTextAlignment(TextAlignment::center);
    window->addSubview(label);
    loop->drawFrame();
    // The ink lies inside the label, around its middle.
    double sumX = 0, sumY = 0;
    int count = 0, outside = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 400; ++x) {
            // Pixels with red above 100 count as background; the rest are the label's ink.
            if (red(loop->canvas().pixel(x, y)) > 100) continue;
            // Canvas pixels are halved to points, the units of the label frame.
            double px = x / 2.0, py = y / 2.0;
            if (!Rect(50, 20, 100, 40).contains({px, py})) ++outside;
            sumX += px;
            sumY += py;
            ++count;
        }
    }
    ASSERT_GT(count, 50);
    EXPECT_EQ(outside, 0);
    EXPECT_NEAR(sumX / count, 100, 6);
    EXPECT_NEAR(sumY / count, 40, 6);

    label->setFrame({0, 0, 40, 20});
    label->setText("A long name of a note");
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    // "A long name of a note" does not fit 40 points, so the bold 24 is shrunk, but by no more
    // than the 0.5 factor: 12.
    EXPECT_DOUBLE_EQ(label->effectiveFontSize(), 12) << "shrinks no further than half";
    label->setText("C");
    // A text that fits needs no shrinking and gets the full 24 back.
    EXPECT_DOUBLE_EQ(label->effectiveFontSize(), 24);

    label->setFont(Font::systemFont(12));
    label->setText("Recording of a long evening at the piano");
    // Measured with the default number of lines, then with 0 lines, which wraps at the 60-point
    // width.
    double oneLine = label->sizeThatFits({60, 1000}).height;
    label->setNumberOfLines(0);
    double wrapped = label->sizeThatFits({60, 1000}).height;
    EXPECT_GT(wrapped, 2.5 * oneLine) << "any number of lines wraps at the width";
    label->setNumberOfLines(2);
    // With two lines allowed, the height is that of two single lines.
    EXPECT_NEAR(label->sizeThatFits({60, 1000}).height, 2 * oneLine, 2) << "two lines, then an ellipsis";
}

TEST_F(RenderTest, FramesShowThePresentationOfAnimations) {
    auto box = std::make_shared<View>(Rect(0, 0, 20, 20));
    box->setBackgroundColor(Color::black());
    window->addSubview(box);
    loop->drawFrame();
    // Linear over 1 second from x 0 to x 100: after 0.5 seconds the box spans 50..70.
    View::animate(1.0, 0, curveLinear, [&] { box->setFrame({100, 0, 20, 20}); });
    clock->advance(0.5);
    loop->drawFrame();
    EXPECT_EQ(rgb(at(60, 10)), 0u) << "halfway";
    EXPECT_EQ(rgb(at(110, 10)), 0xFFFFFFu);
    // The loop asks for frames while an animation runs and stops once the clock passes its end.
    EXPECT_TRUE(loop->wantsFrames());
    clock->advance(0.5);
    loop->drawFrame();
    EXPECT_EQ(rgb(at(110, 10)), 0u);
    EXPECT_FALSE(loop->wantsFrames());
}

TEST_F(RenderTest, UnchangedContentIsNotDrawnAgain) {
    // Paints itself grey and counts how often it is asked to.
    struct Counting : View {
        using View::View;
        int draws = 0;
        bool hasCustomDrawing() const override { return true; }
        void draw(GraphicsContext& context, const Rect&) override {
            ++draws;
            context.setFillColor(Color::gray());
            context.fillRect(bounds());
        }
    };
    auto view = std::make_shared<Counting>(Rect(0, 0, 40, 80));
    window->addSubview(view);
    loop->drawFrame();
    // The first frame draws the view once; every later count is cumulative.
    ASSERT_EQ(view->draws, 1);
    struct Case {
        const char* change;
        std::function<void()> apply;
        int draws;
    } cases[] = {
        {"moved",
         [&] {
             view->setFrame({30, 0, 40, 80});
         },
         1},
        {"faded", [&] { view->setAlpha(0.5); }, 1},
        {"shifted by its transform", [&] { view->setTransform(AffineTransform::translation(3, 0)); }, 1},
        {"redisplay asked for", [&] { view->setNeedsDisplay(); }, 2},
        {"resized",
         [&] {
             view->setBounds({0, 0, 50, 80});
         },
         3},
    };
    // Each change gets two frames, so a redraw in the second frame would also show in the count.
    // Moving, fading and transforming keep the drawn content; setNeedsDisplay and a new bounds
    // size each draw once more.
    for (auto& c : cases) {
        c.apply();
        loop->drawFrame();
        loop->drawFrame();
        EXPECT_EQ(view->draws, c.draws) << c.change;
    }
    // By now the view's alpha is 0.5, so (50, 50) shows its grey half over the white window.
    EXPECT_NEAR(red(at(50, 50)), 191, 2) << "half-transparent grey over white";

    writeAsset(bundle / "Assets", "ivory", 40, 80, 1, 1, 0.9);
    writeAsset(bundle / "Assets", "grey", 40, 80, 0.5, 0.5, 0.5);
    auto key = std::make_shared<ImageView>(Rect(100, 0, 40, 80));
    key->setImage(Image::named("ivory"));
    window->addSubview(key);
    loop->drawFrame();
    // Swapping in another image of the same size must still draw the new pixels.
    key->setImage(Image::named("grey"));
    loop->drawFrame();
    EXPECT_EQ(red(at(120, 50)), 128) << "a new image is drawn";
    // The PNG goes into the per-test folder, which TearDown removes.
    EXPECT_TRUE(loop->canvas().writePng((bundle / "frame.png").string()));
}

TEST_F(RenderTest, ALookThatComesBackIsNotDrawnAgain) {
    // Shows one of two shared looks (as a key shows its normal or pressed image) and counts
    // how often each is drawn.
    struct Look : View {
        using View::View;
        std::shared_ptr<int> normal = std::make_shared<int>(0), pressed = std::make_shared<int>(0);
        bool isPressed = false;
        bool hasCustomDrawing() const override { return true; }
        // The pointer handed out marks which look is drawn, so the renderer can keep the normal
        // and pressed pictures apart; draw counts into the same pointer.
        std::shared_ptr<const void> sharedContent(unsigned&) const override {
            return isPressed ? pressed : normal;
        }
        void draw(GraphicsContext& context, const Rect&) override {
            ++*(isPressed ? pressed : normal);
            context.setFillColor(isPressed ? Color::gray() : Color::white(1));
            context.fillRect(bounds());
        }
        void show(bool down) {
            isPressed = down;
            setNeedsDisplay();
        }
    };
    auto key = std::make_shared<Look>(Rect(0, 0, 40, 80));
    window->addSubview(key);
    loop->drawFrame();
    // Shown pressed for one frame, so the pressed look is drawn once here.
    key->show(true);
    loop->drawFrame();
    key->show(false);
    // Long enough for the renderer to tidy up its rasters a few times.
    for (int frame = 0; frame < 400; ++frame) {
        // Alternating x between 0 and 1 gives 400 frames that each change the picture while the
        // normal look stays the same.
        key->setFrame({double(frame % 2), 0, 40, 80});
        loop->drawFrame();
    }
    key->show(true);
    loop->drawFrame();
    // Each look is drawn once in all: the normal look was not drawn again after show(false), nor
    // was the pressed look after 400 frames away.
    EXPECT_EQ(*key->normal, 1);
    EXPECT_EQ(*key->pressed, 1) << "the pressed look is drawn once";
    EXPECT_EQ(red(at(20, 40)), 128) << "grey";
}

TEST_F(RenderTest, ViewsOfOneImageShareOnlyWhatLooksTheSame) {
    writeAsset(bundle / "Assets", "ivory", 40, 80, 1, 1, 0.9);
    auto ivory = Image::named("ivory");
    auto plain = std::make_shared<ImageView>(Rect(0, 0, 20, 40));
    auto held = std::make_shared<ImageView>(Rect(30, 0, 20, 40));
    auto wide = std::make_shared<ImageView>(Rect(60, 0, 40, 40));
    auto other = std::make_shared<ImageView>(Rect(110, 0, 20, 40));
    for (auto& v : {plain, held, wide, other}) {
        v->setImage(ivory);
        window->addSubview(v);
    }
    held->setDarkened(true);
    loop->drawFrame();
    // A top cap of 20 points over the same pixels: one image drawn another way must not be taken
    // for the plain one.
    other->setImage(ivory->resizable({20, 0, 0, 0})); // the same pixels, drawn otherwise
    loop->drawFrame();
    EXPECT_EQ(rgb(at(10, 30)), 0xFFFFE6u);
    EXPECT_LT(red(at(40, 30)), 200) << "the darkened view is darker";
    EXPECT_EQ(rgb(at(80, 30)), 0xFFFFE6u);
    // The wide view is 40 points tall, half the image's 80 rows, so its band is 4 points and y = 2
    // lies in it.
    EXPECT_EQ(rgb(at(80, 2)), 0u) << "the wide view has the band of its own height";
    // The plain 20x40 view halves the image too, so its band ends at 4 points and y = 6 is ivory.
    EXPECT_EQ(rgb(at(10, 6)), 0xFFFFE6u) << "the band shrinks with the image";
    // Under the 20-point top cap the 8-row band is not shrunk, so y = 6 is still in it.
    EXPECT_EQ(rgb(at(120, 6)), 0u) << "the capped image keeps its band at full height";
    held->setDarkened(false);
    loop->drawFrame();
    // Undarkened, the held view shows exactly what the plain view shows.
    EXPECT_EQ(at(40, 30), at(10, 30));
}

// A label's extent holds every pixel its text inks, however it is aligned, cut short, wrapped or
// scaled: what lies beyond it is taken for what is under the label.
TEST_F(RenderTest, ALabelsExtentHoldsAllItsInk) {
    const struct {
        const char* name;
        Rect frame;
        std::string text;
        Font font;
        TextAlignment alignment;
        int lines;
    } cases[] = {
        {"left", {10, 5, 300, 30}, "Take 0001", Font::systemFont(17), TextAlignment::left, 1},
        {"centred", {10, 5, 300, 30}, "Recordings", Font::systemFont(20), TextAlignment::center, 1},
        {"right, digits",
         {10, 5, 300, 30},
         "1:02:05",
         Font::monospacedDigitSystemFont(17),
         TextAlignment::right,
         1},
        {"cut short",
         {10, 5, 80, 30},
         "A take with a long title that the row shortens",
         Font::systemFont(17),
         TextAlignment::left,
         1},
        {"wrapped",
         {10, 5, 120, 90},
         "Two words and then some more words",
         Font::systemFont(15),
         TextAlignment::center,
         0},
        {"bold italic overhang",
         {10, 5, 60, 30},
         "Wf",
         Font::systemFont(24, FontWeight::black),
         TextAlignment::right,
         1},
    };
    for (double scale : {1.0, 2.0, 3.0}) {
        // Each scale is set on the main screen before the labels are made and measured; the last
        // line puts the fixture's scale back.
        Screen::main().configure({400, 200}, scale);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale) + " pixels per point");
            Label label(c.frame);
            label.setText(c.text);
            label.setFont(c.font);
            label.setTextAlignment(c.alignment);
            label.setNumberOfLines(c.lines);
            // The extent is in the label's bounds coordinates, the same ones each pixel's square
            // is turned into below.
            const Rect extent = label.contentExtent();
            // The text drawn in full, with nothing clipping it, on a surface with room around it.
            const double room = 40;
            // Forty points of room beyond the frame's far edges leave space to catch ink that
            // overhangs it.
            const int w = int((c.frame.maxX() + room) * scale), h = int((c.frame.maxY() + room) * scale);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(surface);
            // Scaling before translating puts the label's origin at its frame's top left, in
            // points, on a surface of pixels.
            cairo_scale(cr, scale, scale);
            cairo_translate(cr, c.frame.minX(), c.frame.minY());
            GraphicsContext context(cr, scale);
            label.draw(context, label.bounds());
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            const auto* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            int inked = 0, outside = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // On little-endian machines, byte 3 of each 4-byte ARGB32 pixel holds alpha;
                    // an untouched pixel has alpha 0.
                    if (data[y * stride + x * 4 + 3] == 0) continue; // alpha
                    ++inked;
                    // The pixel's square, in the label's bounds coordinates.
                    const Rect pixel(x / scale - c.frame.minX(), y / scale - c.frame.minY(), 1 / scale,
                                     1 / scale);
                    // Both corners of the pixel's square must lie in the extent; the far corner is
                    // pulled in by 1e-9 so that a square ending exactly on the extent's edge still
                    // counts as inside.
                    if (!extent.contains({pixel.minX(), pixel.minY()}) ||
                        !extent.contains({pixel.maxX() - 1e-9, pixel.maxY() - 1e-9}))
                        ++outside;
                }
            cairo_surface_destroy(surface);
            EXPECT_GT(inked, 20);
            EXPECT_EQ(outside, 0) << "extent " << extent.minX() << ".." << extent.maxX();
            // Eight points of slack allow overhang such as the black italic "Wf" beyond its
            // 60-point frame.
            EXPECT_LE(extent.width(), c.frame.width() + 8) << "no wider than the text's room";
            if (c.frame.width() >= 300) {
                EXPECT_LT(extent.width(), c.frame.width() / 2) << "a short text leaves the rest of its row";
            }
        }
    }
    Screen::main().configure({200, 100}, 2); // as the fixture's back-end left it
}

TEST_F(RenderTest, LabelsShareOnlyWhatLooksTheSame) {
    auto make = [&](Rect frame, const std::string& text, Color color) {
        auto label = std::make_shared<Label>(frame);
        label->setText(text);
        label->setFont(Font::systemFont(20));
        label->setTextColor(color);
        window->addSubview(label);
        return label;
    };
    auto first = make({0, 0, 40, 30}, "C4", Color::black());
    auto twin = make({50, 0, 40, 30}, "C4", Color::black());
    auto tinted = make({100, 0, 40, 30}, "C4", Color::rgb(1, 0, 0));
    auto other = make({150, 0, 40, 30}, "D4", Color::black());
    unsigned variant = 0;
    // The same text, font and colour give one shared content; another colour or text gives
    // another.
    EXPECT_EQ(first->sharedContent(variant), twin->sharedContent(variant));
    EXPECT_NE(first->sharedContent(variant), tinted->sharedContent(variant));
    EXPECT_NE(first->sharedContent(variant), other->sharedContent(variant));
    // The ink of a label, by the pixels of its 40 x 30 point patch (2 pixels per point).
    auto patch = [&](double left) {
        std::vector<unsigned> pixels;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                pixels.push_back(at((left * 2 + x) / 2, y / 2.0));
        return pixels;
    };
    loop->drawFrame();
    EXPECT_EQ(patch(0), patch(50));
    EXPECT_NE(patch(0), patch(100));
    EXPECT_NE(patch(0), patch(150));
    // After twin changes to "D4", its patch must equal other's and no longer first's.
    twin->setText("D4");
    loop->drawFrame();
    EXPECT_EQ(patch(50), patch(150)) << "a label changed shows its new text";
    EXPECT_NE(patch(0), patch(50)) << "and its former twin keeps the old one";
}

TEST_F(RenderTest, BackgroundsShowWhereOpaqueChildrenNoLongerCover) {
    writeAsset(bundle / "Assets", "ivory", 40, 80, 1, 1, 0.9);
    unsigned clearPixel = 0;
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 80));
    parent->setBackgroundColor(Color::rgb(1, 0, 0));
    window->addSubview(parent);
    auto child = std::make_shared<ImageView>(Rect(0, 0, 40, 80));
    child->setImage(Image::named("ivory"));
    parent->addSubview(child);
    loop->drawFrame();
    loop->drawFrame(); // the second frame knows the child's raster is opaque
    EXPECT_EQ(rgb(at(20, 50)), 0xFFFFE6u);
    EXPECT_EQ(rgb(at(60, 50)), 0xFF0000u);
    // Moved to x 50.5, off whole pixels, the child uncovers the parent's red where it stood.
    child->setFrame({50.5, 0, 40, 80});
    loop->drawFrame();
    EXPECT_EQ(rgb(at(20, 50)), 0xFF0000u);
    EXPECT_EQ(rgb(at(70, 50)), 0xFFFFE6u);
    // A single pixel with value 0 makes a see-through image, so the parent's red shows through
    // where the child now stands.
    child->setImage(Image::fromPixels(1, 1, &clearPixel));
    loop->drawFrame();
    EXPECT_EQ(rgb(at(70, 50)), 0xFF0000u) << "a see-through image shows the background again";

    // An image view's own background shows only where its opaque image leaves room.
    writeAsset(bundle / "Assets", "wide", 40, 20, 0, 0.5, 0);
    auto framed = std::make_shared<ImageView>(Rect(110, 0, 40, 80));
    framed->setBackgroundColor(Color::rgb(0, 0, 1));
    framed->setImage(Image::named("wide"));
    framed->setContentMode(ContentMode::scaleAspectFit);
    window->addSubview(framed);
    // The aspect-fit image spans y 30..50 of the view; each frame is drawn twice, so the second
    // frame runs with what the first one kept. x = 150.25 is off whole pixels.
    for (double x : {110.0, 150.25}) {
        framed->setFrame({x, 0, 40, 80});
        loop->drawFrame();
        loop->drawFrame();
        EXPECT_EQ(rgb(at(x + 20, 10)), 0x0000FFu) << "band above at " << x;
        EXPECT_EQ(green(at(x + 20, 45)), 128) << "image at " << x;
        EXPECT_EQ(rgb(at(x + 20, 70)), 0x0000FFu) << "band below at " << x;
    }
    // Scale-to-fill covers the whole view, so its blue background no longer shows at y 70.
    framed->setContentMode(ContentMode::scaleToFill);
    loop->drawFrame();
    loop->drawFrame();
    EXPECT_EQ(green(at(170, 70)), 128) << "filled by the image";
}

TEST_F(RenderTest, OpaqueBackgroundsShowThroughSeeThroughEdgesOfTheirImage) {
    auto key = std::make_shared<ImageView>(Rect(10, 10, 20, 40));
    key->setBackgroundColor(Color::rgb(0, 0, 1));
    key->setImage(edgedImage(40, 80));
    window->addSubview(key);
    loop->drawFrame();
    EXPECT_EQ(rgb(at(20, 30)), 0xFFFFE6u) << "the opaque inside";
    // at(20, 49.8) reads pixel row 99, the view's last, which is the image's clear bottom row, so
    // the blue background shows.
    EXPECT_EQ(rgb(at(20, 49.8)), 0x0000FFu) << "the clear row shows the background";
    // at(10.2, 30) reads pixel column 20, the view's first, where the image's half-transparent
    // edge column lies over blue.
    unsigned edge = at(10.2, 30);
    EXPECT_NEAR(red(edge), 128, 2) << "half the image's edge over blue";
    EXPECT_NEAR(blue(edge), 242, 2);
    key->setAlpha(0.5);
    loop->drawFrame();
    // At alpha 0.5 the view's blue shows half over white: blue stays 255 and red falls to about
    // 128.
    EXPECT_NEAR(blue(at(20, 49.8)), 255, 1);
    EXPECT_NEAR(red(at(20, 49.8)), 128, 2) << "half blue over white";
    key->setBackgroundColor(Color::rgb(0, 1, 0));
    key->setAlpha(1);
    loop->drawFrame();
    EXPECT_EQ(rgb(at(20, 49.8)), 0x00FF00u) << "a new background colour";
}

TEST_F(RenderTest, ARoundedClipSoftensItsEdgeOnceForAllItPaints) {
    // A light grey view fills a black rounded clipping view on white: along the rounded edge
    // only grey and white may mix, the black beneath the grey never shows.
    const int grey = 204;
    auto rounded = std::make_shared<View>(Rect(10, 10, 60, 40));
    rounded->setCornerRadius(12);
    rounded->setClipsToBounds(true);
    rounded->setBackgroundColor(Color::black());
    auto inside = std::make_shared<View>(rounded->bounds());
    inside->setBackgroundColor(Color::rgb(grey / 255.0, grey / 255.0, grey / 255.0));
    rounded->addSubview(inside);
    window->addSubview(rounded);
    loop->drawFrame();
    const Canvas& canvas = loop->canvas();
    int darkest = 255;
    for (int y = 0; y < canvas.pixelHeight(); ++y)
        for (int x = 0; x < canvas.pixelWidth(); ++x)
            darkest = std::min(darkest, red(canvas.pixel(x, y)));
    // No pixel may be darker than the grey, less one for rounding: the black background under the
    // grey never shows along the rounded edge.
    EXPECT_GE(darkest, grey - 1);
    EXPECT_GT(red(at(10.3, 10.3)), grey + 20) << "the corner shows the window";

    rounded->setAlpha(0.5);
    loop->drawFrame();
    // At alpha 0.5 the grey mixes half with white, (204 + 255) / 2 = 229.
    EXPECT_NEAR(red(at(40, 30)), (grey + 255) / 2, 2) << "still half see-through";
}

// A list that fills a rounded popup and clips too, the popup scaled and fading as it springs in: its clip,
// off whole pixels, softens no edge of its own (the picture is the one without it), and what it
// holds beyond the popup stays clipped away.
TEST_F(RenderTest, AClipFillingARoundedClipAddsNoEdgeOfItsOwn) {
    auto rounded = std::make_shared<View>(Rect(10, 10, 60, 40));
    rounded->setCornerRadius(12);
    rounded->setClipsToBounds(true);
    rounded->setBackgroundColor(Color::black());
    rounded->setTransform(AffineTransform::scale(0.93, 0.93));
    rounded->setAlpha(0.9);
    auto list = std::make_shared<View>(rounded->bounds());
    list->setClipsToBounds(true);
    list->setBackgroundColor(Color::rgb(0.8, 0.8, 0.8));
    // The row spans x -30..90 in the list, reaching past both of the popup's sides.
    auto row = std::make_shared<View>(Rect(-30, 15, 120, 10));
    row->setBackgroundColor(Color::rgb(1, 0.8, 0.8));
    list->addSubview(row);
    rounded->addSubview(list);
    window->addSubview(rounded);
    loop->drawFrame();
    auto clipped = pixelsOf(loop->canvas());
    // The points (9, 20) and (71, 20) lie outside the scaled popup, so they must show the white
    // window untouched by the row.
    EXPECT_EQ(at(9, 20), 0xffffffffu) << "the row beyond the popup";
    EXPECT_EQ(at(71, 20), 0xffffffffu) << "the row beyond the popup";
    // Composed whole by a new renderer: a second frame would draw the scaled row from a layer.
    list->setClipsToBounds(false);
    // A new MainLoop starts with nothing kept from the first, so with the inner clip turned off it
    // draws the scaled popup whole; the pictures must match to the bit.
    loop = std::make_unique<MainLoop>(*backend, window);
    loop->drawFrame();
    EXPECT_EQ(largestDifference(clipped, pixelsOf(loop->canvas())), 0);
}

TEST_F(RenderTest, ImagesSharingAnEdgeMeetWithoutOverlapping) {
    // Two half-transparent images split a view at 0.57 of its size, off whole pixels: every
    // row (or column) across the split shows them blended once.
    std::vector<unsigned> halfBlack(16, 0x80000000u);
    // Sixteen half-black pixels at 2 pixels per point make a 2x2-point image that each view
    // stretches.
    auto image = Image::fromPixels(4, 4, halfBlack.data(), 2);
    for (bool stacked : {true, false}) {
        Rect whole(10, 10, stacked ? 30 : 45, stacked ? 45 : 30);
        // 0.57 of 45 points is 25.65 points, that is 51.3 pixels, so the seam falls inside a
        // pixel.
        double split = 0.57 * (stacked ? whole.height() : whole.width());
        auto first = std::make_shared<ImageView>(image);
        auto second = std::make_shared<ImageView>(image);
        for (auto& view : {first, second})
            view->setContentMode(ContentMode::scaleToFill);
        if (stacked) {
            first->setFrame({whole.minX(), whole.minY(), whole.width(), split});
            second->setFrame({whole.minX(), whole.minY() + split, whole.width(), whole.height() - split});
        } else {
            first->setFrame({whole.minX(), whole.minY(), split, whole.height()});
            second->setFrame({whole.minX() + split, whole.minY(), whole.width() - split, whole.height()});
        }
        window->addSubview(first);
        window->addSubview(second);
        loop->drawFrame();
        // The blend is read near the corner, well away from the seam, as the value every pixel
        // across the view should match.
        const int blended = red(at(whole.minX() + 2, whole.minY() + 2));
        EXPECT_NEAR(blended, 128, 2) << "half black over white";
        const int begin = int(2 * (stacked ? whole.minY() : whole.minX()));
        const int end = int(2 * (stacked ? whole.maxY() : whole.maxX()));
        // Every pixel along the middle line, across the seam, must be within 1 of that value: a
        // double blend there would be darker, a gap lighter.
        for (int i = begin; i < end; ++i) {
            unsigned pixel = stacked ? loop->canvas().pixel(2 * int(whole.midX()), i)
                                     : loop->canvas().pixel(i, 2 * int(whole.midY()));
            EXPECT_NEAR(red(pixel), blended, 1) << (stacked ? "row " : "column ") << i;
        }
        // Both views are removed before the other orientation is drawn on the same window.
        first->removeFromSuperview();
        second->removeFromSuperview();
    }
}

TEST_F(RenderTest, TurnedViewsLookTheSameKeptAsLayers) {
    // A key: black, with an image over its top and a counting view over its bottom part.
    auto key = std::make_shared<View>(Rect(60, 10, 30, 70));
    key->setBackgroundColor(Color::black());
    auto top = std::make_shared<ImageView>(Rect(0, 0, 30, 40));
    top->setBackgroundColor(Color::systemGray());
    top->setImage(edgedImage(60, 80));
    key->addSubview(top);
    auto bottom = std::make_shared<CountingView>(Rect(0, 40, 30, 30));
    key->addSubview(bottom);
    window->addSubview(key);
    // Turned about its top left corner, which stays on a whole pixel.
    AffineTransform aboutCorner = AffineTransform::translation(15, 35)
                                      .concatenating(AffineTransform::rotation(0.05))
                                      .concatenating(AffineTransform::scale(0.97, 0.97))
                                      .concatenating(AffineTransform::translation(-15, -35));
    key->setTransform(aboutCorner);

    // The first frame with the turn draws it directly; by the third frame the turn has held and a
    // layer is used, which must differ by at most 3 in any channel.
    loop->drawFrame(); // drawn directly
    auto direct = pixelsOf(loop->canvas());
    loop->drawFrame(); // the turn held: it gets its layer
    loop->drawFrame();
    EXPECT_LE(largestDifference(pixelsOf(loop->canvas()), direct), 3);

    // Moved by whole points, it is the same picture further on, and nothing is drawn again.
    key->setCenter({key->center().x + 20, key->center().y});
    loop->drawFrame();
    auto moved = pixelsOf(loop->canvas());
    int w = loop->canvas().pixelWidth(), most = 0;
    for (int y = 0; y < loop->canvas().pixelHeight(); ++y)
        for (int x = 100; x < 260; ++x)
            for (int shift : {0, 8, 16})
                most = std::max(most, std::abs(int((moved[size_t(y * w + x + 40)] >> shift) & 0xFF) -
                                               int((direct[size_t(y * w + x)] >> shift) & 0xFF)));
    EXPECT_LE(most, 3);
    // Turning and moving did not ask the counting view to draw again.
    EXPECT_EQ(bottom->draws, 1);

    // A change inside the turned view shows at once.
    bottom->color = Color::rgb(1, 0, 0);
    bottom->setNeedsDisplay();
    // The point (15, 55) in the key lies in its bottom view; converting it through the key's
    // transform finds where it shows on the window.
    Point inside = key->convertPoint({15, 55}, window.get());
    loop->drawFrame();
    EXPECT_EQ(rgb(at(inside.x, inside.y)), 0xFF0000u);
    loop->drawFrame();
    // The second frame reads the same point again after the key's layer has been made from the
    // changed view.
    EXPECT_EQ(rgb(at(inside.x, inside.y)), 0xFF0000u) << "and in the layer made of it";
    key->setTransform(AffineTransform::identity());
    loop->drawFrame();
    EXPECT_EQ(rgb(at(key->frame().minX() + 15, 65)), 0xFF0000u) << "standing straight again";
    // Only setNeedsDisplay drew the counting view again; standing straight did not.
    EXPECT_EQ(bottom->draws, 2);
}

TEST_F(RenderTest, MovingRowsLookTheSameKeptAsLayers) {
    // A row of keys that slides under the window, as a dragged keyboard row does.
    auto row = std::make_shared<View>(Rect(0, 10, 400, 80));
    row->setBackgroundColor(Color::black());
    std::vector<std::shared_ptr<ImageView>> keys;
    for (int i = 0; i < 20; ++i) {
        auto key = std::make_shared<ImageView>(Rect(i * 20, 0, 19.5, 80));
        key->setBackgroundColor(Color::systemGray());
        key->setImage(edgedImage(38, 160));
        row->addSubview(key);
        keys.push_back(key);
    }
    auto counting = std::make_shared<CountingView>(Rect(101.5, 0, 12, 45));
    row->addSubview(counting);
    window->addSubview(row);

    // Each frame as a renderer that has never seen the row draws it.
    int referenceDraws = 0;
    // Each call builds a fresh backend and loop over the same window, drawing it without anything
    // kept from earlier frames. Its draws of the counting view are summed so the final check
    // counts only the main loop's own.
    auto direct = [&] {
        HeadlessBackend fresh({200, 100}, 2);
        MainLoop once(fresh, window);
        int before = counting->draws;
        once.drawFrame();
        referenceDraws += counting->draws - before;
        return pixelsOf(once.canvas());
    };
    struct Step {
        const char* change;
        std::function<void()> apply;
    } steps[] = {
        {"moved", [] {}},
        {"moved again", [] {}},
        {"a key pressed", [&] { keys[6]->setImage(edgedImage(38, 140)); }},
        // About its top left corner, which stays on a whole pixel: a turned view's layer is copied
        // to whole pixels.
        {"a key turned",
         [&] {
             // Minus half the key's 19.5x80 size is the key's top left corner, the point the turn
             // is about.
             keys[7]->setTransform(AffineTransform::rotation(0.02, {-9.75, -40}));
         }},
        {"a key hidden", [&] { keys[8]->setHidden(true); }},
        {"the counting view moved inside",
         [&] {
             counting->setCenter({counting->center().x + 30, 30});
         }},
        {"a key made anew",
         [&] {
             // A new view in the old one's place: the layer must not take it for the old one.
             Rect frame = keys[9]->frame();
             keys[9]->removeFromSuperview();
             keys[9].reset();
             keys[9] = std::make_shared<ImageView>(frame);
             keys[9]->setBackgroundColor(Color::systemGray());
             keys[9]->setImage(edgedImage(38, 120));
             row->insertSubview(keys[9], 9);
         }},
        {"the row turned darker", [&] { row->setBackgroundColor(Color::rgb(0.2, 0, 0)); }},
        {"the row's corners rounded",
         [&] {
             row->setCornerRadius(8);
             row->setClipsToBounds(true);
             // A centre of half the width plus 13 puts the row's left end at x 13, where its
             // rounded corners show.
             row->setCenter({row->bounds().width() / 2 + 13, row->center().y}); // its left end in sight
         }},
        {"all as before",
         [&] {
             // Undoes the pressed image, the turn and the hiding, while the row keeps moving.
             keys[6]->setImage(edgedImage(38, 160));
             keys[7]->setTransform(AffineTransform::identity());
             keys[8]->setHidden(false);
         }},
    };
    loop->drawFrame();
    for (auto& step : steps) {
        // Every step first moves the row 3 points left, so each frame also tests a moved row.
        row->setCenter({row->center().x - 3, row->center().y});
        step.apply();
        loop->drawFrame();
        EXPECT_LE(largestDifference(pixelsOf(loop->canvas()), direct()), 3) << step.change;
    }
    // Of all its draws, the main loop drew the counting view only once, in the first frame; the
    // fresh renderers' draws are taken off.
    EXPECT_EQ(counting->draws - referenceDraws, 1) << "moving is no reason to draw again";
}

TEST_F(RenderTest, PanelsSlidingInLookTheSameKeptAsLayers) {
    // A side panel: an opaque background over much of the window, a few views on it, and one left
    // of it that shows only when the panel is pulled beyond its place.
    auto panel = std::make_shared<View>(Rect(-80, 0, 80, 100));
    panel->setBackgroundColor(Color::rgb(0.95, 0.95, 0.92));
    auto label = std::make_shared<Label>(Rect(10, 20, 50, 10));
    label->setText("Settings");
    panel->addSubview(label);
    auto key = std::make_shared<ImageView>(Rect(10, 40, 19.5, 40));
    key->setImage(edgedImage(39, 80));
    panel->addSubview(key);
    auto beyond = std::make_shared<View>(Rect(-30, 60, 30, 40));
    beyond->setBackgroundColor(Color::rgb(0.2, 0.5, 0.2));
    panel->addSubview(beyond);
    window->addSubview(panel);

    // A fresh backend and loop, drawn once, is the reference for each position.
    auto direct = [&] {
        HeadlessBackend fresh({200, 100}, 2);
        MainLoop once(fresh, window);
        once.drawFrame();
        return pixelsOf(once.canvas());
    };
    loop->drawFrame();
    // Whole points at scale 2: a layer copied to whole pixels shows what direct drawing shows.
    for (double x : {-60.0, -40.0, -20.0, 0.0, 20.0, 25.0, 0.0}) {
        // Its centre at x + 40 puts the 80-point panel's left edge at x; at 20 and 25 it is pulled
        // past 0, and the view beyond its left edge shows.
        panel->setCenter({x + 40, 50});
        loop->drawFrame();
        EXPECT_LE(largestDifference(pixelsOf(loop->canvas()), direct()), 3) << "at " << x;
    }
}
