#include "platform/RootArgument.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

TEST(RootArgument, TakesTheRootAndLeavesTheToolkitsArguments) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::string> folder;
        bool error;
        std::vector<std::string> left;
    } cases[] = {
        {"none", {"-platform", "offscreen"}, std::nullopt, false, {"-platform", "offscreen"}},
        {"separate value",
         {"--root", "/mnt/image", "-platform", "offscreen"},
         "/mnt/image",
         false,
         {"-platform", "offscreen"}},
        {"joined value", {"-style", "Basic", "--root=/mnt/image"}, "/mnt/image", false, {"-style", "Basic"}},
        {"the last one wins", {"--root", "/a", "--root=/b"}, "/b", false, {}},
        {"missing value",
         {"-platform", "offscreen", "--root"},
         std::nullopt,
         true,
         {"-platform", "offscreen"}},
        {"nothing after -- is taken", {"--", "--root", "/a"}, std::nullopt, false, {"--", "--root", "/a"}},
        {"a longer option is not it", {"--rooted", "x"}, std::nullopt, false, {"--rooted", "x"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> storage{"tarnwick-gui"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (auto& argument : storage) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(storage.size());

        RootArgument found = takeRootArgument(argc, argv.data());
        EXPECT_EQ(found.folder, c.folder) << c.name;
        EXPECT_EQ(found.error.has_value(), c.error) << c.name;
        std::vector<std::string> left(argv.begin() + 1, argv.begin() + argc);
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr) << c.name;
        EXPECT_EQ(std::string(argv[0]), "tarnwick-gui") << c.name;
    }
}

}  // namespace
}  // namespace tarnwick
