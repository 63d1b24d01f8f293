/*
 * Slides a full-screen page in from the left over a dimming overlay, with a header that holds a
 * back button, a title and a hairline. The flow is show, which makes the page with the host's
 * bounds, then present, which adds it, then setUp, which wires the button and the swipe weakly,
 * then slideIn. The page leaves through hide, which slides it left and removes it when the
 * animation completes. didBackGesture moves the page with the swipe and, on release, picks hide or
 * slideIn from the page's position and the fling's velocity.
 */
#include "Screens/MenuScreenView.h"

#include "Screens/BackGestureRecognizer.h"
#include "Screens/DarknessView.h"
#include "Screens/MenuButton.h"
#include "Screens/SeparatorView.h"
#include "Sound/Settings.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace tessaly {

namespace {

const std::string backImageName = "BackButton";
constexpr double backButtonWidth = 100;
constexpr double backImageInset = 9;
constexpr double backTitleInset = 15;
constexpr double titleFontSize = 18;
constexpr double backTitleFontSize = 17;

// Allowing interaction and starting from the current state lets a swipe or a tap take over a page
// that is still sliding.
const ui::AnimationOptions slideOptions = ui::allowUserInteraction | ui::beginFromCurrentState;

double notch() {
    return MenuButton::notchInset();
}

// The header's back button: the chevron at the left inset, the title after it.
class HeaderBackButton : public ui::Button {
public:
    using ui::Button::Button;
    void layoutSubviews() override {
        ui::Button::layoutSubviews();
        ui::Rect b = bounds();
        ui::Size image = imageView()->image() ? imageView()->image()->size() : ui::Size{};
        // The chevron is centred vertically, 9 past the notch room, and the title starts 15 past
        // the notch plus the image width, which leaves a 6-point gap. With a notch of 44 and a
        // 13-wide image, the chevron sits at x 53 and the title at 72.
        double imageX = notch() + backImageInset;
        imageView()->setFrame({imageX, (b.height() - image.height) / 2, image.width, image.height});
        double titleX = image.width + notch() + backTitleInset;
        titleLabel()->setFrame({titleX, 0, std::max(0.0, b.width() - titleX), b.height()});
    }
};

} // namespace

MenuScreenView::MenuScreenView(ui::Rect frame, std::string title)
    : ui::View(frame), title_(std::move(title)) {
    setBackgroundColor(ui::Color::systemBackground());
    double top = Settings::topInset(), header = Settings::headerHeight(), width = frame.width();
    backButton_ =
        std::make_shared<HeaderBackButton>(ui::Rect(0, top, notch() + backButtonWidth, header - top));
    backButton_->setAutoresizingMask(ui::flexibleRightMargin | ui::flexibleBottomMargin);
    backButton_->setTitle(backTitle);
    backButton_->setTitleColor(ui::Color::systemPink());
    // The highlighted state uses the same pink at alpha 0.3.
    backButton_->setTitleColor(ui::Color::systemPink().withAlpha(0.3), ui::controlStateHighlighted);
    backButton_->titleLabel()->setFont(ui::Font::systemFont(backTitleFontSize));
    backButton_->titleLabel()->setTextAlignment(ui::TextAlignment::left);
    backButton_->setImage(ui::Image::named(backImageName));
    addSubview(backButton_);

    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(0, top, width, header - top));
    titleLabel_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleBottomMargin);
    titleLabel_->setTextAlignment(ui::TextAlignment::center);
    titleLabel_->setFont(ui::Font::systemFont(titleFontSize, ui::FontWeight::medium));
    titleLabel_->setText(title_);
    // The title label spans the full width and sits above the back button, so it must pass touches
    // through or it would block taps on the button.
    titleLabel_->setUserInteractionEnabled(false);
    addSubview(titleLabel_);

    double hairline = SeparatorView::hairlineWidth();
    hairline_ = std::make_shared<SeparatorView>(ui::Rect(0, header - hairline, width, hairline));
    hairline_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleTopMargin);
    addSubview(hairline_);

    // The page starts one full width off to the left, and slideIn brings it to 0.
    setX(-width);
}

std::shared_ptr<ui::View> MenuScreenView::hostView() {
    auto* controller = currentViewController();
    return controller ? controller->view() : nullptr;
}

void MenuScreenView::present(ui::View& host) {
    setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    // The page must be in the host before setUp and slideIn, because slideIn does nothing without
    // a superview.
    host.addSubview(sharedView());
    setUp();
    slideIn();
}

void MenuScreenView::setUp() {
    // The button and the recognizer are owned by the page, so their callbacks capture it weakly to
    // avoid keeping it alive.
    std::weak_ptr<MenuScreenView> weak = sharedAs<MenuScreenView>();
    backButton_->addAction(
        [weak](ui::Control&, ui::Event*) {
            if (auto page = weak.lock()) page->hide();
        },
        ui::touchUpInside);
    backGesture_ =
        std::make_shared<BackGestureRecognizer>(sharedAs<MenuScreenView>(), [weak](ui::GestureRecognizer& g) {
            if (auto page = weak.lock()) page->didBackGesture(static_cast<BackGestureRecognizer&>(g));
        });
    addGestureRecognizer(backGesture_);
}

void MenuScreenView::setX(double x) {
    ui::Rect f = frame();
    setFrame({x, f.origin.y, f.width(), f.height()});
}

void MenuScreenView::slideIn() {
    auto* holder = superview();
    if (!holder) return;
    // An overlay already in the holder, such as one left by another page, is reused. Otherwise a
    // new one is made transparent beneath the page and then animated to full.
    auto overlay = darknessView(*holder);
    if (!overlay) {
        overlay = makeDarknessView(*holder);
        overlay->setAlpha(0);
        holder->insertSubviewBelow(overlay, this);
    }
    ui::View::animateSpring(slideDuration, 0, 1, slideInVelocity, slideOptions, [&] {
        setX(0);
        overlay->setAlpha(1);
    });
}

void MenuScreenView::hide() {
    auto* holder = superview();
    if (!holder) return;
    // The overlay fades out and is removed whatever the page does next.
    fadeOutDarknessView(darknessView(*holder), OverlayRemoval::always);
    std::weak_ptr<ui::View> weak = sharedView();
    ui::View::animateSpring(
        slideDuration, 0, 1, 0, slideOptions, [&] { setX(-bounds().width()); },
        [weak](bool) {
            if (auto page = weak.lock()) page->removeFromSuperview();
        });
}

void MenuScreenView::didBackGesture(BackGestureRecognizer& recognizer) {
    using State = ui::GestureRecognizer::State;
    double x = frame().origin.x;
    switch (recognizer.state()) {
    case State::changed:
        // Each change moves the page by the negative of the recognizer's step, so the page follows
        // the drag step by step.
        setX(x - recognizer.deltaFromPreviousPoint.x);
        break;
    case State::ended:
    case State::cancelled:
    case State::failed: {
        double v = recognizer.velocity(nullptr).x;
        bool fromRight = recognizer.isDraggingFromRightEdge;
        // With a width of 375 the page hides once its x is below -112.5, or on a release faster
        // than 350 in x: positive when the drag did not start from the right edge, negative when
        // it did. Any other release slides the page back in.
        if (x < hideShare * bounds().width() || (v > backFlingVelocity && !fromRight) ||
            (v < -backFlingVelocity && fromRight))
            hide();
        else
            slideIn();
        break;
    }
    default:
        break;
    }
}

} // namespace tessaly
