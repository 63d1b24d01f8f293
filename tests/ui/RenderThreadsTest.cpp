#include "UiTestSupport.h"

#include "ui/HeadlessBackend.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/MainLoop.h"
#include "ui/WorkerThreads.h"

#include <atomic>
#include <vector>

using namespace ui;

namespace {

// A picture with a gradient, so that scaling it shows any difference in how it was painted.
std::shared_ptr<Image> picture(int w, int h, unsigned tint) {
    std::vector<unsigned> argb(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            argb[size_t(y) * size_t(w) + size_t(x)] =
                0xFF000000u | (unsigned(x * 255 / w) << 16) | (unsigned(y * 255 / h) << 8) | tint;
    return Image::fromPixels(w, h, argb.data(), 2);
}

class RenderThreadsTest : public UiTest {
protected:
    // A key: a view with an upper and a lower picture, as the keyboard builds them.
    std::shared_ptr<View> key(double x) {
        auto view = std::make_shared<View>(Rect(x, 0, 40, 100));
        view->setBackgroundColor(Color::black());
        auto top = std::make_shared<ImageView>(Rect(0, 0, 40, 60));
        auto bottom = std::make_shared<ImageView>(Rect(0, 60, 40, 40));
        top->setBackgroundColor(Color::gray());
        top->setImage(upper);
        bottom->setImage(lower);
        view->addSubview(top);
        view->addSubview(bottom);
        return view;
    }
    std::shared_ptr<Image> upper = picture(300, 451, 0x40), lower = picture(300, 287, 0x90);
};

} // namespace

TEST(WorkerThreadsTest, RunsEveryJobOnce) {
    std::vector<std::atomic<int>> runs(1000);
    for (int batch = 0; batch < 20; ++batch)
        WorkerThreads::shared().run(runs.size(), [&](size_t i) { ++runs[i]; });
    for (auto& r : runs)
        EXPECT_EQ(r.load(), 20);
}

// Pictures first seen together are painted side by side; they look as when painted one by one.
TEST_F(RenderThreadsTest, PicturesPaintedTogetherLookAsPaintedAlone) {
    HeadlessBackend together(Size{200, 100}, 2), alone(Size{200, 100}, 2);
    auto first = std::make_shared<Window>(Rect(0, 0, 200, 100));
    auto second = std::make_shared<Window>(Rect(0, 0, 200, 100));
    MainLoop both(together, first), oneByOne(alone, second);
    first->addSubview(key(10));
    first->addSubview(key(80));
    both.drawFrame();

    auto k1 = key(10), k2 = key(80);
    second->addSubview(k1);
    auto lowerView = k1->subviews()[1];
    lowerView->removeFromSuperview();
    oneByOne.drawFrame(); // the upper picture alone
    k1->addSubview(lowerView);
    oneByOne.drawFrame(); // then the lower
    second->addSubview(k2);
    oneByOne.drawFrame();

    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            differing += both.canvas().pixel(x, y) != oneByOne.canvas().pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_NE(both.canvas().pixel(40, 20), both.canvas().pixel(40, 160)) << "two different pictures";
}
