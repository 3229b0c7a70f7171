#include "platform/NodeToolFolders.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(NodeToolFolders, EachToolsVariableWinsWhenAbsoluteElseItsDefault) {
    const std::string home = "/home/u";
    auto defaults = NodeToolFolders::fromEnvironment({{"NVM_DIR", "relative"}, {"PNPM_HOME", ""}}, home);
#ifndef __APPLE__
    EXPECT_EQ(defaults.fnmDirs, (std::vector<std::string>{"/home/u/.local/share/fnm", "/home/u/.fnm"}));
    EXPECT_EQ(defaults.pnpmHome, "/home/u/.local/share/pnpm");
#endif
    EXPECT_EQ(defaults.nvmDirs, std::vector<std::string>{"/home/u/.nvm"});
    EXPECT_EQ(defaults.voltaHome, "/home/u/.volta");
    EXPECT_EQ(defaults.bunInstall, "/home/u/.bun");

    auto set = NodeToolFolders::fromEnvironment({{"NVM_DIR", "/opt/nvm/"},
                                                 {"FNM_DIR", "~/fnm"},
                                                 {"VOLTA_HOME", "/v"},
                                                 {"PNPM_HOME", "/p"},
                                                 {"BUN_INSTALL", "/b"}},
                                                home);
    EXPECT_EQ(set.nvmDirs, std::vector<std::string>{"/opt/nvm"});
    EXPECT_EQ(set.fnmDirs, std::vector<std::string>{"/home/u/fnm"});
    EXPECT_EQ(set.voltaHome, "/v");
    EXPECT_EQ(set.pnpmHome, "/p");
    EXPECT_EQ(set.bunInstall, "/b");
#ifndef __APPLE__
    auto xdg = NodeToolFolders::fromEnvironment({{"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}}, home);
    EXPECT_EQ(xdg.nvmDirs, (std::vector<std::string>{"/home/u/.nvm", "/c/nvm"}));
    EXPECT_EQ(xdg.fnmDirs, (std::vector<std::string>{"/d/fnm", "/home/u/.fnm"}));
    EXPECT_EQ(xdg.pnpmHome, "/d/pnpm");
#endif
}

}  // namespace
}  // namespace tarnwick
