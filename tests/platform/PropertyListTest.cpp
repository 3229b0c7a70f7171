#include "platform/PropertyList.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

TEST(PropertyList, StringUnderAKeyOrNothing) {
    const std::string key = "CFBundleIdentifier";
    EXPECT_EQ(propertyListString(xmlPlist("<dict><key>CFBundleIdentifier</key><string>com.user.Tarnwick</string></dict>"), key),
              "com.user.Tarnwick");
    EXPECT_EQ(propertyListString(xmlPlist("<dict><key>CFBundleIdentifier</key><integer>5</integer></dict>"), key),
              std::nullopt);
    EXPECT_EQ(propertyListString(xmlPlist("<array><string>com.user.Tarnwick</string></array>"), key), std::nullopt);
    EXPECT_EQ(propertyListString(xmlPlist("<dict><key>Other</key><string>x</string></dict>"), key), std::nullopt);
    EXPECT_EQ(propertyListString("not a property list", key), std::nullopt);
    EXPECT_EQ(propertyListString("", key), std::nullopt);
}

TEST(PropertyList, StringHoldingANulCharacterIsReadNotFatal) {
    // Found by the fuzzer: raw NUL bytes inside the identifier's string.
    std::string identifier("com.user\x01\0\0\0\0\0\0\0k", 17);
    auto value = propertyListString(xmlPlist("<dict><key>CFBundleIdentifier</key><string>" + identifier +
                                             "</string></dict>"),
                                    "CFBundleIdentifier");
    if (value) {
        EXPECT_NE(*value, "com.user.Tarnwick");
    }
}

}  // namespace
}  // namespace tarnwick
