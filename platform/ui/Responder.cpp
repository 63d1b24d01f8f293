/*
 * Gives each responder's event methods a default that hands the same touches, presses or scroll to
 * nextResponder, so an event climbs the chain until an override stops it, and is dropped where no
 * next responder exists. First-responder state lives in the shared Application, not in the
 * responder.
 */
#include "ui/Responder.h"

#include "ui/Application.h"

namespace ui {

void Responder::touchesBegan(const TouchSet& touches, Event* event) {
    if (auto* next = nextResponder()) next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchSet& touches, Event* event) {
    if (auto* next = nextResponder()) next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchSet& touches, Event* event) {
    if (auto* next = nextResponder()) next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchSet& touches, Event* event) {
    if (auto* next = nextResponder()) next->touchesCancelled(touches, event);
}

void Responder::scrollWheel(const ScrollWheel& wheel) {
    if (auto* next = nextResponder()) next->scrollWheel(wheel);
}

void Responder::pressesBegan(const PressSet& presses, Event* event) {
    if (auto* next = nextResponder()) next->pressesBegan(presses, event);
}

void Responder::pressesEnded(const PressSet& presses, Event* event) {
    if (auto* next = nextResponder()) next->pressesEnded(presses, event);
}

bool Responder::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    // weak_from_this is empty while no shared_ptr owns this responder; true is returned either
    // way.
    Application::shared().setFirstResponder(weak_from_this());
    return true;
}

bool Responder::isFirstResponder() const {
    return Application::shared().firstResponder() == this;
}

} // namespace ui
