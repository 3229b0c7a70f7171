#include "deletion/CredentialMatcher.h"

#include <gtest/gtest.h>

#include "deletion/DeletionReport.h"

namespace tarnwick {
namespace {

TEST(CredentialMatcher, RecognisesByNameOnly) {
    const struct {
        const char* path;
        bool credential;
    } cases[] = {
        {"/Users/someone/.codex/auth.json", true},
        {"/Users/someone/proj/.ENV", true},
        {"/Users/someone/certs/server.KEY", true},
        {"/Users/someone/app/cli.token", true},
        {"/Users/someone/app/product.lic", true},
        {"/Users/someone/.ssh", true},
        {"/Users/someone/.gnupg/pubring.kbx", true},
        {"/Users/someone/.SSH/config", true},
        {"/Users/someone/.sshx/config", false},
        {"/Users/someone/notes/token.txt", false},
        {"/Users/someone/monkey", false},
        {"/Users/someone/certs/server.pem", false},
        {"/Users/someone/.key", true},
        {"/x/REFRESH_TOKEN", true},
        {"/x/api-key", true},
        {"/x/keys.txt/", true},
        {"relative/credentials", true},
        {"/x/\xE2\x84\xAA" "eys.txt", true},  // KELVIN SIGN lower-cases to k
        {"/x/\xFF\xFE.key", true},
        {"/x/\xFF\xFE", false},
        {"/", false},
        {"", false},
    };
    CredentialMatcher matcher;
    for (const auto& c : cases) EXPECT_EQ(matcher.isCredential(c.path), c.credential) << c.path;
}

TEST(CredentialMatcher, NameDecisionMatchesPathDecisionForOneComponent) {
    CredentialMatcher matcher;
    for (const char* name : {".ssh", ".GnuPG", "auth.json", "x.token", "settings.json", "a"}) {
        EXPECT_EQ(matcher.isCredentialName(name), matcher.isCredential(std::string("/d/") + name)) << name;
    }
}

TEST(DeletionReport, SuccessChangeAndMerge) {
    DeletionReport onlyPreserved{{}, {"/a"}, {}};
    EXPECT_TRUE(onlyPreserved.succeeded());
    EXPECT_FALSE(onlyPreserved.changedAnything());
    DeletionReport mixed{{"/r1", "/r2"}, {}, {"/f: boom"}};
    EXPECT_FALSE(mixed.succeeded());
    EXPECT_TRUE(mixed.changedAnything());

    DeletionReport merged = mixed;
    merged.merge(DeletionReport{});
    EXPECT_EQ(merged, mixed);
    merged.merge(DeletionReport{{"/r3"}, {"/p"}, {"/g: bad"}});
    EXPECT_EQ(merged, (DeletionReport{{"/r1", "/r2", "/r3"}, {"/p"}, {"/f: boom", "/g: bad"}}));
}

}  // namespace
}  // namespace tarnwick
