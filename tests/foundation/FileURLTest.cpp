/*
 * Table-driven check of pathFromFileURL. Plain paths pass through unchanged, and file URLs whose
 * host is empty or localhost are percent-decoded into paths. Other hosts, other schemes, an
 * incomplete or non-hex escape, an encoded NUL and the empty string all yield nullopt.
 */
#include <gtest/gtest.h>

#include "foundation/FileURL.h"

#include <optional>
#include <string>

TEST(FileURLTest, LocalFileURLsBecomePathsAndOthersAreRefused) {
    struct Case {
        std::string text;
        std::optional<std::string> path;
    };
    // Decoding produces raw bytes: "%C3%A9" becomes the two bytes C3 A9, and "%2F" becomes a real
    // slash, so "a%2Fb.mid" names file b.mid inside folder a.
    const Case cases[] = {
        {"/home/me/Piano.sf2", "/home/me/Piano.sf2"},
        {"relative/file.mid", "relative/file.mid"},
        {"file:///home/me/My%20Piano.sf2", "/home/me/My Piano.sf2"},
        {"file://localhost/tmp/a%2Fb.mid", "/tmp/a/b.mid"},
        {"file:///tmp/%C3%A9t%C3%A9.mid", "/tmp/\xC3\xA9t\xC3\xA9.mid"},
        {"file://otherhost/tmp/x.mid", std::nullopt},
        {"https://example.com/x.sf2", std::nullopt},
        {"file:///tmp/bad%2", std::nullopt},
        {"file:///tmp/bad%zz", std::nullopt},
        {"file:///tmp/cut%00here", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& c : cases)
        EXPECT_EQ(foundation::pathFromFileURL(c.text), c.path) << c.text;
}
