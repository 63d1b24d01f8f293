#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "Support/SystemUtils.h"
#include "foundation/UserDefaults.h"
#include "tests/TestSupport/TemporaryDirectory.h"

// A private home (Documents and config) and an empty bundle for each test.
class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        home.emplace("TESSALY_HOME", root / "home");
        bundleOverride.emplace("TESSALY_BUNDLE", root / "bundle");
        root.mkdir("bundle/Instruments");
        tessaly::resetDocumentsPath();
        foundation::UserDefaults::resetStandard();
        documents = tessaly::documentsPath();
    }
    void TearDown() override {
        tessaly::resetDocumentsPath();
        foundation::UserDefaults::resetStandard();
    }

    // Writes a file under Documents (relative path); returns its full path.
    std::string inDocuments(const std::string& relative, const std::string& content = "") {
        return root.write("home/Documents/" + relative, content);
    }
    std::string inBundle(const std::string& relative, const std::string& content = "") {
        return root.write("bundle/" + relative, content);
    }

    TemporaryDirectory root;
    std::optional<ScopedEnvironment> home;
    std::optional<ScopedEnvironment> bundleOverride;
    std::string documents;
};
