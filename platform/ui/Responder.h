#pragma once

#include <memory>
#include <vector>

namespace ui {

class Event;
class Touch;
struct Press;
struct ScrollWheel;

using TouchSet = std::vector<std::shared_ptr<Touch>>;
using PressSet = std::vector<Press>;

// An object in the responder chain. Whatever a responder does not handle goes to its next
// responder: a view's view controller or superview, a window's application.
class Responder : public std::enable_shared_from_this<Responder> {
public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches, Event* event);
    virtual void touchesMoved(const TouchSet& touches, Event* event);
    virtual void touchesEnded(const TouchSet& touches, Event* event);
    virtual void touchesCancelled(const TouchSet& touches, Event* event);

    // A wheel or touchpad scroll over the responder; whoever cannot scroll hands it on.
    virtual void scrollWheel(const ScrollWheel& wheel);

    virtual void pressesBegan(const PressSet& presses, Event* event);
    virtual void pressesEnded(const PressSet& presses, Event* event);

    // Hardware key presses go to the first responder first.
    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool isFirstResponder() const;

    // The owning pointer of this responder as a T; null while it is not (yet) owned by one.
    template <class T> std::shared_ptr<T> sharedAs() {
        return std::dynamic_pointer_cast<T>(weak_from_this().lock());
    }
};

} // namespace ui
