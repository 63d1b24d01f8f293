// Time from a touch event entering the application to the note call it causes, with ten fingers
// on a full row of keys: every event goes through the application's sendEvent (motion records of all
// ten touches), hit testing and dispatch to the key under each finger, which calls the note sink.
#include "Keyboard/PianoApplication.h"
#include "Keyboard/TouchParams.h"
#include "ui/Application.h"
#include "ui/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Where note calls land: the time of the latest one.
struct NoteSink {
    Clock::time_point lastCall;
    int calls = 0;
    void note(int, double) {
        lastCall = Clock::now();
        ++calls;
    }
};

// A key: presses on touch down, releases on lift, as the keyboard's key views do.
class Key : public ui::View {
public:
    Key(ui::Rect frame, int note, NoteSink& sink) : ui::View(frame), note_(note), sink_(sink) {}
    void touchesBegan(const ui::TouchSet& touches, ui::Event*) override {
        for (const auto& touch : touches) {
            tessaly::params(*touch); // the key reads the record, as the row does
            sink_.note(note_, 0.9);
        }
    }
    void touchesEnded(const ui::TouchSet& touches, ui::Event*) override {
        for (size_t i = 0; i < touches.size(); ++i)
            sink_.note(note_, 0);
    }

private:
    int note_;
    NoteSink& sink_;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

int main() {
    ui::Application::setShared(std::make_shared<tessaly::PianoApplication>());
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 2560, 1440));
    window->makeKeyAndVisible();
    NoteSink sink;
    const int keys = 52;
    const double keyWidth = 2560.0 / keys;
    for (int k = 0; k < keys; ++k)
        window->addSubview(std::make_shared<Key>(ui::Rect(k * keyWidth, 0, keyWidth, 1440), 21 + k, sink));

    std::vector<double> toNote;   // events that call the sink: entry to last note call
    std::vector<double> dispatch; // every event: entry to return
    double timestamp = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<ui::TouchChange> changes;
        const double base = 100 + (round % 7) * 180;
        auto fingers = [&](ui::TouchPhase phase, double dx) {
            changes.clear();
            for (int f = 0; f < 10; ++f)
                changes.push_back({round * 10 + f, phase, {base + f * 2.3 * keyWidth + dx, 700}});
        };
        auto deliver = [&](bool notes) {
            timestamp += 1.0 / 120;
            const int before = sink.calls;
            const auto start = Clock::now();
            ui::Application::shared().deliverTouches(changes, timestamp);
            const auto end = Clock::now();
            dispatch.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            if (notes && sink.calls > before)
                toNote.push_back(std::chrono::duration<double, std::micro>(sink.lastCall - start).count());
        };
        fingers(ui::TouchPhase::began, 0);
        deliver(true);
        for (int step = 1; step <= 20; ++step) {
            fingers(ui::TouchPhase::moved, step * 1.5);
            deliver(false);
        }
        fingers(ui::TouchPhase::ended, 30);
        deliver(true);
    }

    std::printf("ui.send_event_us.p99: %.2f us\n", percentile(toNote, 0.99));
    std::printf("ui.send_event_us.median: %.2f us\n", percentile(toNote, 0.5));
    std::printf("ui.dispatch_ten_fingers_us.p99: %.2f us\n", percentile(dispatch, 0.99));
    ui::Application::setShared(nullptr);
    return 0;
}
