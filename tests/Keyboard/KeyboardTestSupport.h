#pragma once

#include "Keyboard/PianoApplication.h"
#include "tests/ui/UiTestSupport.h"

#include <memory>

namespace tessaly {

// The toolkit's clean start on a manual clock, with the keyboard's application object in charge of
// the 800 × 600 key window.
class KeyboardTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::Application::setShared(std::make_shared<PianoApplication>());
        window->makeKeyAndVisible();
    }
};

} // namespace tessaly
