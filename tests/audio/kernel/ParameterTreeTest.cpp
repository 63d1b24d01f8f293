/*
 * Tests ParameterTree lookup by address and identifier, and the path a write takes. Values are
 * clamped to range and NaN is dropped. Each write then goes to the implementor observer and to the
 * registered observers, while reads go to the implementor provider. Formatting uses value strings
 * or three decimals.
 */
#include "audio/ParameterTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace audio {
namespace {

// Builds a tree with two parameters: a rampable volume at address 0 with range 0 to 1, and an
// indexed mode at address 7 with three value strings.
std::shared_ptr<ParameterTree> makeTree() {
    return ParameterTree::createTree({
        ParameterTree::createParameter("volume", "Volume", 0, 0.0f, 1.0f, ParameterUnit::generic,
                                       std::nullopt,
                                       parameterIsReadable | parameterIsWritable | parameterCanRamp),
        ParameterTree::createParameter("mode", "Mode", 7, 0.0f, 2.0f, ParameterUnit::indexed, std::nullopt,
                                       parameterIsReadable | parameterIsWritable, {"Off", "Soft", "Hard"}),
    });
}

TEST(ParameterTreeTest, FindsParametersByAddressAndIdentifier) {
    const auto tree = makeTree();
    EXPECT_EQ(tree->allParameters().size(), 2u);
    EXPECT_EQ(tree->parameterWithAddress(7)->identifier(), "mode");
    EXPECT_EQ(tree->valueForKey("volume")->address(), 0u);
    EXPECT_EQ(tree->valueForKey("missing"), nullptr);
    // Addresses are looked up exactly, so address 3 between 0 and 7 finds nothing.
    EXPECT_EQ(tree->parameterWithAddress(3), nullptr);
}

TEST(ParameterTreeTest, WritesAreClampedDropNaNAndReachObserversAndOwner) {
    const auto tree = makeTree();
    std::map<ParameterAddress, float> owner;
    std::vector<float> observed;
    tree->setImplementorValueObserver([&](const Parameter& p, float value) { owner[p.address()] = value; });
    // The provider returns ten times the stored value, so a read that went to a stored copy
    // instead of the provider would show up.
    tree->setImplementorValueProvider([&](const Parameter& p) { return owner[p.address()] * 10.0f; });
    const auto token = tree->tokenByAddingParameterObserver(
        [&](ParameterAddress, float value) { observed.push_back(value); });
    const auto volume = tree->valueForKey("volume");
    // Each pair is a written value and what the owner should receive: 3 is clamped to the maximum
    // 1 and -1 to the minimum 0.
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {3.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const auto& [written, stored] : cases) {
        volume->setValue(written);
        EXPECT_EQ(owner[0], stored);
        EXPECT_EQ(volume->value(), stored * 10.0f) << "reads ask the owner";
    }
    volume->setValue(std::numeric_limits<float>::quiet_NaN());
    // The NaN write reaches no observer, so only the three clamped values are recorded.
    EXPECT_EQ(observed, (std::vector<float>{0.5f, 1.0f, 0.0f}));
    tree->removeParameterObserver(token);
    volume->setValue(0.25f);
    // After removeParameterObserver, later writes no longer reach that observer.
    EXPECT_EQ(observed.size(), 3u);
}

TEST(ParameterTreeTest, ValueToTextUsesValueStringsOrThreeDecimals) {
    const auto tree = makeTree();
    EXPECT_EQ(tree->valueForKey("volume")->stringFromValue(0.5f), "0.500");
    // For the indexed mode parameter, 2.0 selects the third value string.
    EXPECT_EQ(tree->valueForKey("mode")->stringFromValue(2.0f), "Hard");
    tree->valueForKey("mode")->setValue(1.0f);
    // With no argument, stringFromValue formats the current value. No provider is set on this
    // tree, so that is the written value of 1.
    EXPECT_EQ(tree->valueForKey("mode")->stringFromValue(), "Soft");
}

} // namespace
} // namespace audio
