#include "platform/PropertyList.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <vector>

namespace tarnwick {
namespace {

const std::string kKey = "CFBundleIdentifier";

std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

std::string repeated(const std::string& text, size_t times) {
    std::string result;
    result.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) result += text;
    return result;
}

/// Writes a binary property list byte by byte: header, objects, offset table, trailer.
/// References and offsets are four bytes wide.
class BinaryPlistWriter {
public:
    uint32_t string(const std::string& ascii) { return add(marker(0x50, ascii.size()) + ascii); }
    uint32_t array(const std::vector<uint32_t>& refs) {
        return add(marker(0xA0, refs.size()) + references(refs));
    }
    uint32_t dict(const std::vector<uint32_t>& keys, const std::vector<uint32_t>& values) {
        return add(marker(0xD0, keys.size()) + references(keys) + references(values));
    }
    /// Reserves an object to be filled later, so objects can refer forwards (or to themselves).
    uint32_t reserve() { return add(""); }
    void setArray(uint32_t object, const std::vector<uint32_t>& refs) {
        objects_[object] = marker(0xA0, refs.size()) + references(refs);
    }

    [[nodiscard]] std::string bytes(uint32_t top) const {
        std::string out = "bplist00";
        std::vector<uint32_t> offsets;
        for (const auto& object : objects_) {
            offsets.push_back(static_cast<uint32_t>(out.size()));
            out += object;
        }
        uint64_t tableOffset = out.size();
        for (uint32_t offset : offsets) out += bigEndian(offset, 4);
        out += std::string(6, '\0');
        out += '\x04';  // offset width
        out += '\x04';  // reference width
        out += bigEndian(objects_.size(), 8) + bigEndian(top, 8) + bigEndian(tableOffset, 8);
        return out;
    }

private:
    static std::string bigEndian(uint64_t value, int width) {
        std::string out;
        for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    }
    static std::string marker(uint8_t type, size_t count) {
        if (count < 15) return std::string(1, static_cast<char>(type | count));
        return std::string(1, static_cast<char>(type | 0x0F)) + '\x12' + bigEndian(count, 4);
    }
    static std::string references(const std::vector<uint32_t>& refs) {
        std::string out;
        for (uint32_t ref : refs) out += bigEndian(ref, 4);
        return out;
    }
    uint32_t add(std::string object) {
        objects_.push_back(std::move(object));
        return static_cast<uint32_t>(objects_.size() - 1);
    }

