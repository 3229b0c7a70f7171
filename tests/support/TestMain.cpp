#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/HomeDirectory.h"
#include "support/ScratchHome.h"

namespace tarnwick::testing {
void setScratchHome(const std::string& path);
}

// Every test runs with HOME in a fresh temporary directory, checked before any test runs, so that
// nothing a test does can reach the real home directory of this machine's user.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    std::string pattern = "/tmp/tarnwick-test-home-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    char resolved[PATH_MAX];
    std::string home = realpath(pattern.c_str(), resolved) ? std::string(resolved) : pattern;
    setenv("HOME", home.c_str(), 1);
    // Each of these would point a location of the tool away from the scratch home.
    for (const char* name : tarnwick::testing::kLocationVariables) unsetenv(name);
    tarnwick::testing::setScratchHome(home);

    const passwd* user = getpwuid(getuid());
    std::string realHome = user && user->pw_dir ? user->pw_dir : "";
    if (tarnwick::homeDirectory() != home || (!realHome.empty() && tarnwick::homeDirectory() == realHome)) {
        std::fprintf(stderr, "refusing to run: HOME is not the scratch directory\n");
        return 1;
    }

    int status = RUN_ALL_TESTS();
    tarnwick::testing::removeTree(home);
    return status;
}
