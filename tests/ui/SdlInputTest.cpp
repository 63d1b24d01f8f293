// What the SDL window hands the application besides touches: key presses without their
// repeats, typed text for the text field that has the keys, and files dropped as paths or as
// file URIs.
#include "UiTestSupport.h"

#include "ui/Press.h"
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

} // namespace
