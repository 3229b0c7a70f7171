#include "platform/DebianPackageOwners.h"

#include <gtest/gtest.h>

#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::writeFile;

// A location is a package's when its list names it or anything inside it; a folder only holding
// what packages put there (/usr/share) is theirs too, so nothing a package needs is taken away.
TEST(DebianPackageOwners, ALocationIsOwnedWhenAListNamesItOrSomethingInside) {
    testing::ScratchDirectory info;
    writeFile(info / "codium:amd64.list",
              "/.\n/usr\n/usr/share\n/usr/share/codium\n/usr/share/codium/bin/codium\n");
    writeFile(info / "bash.list", "/.\n/bin\n/bin/bash\n");
    writeFile(info / "bash.md5sums", "0123  /usr/local/bin/claude\n");
    auto found = debianPackageOwners(
        {"/usr/share/codium", "/usr/share/codium/bin", "/usr/local/bin/claude", "/usr/share/codiumx", "/bin"},
        info.path());
    EXPECT_EQ(found.unknown, std::nullopt);
    EXPECT_EQ(found.owners,
              (std::map<std::string, std::string>{
                  {"/usr/share/codium", "codium"}, {"/usr/share/codium/bin", "codium"}, {"/bin", "bash"}}));
    EXPECT_EQ(debianPackageOwners({"/usr/bin/x"}, info / "missing"), DebianPackageOwners{});
    writeFile(info / "odd.list", "/usr/bin/odd\nrelative/path\n");
    auto odd = debianPackageOwners({"/usr/local/bin/claude"}, info.path());
    EXPECT_EQ(odd.unknown, info / "odd.list" + ": not a list of absolute paths");
}

}  // namespace
}  // namespace tarnwick
