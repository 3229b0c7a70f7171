#include "models/ollama/OllamaManifestSizer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

TEST(OllamaManifestSizer, SizesFromManifestText) {
    const struct {
        const char* name;
        std::string manifest;
        std::optional<int64_t> size;
    } cases[] = {
        {"config and two layers", R"({"config":{"size":10},"layers":[{"size":20},{"size":30}]})", 60},
        {"no layers", R"({"config":{"size":7},"layers":[]})", 7},
        {"Boolean config size", R"({"config":{"size":true},"layers":[]})", std::nullopt},
        {"quoted size", R"({"config":{"size":"1234"},"layers":[{"size":"+6"}]})", 1240},
        {"whole float", R"({"config":{"size":12.0},"layers":[]})", 12},
        {"fractional float", R"({"config":{"size":12.5},"layers":[]})", std::nullopt},
        {"negative size", R"({"config":{"size":10},"layers":[{"size":-1}]})", std::nullopt},
        {"layer without size", R"({"config":{"size":10},"layers":[{"digest":"x"}]})", std::nullopt},
        {"layer not an object", R"({"config":{"size":10},"layers":[5]})", std::nullopt},
        {"sum overflows", R"({"config":{"size":9223372036854775807},"layers":[{"size":1}]})", std::nullopt},
        {"largest sum", R"({"config":{"size":9223372036854775806},"layers":[{"size":1}]})", INT64_MAX},
        {"number beyond 64 bits", R"({"config":{"size":18446744073709551615},"layers":[]})", std::nullopt},
        {"huge float", R"({"config":{"size":1e300},"layers":[]})", std::nullopt},
        {"quoted with junk", R"({"config":{"size":"12a"},"layers":[]})", std::nullopt},
        {"config not an object", R"({"config":[1],"layers":[]})", std::nullopt},
        {"layers missing", R"({"config":{"size":1}})", std::nullopt},
        {"top level array", R"([{"config":{"size":1},"layers":[]}])", std::nullopt},
        {"not JSON", "hello", std::nullopt},
        {"empty", "", std::nullopt},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OllamaManifestSizer::sizeOfManifest(c.manifest), c.size) << c.name;
}

TEST(OllamaManifestSizer, BlobNamesFromManifestText) {
    const std::string a(64, 'a'), b(64, 'b'), upper(64, 'F');
    using Names = std::optional<std::vector<std::string>>;
    const struct {
        const char* name;
        std::string manifest;
        Names blobs;
    } cases[] = {
        {"config then layers",
         R"({"config":{"digest":"sha256:)" + a + R"("},"layers":[{"digest":"sha256:)" + b + R"("}]})",
         std::vector<std::string>{"sha256-" + a, "sha256-" + b}},
        {"no layers", R"({"config":{"digest":"sha256:)" + a + R"("},"layers":[]})",
         std::vector<std::string>{"sha256-" + a}},
        {"dash form and upper case, as Ollama takes them",
         R"({"config":{"digest":"sha256-)" + upper + R"("},"layers":[]})",
         std::vector<std::string>{"sha256-" + upper}},
        {"a digest that names no file is left out",
         R"({"config":{"digest":"sha256:../../../etc/passwd"},"layers":[{"digest":"md5:)" + a +
             R"("},{"digest":"sha256:)" + a + R"(0"}]})",
         std::vector<std::string>{}},
        {"config without digest", R"({"config":{"size":1},"layers":[]})", std::nullopt},
        {"layer without digest", R"({"config":{"digest":"sha256:)" + a + R"("},"layers":[{"size":1}]})",
         std::nullopt},
        {"digest not text", R"({"config":{"digest":7},"layers":[]})", std::nullopt},
        {"layers missing", R"({"config":{"digest":"sha256:)" + a + R"("}})", std::nullopt},
        {"not JSON", "garbage", std::nullopt},
        {"top level array", "[]", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OllamaManifestSizer::blobNames(c.manifest), c.blobs) << c.name;
}

TEST(OllamaManifestSizer, DecimalIntegerLimits) {
    EXPECT_EQ(parseDecimalInteger("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parseDecimalInteger("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parseDecimalInteger("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parseDecimalInteger("-9223372036854775809"), std::nullopt);
    EXPECT_EQ(parseDecimalInteger("+0"), 0);
    EXPECT_EQ(parseDecimalInteger("-"), std::nullopt);
    EXPECT_EQ(parseDecimalInteger(" 1"), std::nullopt);
    EXPECT_EQ(parseDecimalInteger(""), std::nullopt);
}

TEST(OllamaManifestSizer, ReadsOnlySmallRegularFiles) {
    testing::ScratchDirectory dir;
    std::string good = R"({"config":{"size":1},"layers":[{"size":2}]})";
    testing::writeFile(dir / "latest", good);
    EXPECT_EQ(OllamaManifestSizer::size(dir / "latest"), 3);

    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_EQ(OllamaManifestSizer::size(dir / "fifo"), std::nullopt);  // returns at once, never blocks
    ASSERT_EQ(symlink("/dev/zero", (dir / "device").c_str()), 0);
    EXPECT_EQ(OllamaManifestSizer::size(dir / "device"), std::nullopt);
    testing::makeDirectories(dir / "folder");
    EXPECT_EQ(OllamaManifestSizer::size(dir / "folder"), std::nullopt);
    EXPECT_EQ(OllamaManifestSizer::size(dir / "missing"), std::nullopt);

    std::string padded = good + std::string(OllamaManifestSizer::kMaximumManifestBytes, ' ');
    testing::writeFile(dir / "large", padded);
    EXPECT_EQ(OllamaManifestSizer::sizeOfManifest(padded), 3);
    EXPECT_EQ(OllamaManifestSizer::size(dir / "large"), std::nullopt);
}

}  // namespace
}  // namespace tarnwick
