#pragma once

#include "ui/Event.h"
#include "ui/Responder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Window;

enum class ApplicationState { active, inactive, background };

// Which way up the display stands, as the back-end reports it.
enum class InterfaceOrientation { unknown, portrait, portraitUpsideDown, landscapeLeft, landscapeRight };

// Life-cycle notifications, posted on foundation's default notification center with the
// application as object.
inline const std::string applicationDidFinishLaunchingNotification =
    "ApplicationDidFinishLaunchingNotification";
inline const std::string applicationDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
inline const std::string applicationWillResignActiveNotification = "ApplicationWillResignActiveNotification";
inline const std::string applicationDidEnterBackgroundNotification =
    "ApplicationDidEnterBackgroundNotification";
inline const std::string applicationWillEnterForegroundNotification =
    "ApplicationWillEnterForegroundNotification";
inline const std::string applicationWillTerminateNotification = "ApplicationWillTerminateNotification";

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching() { return true; }
    virtual void didBecomeActive() {}
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void willTerminate() {}
    // The display turns: called before and after the application's orientation changes.
    virtual void willChangeStatusBarOrientation(InterfaceOrientation newOrientation, double duration) {}
    virtual void didChangeStatusBarOrientation(InterfaceOrientation oldOrientation) {}
    // A file handed over by another application (dropped on the window, or named on the
    // command line). Returns whether it was taken.
    virtual bool openFile(const std::string& path) { return false; }
};

// One finger's change, as a back-end reports it (window coordinates).
struct TouchChange {
    std::int64_t finger = 0;
    TouchPhase phase = TouchPhase::moved;
    Point location;
};

// The application object: receives input from the back-end, turns it into events and sends
// them to the views. A subclass may override sendEvent to look at every event first.
class Application : public Responder {
public:
    Application();
    ~Application() override;

    static Application& shared();
    // Installs the application object (a subclass, as the program's principal class); null
    // installs a plain one. Tests call it to start from a clean state.
    static void setShared(std::shared_ptr<Application> application);

    // Dispatches an event: touches to the views they began on, presses to the first responder.
    virtual void sendEvent(Event& event);

    ApplicationDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    std::shared_ptr<Window> keyWindow() const { return keyWindow_; }
    void setKeyWindow(std::shared_ptr<Window> window) { keyWindow_ = std::move(window); }

    Responder* firstResponder() const;
    void setFirstResponder(std::weak_ptr<Responder> responder) { firstResponder_ = std::move(responder); }

    ApplicationState applicationState() const { return state_; }

    // ---- input from the back-ends

    // Applies the changes of one moment (each finger at most once) and sends one event holding
    // every current touch; fingers that did not change are stationary in it.
    void deliverTouches(const std::vector<TouchChange>& changes, double timestamp);
    // Ends every current touch as cancelled (focus lost, window hidden).
    void cancelAllTouches(double timestamp);
    size_t activeTouchCount() const { return touches_.size(); }
    void deliverPress(const Press& press);
    // Hands a wheel or touchpad scroll to the view under the pointer, which scrolls or hands it
    // on up the responder chain.
    void deliverScrollWheel(const ScrollWheel& wheel);
    void deliverOpenFile(const std::string& path);
    // Moves through the life cycle, calling the delegate and posting the notifications.
    void finishLaunching();
    void setApplicationState(ApplicationState state);
    void terminate();
    InterfaceOrientation statusBarOrientation() const { return orientation_; }
    // The display's orientation as the back-end sees it now. The first one known is taken as
    // it is; a later change is announced to the delegate before and after it is made. An
    // unknown orientation changes nothing.
    void setStatusBarOrientation(InterfaceOrientation orientation);

    // ---- frames

    // Something on screen changed: the run loop draws a new frame.
    static void setNeedsFrame();
    static bool needsFrame();
    // Returns and clears the flag.
    static bool takeNeedsFrame();

private:
    void deliverToGestureRecognizers(Event& event);
    void sendTouchEvent(const std::vector<std::shared_ptr<Touch>>& touches, double timestamp);
    void post(const std::string& name);

    std::shared_ptr<ApplicationDelegate> delegate_;
    std::shared_ptr<Window> keyWindow_;
    std::weak_ptr<Responder> firstResponder_;
    ApplicationState state_ = ApplicationState::inactive;
    InterfaceOrientation orientation_ = InterfaceOrientation::unknown;
    std::map<std::int64_t, std::shared_ptr<Touch>> touches_;
    std::vector<std::shared_ptr<Touch>> touchOrder_;
    // For tap counts: where and when the last touch lifted.
    Point lastTapLocation_;
    double lastTapTime_ = -1;
    int lastTapCount_ = 0;
};

} // namespace ui
