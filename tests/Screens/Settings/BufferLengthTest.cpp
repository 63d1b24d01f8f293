/*
 * Checks the settings page's buffer-length row against the running engine. Choosing an exponent
 * reopens the device at 2^exponent frames, releases any held note and stores the exponent under
 * "bufferLength". A length the device refuses leaves the previous one in the engine, the settings
 * and the row, and shows exactly one toast. With the engine stopped, the choice is only recorded
 * for the next start. The fixture adds the page and helpers that pick the row's options by their
 * text and read the toasts on screen.
 */
#include "tests/Screens/Settings/SettingsFixture.h"

#include "Players/SamplePlayer.h"
#include "Screens/Settings/BufferLength.h"
#include "Screens/Toast.h"

#include "foundation/UserDefaults.h"
#include "ui/Label.h"

#include <atomic>
#include <cmath>

namespace tessaly {
namespace {

// A device that refuses one buffer length and otherwise renders offline.
class RefusingDriver : public audio::OfflineDriver {
public:
    // 4096 is 1 << 12, the length that choose(12) asks for in the refusal test.
    int refusedFrames = 4096;
    bool start(audio::AudioEngine& engine, const audio::AudioFormat& format,
               foundation::Error* error) override {
        // Refuses by returning false without starting the offline driver, so the engine has to
        // keep or restore its previous format.
        if (format.bufferFrames == refusedFrames) return false;
        return audio::OfflineDriver::start(engine, format, error);
    }
};

// Root mean square of samples[from, to); the range must hold at least one sample, since the sum is
// divided by its length.
double rms(const std::vector<float>& samples, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

class BufferLengthTest : public SettingsFixture {
protected:
    std::shared_ptr<SettingsView> page;
    // Row 11 is "Buffer size (latency)", the last row of the page.
    SettingsTextButton& bufferRow() { return textRow(*page, 11); }
    // The option is picked by its exact text, so bufferText must build it the same way the row
    // does: exponent 8 at 44100 Hz gives "256 samples (5.8 ms)".
    void choose(int exponent) { bufferRow().chooseValue(bufferText(exponent, 44100)); }
    // Gathers the text of every toast that is a direct subview of the window.
    std::vector<std::string> toastsShown() const {
        std::vector<std::string> texts;
        for (auto& view : window->subviews())
            if (auto* toast = dynamic_cast<Toast::View*>(view.get())) texts.push_back(toast->text());
        return texts;
    }
};

// A held note is released before the device reopens, and no note sounds on after it.
TEST_F(BufferLengthTest, SoundingNotesAreReleasedAndNoneSticks) {
    // The loader reports each added sample through this observer; waiting for one means the sine
    // is playable before the note starts.
    std::atomic<int> added{0};
    SamplePlayer::shared()->setSampleAddedObserver([&](int, const std::string&) { added.fetch_add(1); });
    loadSines();
    ASSERT_TRUE(test::waitFor([&] { return added.load() == 1; }));
    // The observer captures the local counter by reference, so it is cleared before the counter
    // goes out of scope.
    SamplePlayer::shared()->setSampleAddedObserver(nullptr);
    page = showSettings();
    Sampler::shared().playNote(60, 1.0);
    // 4410 frames is 0.1 s at 44100 Hz; channel 0 must carry the held note.
    auto before = driver->render(4410)[0];
    EXPECT_GT(rms(before, 0, before.size()), 0.05);
    // Exponent 10 means 1024 frames.
    choose(10);
    EXPECT_EQ(audio::EngineManager::engine().format().bufferFrames, 1024);
    EXPECT_TRUE(audio::EngineManager::isRunning());
    for (bool sounding : Sampler::shared().currentlyPlayedNote)
        EXPECT_FALSE(sounding);
    // The release (0.5 s) dies away; then silence.
    auto after = driver->render(44100)[0];
    EXPECT_LT(rms(after, after.size() - 4410, after.size()), 1e-4);
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("bufferLength"), 10);
}

TEST_F(BufferLengthTest, ARefusedLengthKeepsThePreviousOneAndSaysSo) {
    auto refusing = std::make_shared<RefusingDriver>();
    audio::EngineManager::engine().setDriver(refusing);
    loadSines();
    page = showSettings();
    // A length the device accepts comes first, so there is a known previous length to fall back
    // on.
    choose(8);
    ASSERT_EQ(audio::EngineManager::engine().format().bufferFrames, 256);
    // 12 means 4096 frames, the length the refusing driver rejects.
    choose(12);
    EXPECT_TRUE(audio::EngineManager::isRunning());
    EXPECT_EQ(audio::EngineManager::engine().format().bufferFrames, 256);
    EXPECT_EQ(Settings::bufferLength(), 8);
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("bufferLength"), 8);
    EXPECT_EQ(bufferRow().valueText(), "256 samples (5.8 ms)");
    EXPECT_EQ(
        toastsShown(),
        std::vector<std::string>{
            "The sound device refused a buffer of 4096 samples (92.9 ms); it keeps 256 samples (5.8 ms)."});
}

// No sines are loaded here, so the engine never starts and the choice cannot reach a device.
TEST_F(BufferLengthTest, AStoppedDeviceTakesTheNewLengthAtItsNextStart) {
    page = showSettings();
    ASSERT_FALSE(audio::EngineManager::isRunning());
    choose(9);
    EXPECT_EQ(audio::AudioSettings::bufferLength(), 9);
    EXPECT_EQ(Settings::bufferLength(), 9);
    EXPECT_TRUE(toastsShown().empty());
}

} // namespace
} // namespace tessaly