    std::vector<std::string> objects_;
};

/// A top-level dictionary holding the identifier and, under "Deep", whatever `deep` builds.
template <typename Build>
std::string binaryInfoPlist(Build deep) {
    BinaryPlistWriter writer;
    uint32_t key = writer.string(kKey);
    uint32_t identifier = writer.string("com.user.Tarnwick");
    uint32_t deepKey = writer.string("Deep");
    uint32_t value = deep(writer);
    return writer.bytes(writer.dict({key, deepKey}, {identifier, value}));
}

/// Nesting `levels` containers deep in all, the top-level dictionary included.
std::string binaryNestedPlist(size_t levels) {
    return binaryInfoPlist([&](BinaryPlistWriter& writer) {
        uint32_t inner = writer.array({});
        for (size_t level = 2; level < levels; ++level) inner = writer.array({inner});
        return inner;
    });
}

std::string xmlNestedPlist(size_t levels) {
    size_t arrays = levels - 1;
    return xmlPlist("<dict><key>CFBundleIdentifier</key><string>com.user.Tarnwick</string><key>Deep</key>" +
                    repeated("<array>", arrays) + repeated("</array>", arrays) + "</dict>");
}

/// Reads on a thread whose stack is as small as a macOS secondary thread's, where the operations
/// queue reads the bundle's Info.plist.
std::optional<std::string> readOnSmallStack(const std::string& bytes) {
    struct Job {
        const std::string& bytes;
        std::optional<std::string> value;
    } job{bytes, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 512 * 1024);
    pthread_t thread;
    auto body = [](void* context) -> void* {
        auto* job = static_cast<Job*>(context);
        job->value = propertyListString(job->bytes, kKey);
        return nullptr;
    };
    int error = pthread_create(&thread, &attributes, body, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        ADD_FAILURE() << "pthread_create: " << error;
        return std::nullopt;
    }
    pthread_join(thread, nullptr);
    return job.value;
}

TEST(PropertyList, StringUnderAKeyOrNothing) {
    const std::string key = "CFBundleIdentifier";
    EXPECT_EQ(
        propertyListString(
            xmlPlist("<dict><key>CFBundleIdentifier</key><string>com.user.Tarnwick</string></dict>"), key),
        "com.user.Tarnwick");
    EXPECT_EQ(
        propertyListString(xmlPlist("<dict><key>CFBundleIdentifier</key><integer>5</integer></dict>"), key),
        std::nullopt);
    EXPECT_EQ(propertyListString(xmlPlist("<array><string>com.user.Tarnwick</string></array>"), key),
              std::nullopt);
    EXPECT_EQ(propertyListString(xmlPlist("<dict><key>Other</key><string>x</string></dict>"), key),
              std::nullopt);
    EXPECT_EQ(propertyListString("not a property list", key), std::nullopt);
    EXPECT_EQ(propertyListString("", key), std::nullopt);
}

TEST(PropertyList, StringHoldingANulCharacterIsReadNotFatal) {
    // Found by the fuzzer: raw NUL bytes inside the identifier's string.
    std::string identifier("com.user\x01\0\0\0\0\0\0\0k", 17);
    auto value = propertyListString(
        xmlPlist("<dict><key>CFBundleIdentifier</key><string>" + identifier + "</string></dict>"),
        "CFBundleIdentifier");
    if (value) {
        EXPECT_NE(*value, "com.user.Tarnwick");
    }
}

TEST(PropertyList, TypicalInfoPlistWithAFewLevelsReads) {
    auto info = xmlPlist(
        "<dict><key>CFBundleDocumentTypes</key><array><dict><key>CFBundleTypeExtensions</key>"
        "<array><string>txt</string></array><key>LSItemContentTypes</key><array/></dict></array>"
        "<!-- a comment with <dict> in it --><key>CFBundleIdentifier</key><string>com.user.Tarnwick</string>"
        "<key>Empty</key><dict/><key>Spaced</key><dict ></dict ></dict>");
    EXPECT_EQ(propertyListString(info, kKey), "com.user.Tarnwick");
}

struct NestingCase {
    const char* name;
    std::string bytes;
    bool reads;
};

TEST(PropertyList, NestingBeyondTheBoundIsRefusedWithoutCrashing) {
    const NestingCase cases[] = {
        {"binary, three levels", binaryNestedPlist(3), true},
        {"binary, at the bound", binaryNestedPlist(kPropertyListNestingLimit), true},
        {"binary, one past the bound", binaryNestedPlist(kPropertyListNestingLimit + 1), false},
        {"binary, 100000 levels", binaryNestedPlist(100000), false},
        {"binary, an array holding itself", binaryInfoPlist([](BinaryPlistWriter& writer) {
             uint32_t self = writer.reserve();
             writer.setArray(self, {self});
             return self;
         }),
         false},
        {"binary, a shallow array shared so often it expands past any size",
         binaryInfoPlist([](BinaryPlistWriter& writer) {
             uint32_t inner = writer.array({});
             for (int level = 0; level < 40; ++level) inner = writer.array({inner, inner, inner, inner});
             return inner;
         }),
         false},
        {"XML, three levels", xmlNestedPlist(3), true},
        {"XML, at the bound", xmlNestedPlist(kPropertyListNestingLimit), true},
        {"XML, one past the bound", xmlNestedPlist(kPropertyListNestingLimit + 1), false},
        {"XML, 100000 levels", xmlNestedPlist(100000), false},
        {"XML, 100000 levels with closing tags hidden in comments",
         xmlPlist(repeated("<array><!-- </array> -->", 100000)), false},
        {"XML, 100000 levels with closing tags hidden in attributes",
         xmlPlist(repeated("<array x=\"</array>\">", 100000)), false},
        {"XML, 100000 levels with closing tags in CDATA",
         xmlPlist(repeated("<array><![CDATA[</array>]]>", 100000)), false},
    };
    for (const auto& c : cases) {
        auto value = readOnSmallStack(c.bytes);
        if (c.reads) {
            EXPECT_EQ(value, "com.user.Tarnwick") << c.name;
        } else {
            EXPECT_EQ(value, std::nullopt) << c.name;
        }
    }
}

TEST(PropertyList, MalformedBinaryTablesAreRefused) {
    std::string good = binaryNestedPlist(3);
    ASSERT_EQ(propertyListString(good, kKey), "com.user.Tarnwick");
    auto withByte = [&](size_t fromEnd, char value) {
        std::string bytes = good;
        bytes[bytes.size() - fromEnd] = value;
        return bytes;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"truncated to the header", good.substr(0, 8)},
        {"no trailer", good.substr(0, good.size() - 32)},
        {"top object past the table", withByte(9, '\x7F')},
        {"offset table past the end", withByte(2, '\x7F')},
        {"zero reference width", withByte(25, '\0')},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(propertyListString(bytes, kKey), std::nullopt) << name;
}

}  // namespace
}  // namespace tarnwick
