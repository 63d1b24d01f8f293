// What the SDL window hands the application besides touches: key presses without their
// repeats, typed text for the text field that has the keys, files dropped as paths or as
// file URIs, and wheel turns for the scroll view under the pointer.
#include "UiTestSupport.h"

#include "ui/Press.h"
#include "ui/ScrollView.h"
#include "ui/SdlBackend.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class RecordingDelegate : public ui::ApplicationDelegate {
public:
    bool openFile(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    std::vector<std::string> opened;
};

class KeyController : public ui::ViewController {
public:
    bool canBecomeFirstResponder() const override { return true; }
    void pressesBegan(const ui::PressSet& presses, ui::Event*) override {
        for (auto& p : presses)
            began.push_back(p.keyCode);
    }
    std::vector<int> began;
};

class SdlInputTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        backend = ui::SdlBackend::open("Tessaly input", {320, 200});
        ASSERT_TRUE(backend);
        backend->attach(window);
        delegate = std::make_shared<RecordingDelegate>();
        ui::Application::shared().setDelegate(delegate);
        controller = std::make_shared<KeyController>();
        window->setRootViewController(controller);
    }
    void TearDown() override {
        backend.reset();
        UiTest::TearDown();
    }
    void key(SDL_Scancode code, Uint8 repeat) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    }
    void drop(Uint32 type, const std::string& text) {
        SDL_Event e{};
        e.type = type;
        e.drop.file = static_cast<char*>(SDL_malloc(text.size() + 1));
        std::memcpy(e.drop.file, text.c_str(), text.size() + 1);
        SDL_PushEvent(&e);
    }

    std::unique_ptr<ui::SdlBackend> backend;
    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<KeyController> controller;
};

TEST_F(SdlInputTest, KeyRepeatsPlayNothingMore) {
    key(SDL_SCANCODE_K, 0);
    key(SDL_SCANCODE_K, 1);
    key(SDL_SCANCODE_K, 1);
    backend->pumpInput(0);
    EXPECT_EQ(controller->began, std::vector<int>{SDL_SCANCODE_K});
}

TEST_F(SdlInputTest, TypedTextGoesToTheFieldThatHasTheKeys) {
    auto field = std::make_shared<ui::TextField>(ui::Rect(0, 0, 200, 30));
    controller->view()->addSubview(field);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "\xC3\xA9t\xC3\xA9");
    SDL_PushEvent(&e);
    backend->pumpInput(0);
    EXPECT_EQ(field->text(), "") << "no field has the keys yet";
    ASSERT_TRUE(field->becomeFirstResponder());
    SDL_PushEvent(&e);
    backend->pumpInput(0);
    EXPECT_EQ(field->text(), "\xC3\xA9t\xC3\xA9");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "\xC3\xA9t");
}

TEST_F(SdlInputTest, DroppedPathsAndFileURIsAreOpened) {
    drop(SDL_DROPFILE, "/home/me/Bank.sf2");
    drop(SDL_DROPFILE, "file:///home/me/My%20Song.mid");
    drop(SDL_DROPFILE, "https://example.com/x.sf2");
    drop(SDL_DROPTEXT, "file:///a/One.dls\r\nfile:///a/Two%21.mid\r\nplain text");
    backend->pumpInput(0);
    EXPECT_EQ(delegate->opened, (std::vector<std::string>{"/home/me/Bank.sf2", "/home/me/My Song.mid",
                                                          "/a/One.dls", "/a/Two!.mid"}));
}

TEST_F(SdlInputTest, WheelTurnsScrollTheViewUnderThePointer) {
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 160, 200));
    scroll->setContentSize({160, 1000});
    controller->view()->addSubview(scroll);
    auto wheel = [](float x, float y, Sint32 mouseX) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.x = Sint32(x);
        e.wheel.y = Sint32(y);
        e.wheel.preciseX = x;
        e.wheel.preciseY = y;
        e.wheel.mouseX = mouseX;
        e.wheel.mouseY = 100;
        SDL_PushEvent(&e);
    };
    // A notch towards the user shows what lies below; a touchpad's fine steps move in proportion.
    wheel(0, -1, 50);
    backend->pumpInput(0);
    EXPECT_EQ(scroll->contentOffset().y, 40);
    wheel(0, 0.25f, 50);
    backend->pumpInput(0);
    EXPECT_EQ(scroll->contentOffset().y, 30);
    // Beside the scroll view, nothing moves.
    wheel(0, -1, 250);
    backend->pumpInput(0);
    EXPECT_EQ(scroll->contentOffset().y, 30);
}

} // namespace
