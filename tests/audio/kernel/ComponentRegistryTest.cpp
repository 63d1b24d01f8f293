#include "audio/ComponentRegistry.h"
#include "TestAudioUnit.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

using test::NoKernelUnit;
using test::testDescription;
using test::TestUnit;

TEST(ComponentRegistryTest, InstantiatesRegisteredClassesAndReportsMissingOnes) {
    ComponentRegistry::registerSubclass<TestUnit>(testDescription, "Test Unit", 3);
    std::shared_ptr<AudioUnitBase> unit;
    ComponentRegistry::instantiate(testDescription, 0,
                                   [&](std::shared_ptr<AudioUnitBase> made, const foundation::Error* error) {
                                       unit = made;
                                       EXPECT_EQ(error, nullptr);
                                   });
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(unit->dsp(), nullptr);
    EXPECT_EQ(unit->componentDescription(), testDescription);
    EXPECT_EQ(ComponentRegistry::registration(testDescription)->name, "Test Unit");

    const ComponentDescription unknown{musicDeviceComponentType, fourCharCode("None"), fourCharCode("Tsly"),
                                       0, 0};
    bool failed = false;
    ComponentRegistry::instantiate(unknown, 0,
                                   [&](std::shared_ptr<AudioUnitBase> made, const foundation::Error* error) {
                                       failed = made == nullptr && error != nullptr && error->code != 0;
                                   });
    EXPECT_TRUE(failed);

    ComponentRegistry::registerSubclass<NoKernelUnit>(unknown, "Broken", 1);
    ComponentRegistry::instantiate(unknown, 0,
                                   [&](std::shared_ptr<AudioUnitBase> made, const foundation::Error* error) {
                                       EXPECT_EQ(made, nullptr);
                                       ASSERT_NE(error, nullptr);
                                       EXPECT_FALSE(error->localizedDescription.empty());
                                   });
}

} // namespace
} // namespace audio
