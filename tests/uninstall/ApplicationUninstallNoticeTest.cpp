#include "uninstall/ApplicationUninstallNotice.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ApplicationUninstallNotice, TitlesAndMessages) {
    const struct {
        const char* name;
        int removed, apps;
        std::map<std::string, std::vector<std::string>> remaining;
        std::vector<std::string> failures;
        std::string title, summary;
        std::vector<std::string> retained;
    } cases[] = {
        {"nothing left",
         0,
         1,
         {},
         {},
         "Uninstallation Completed",
         "Removed 0 filesystem items for 1 application(s).",
         {}},
        {"data remaining, sorted",
         3,
         2,
         {{"Hermes", {"/Users/someone/.hermes/auth.json", "/Users/someone/.hermes"}}},
         {},
         "Uninstallation Completed with Data Remaining",
         "Removed 3 filesystem items for 2 application(s).\n"
         "Remaining selected-app data (not deleted; review before removing manually):\n"
         "Hermes: /Users/someone/.hermes\nHermes: /Users/someone/.hermes/auth.json",
         {"Hermes: /Users/someone/.hermes", "Hermes: /Users/someone/.hermes/auth.json"}},
        {"errors apart from remaining data",
         1,
         2,
         {{"b", {"/2"}}, {"a", {"/1"}}},
         {"first failure", "second failure"},
         "Uninstallation Completed with Errors",
         "Removed 1 filesystem items for 2 application(s).\n"
         "Remaining selected-app data (not deleted; review before removing manually):\na: /1\nb: /2",
         {"a: /1", "b: /2"}},
        {"empty list still a heading",
         0,
         1,
         {{"App", {}}},
         {},
         "Uninstallation Completed with Data Remaining",
         "Removed 0 filesystem items for 1 application(s).\n"
         "Remaining selected-app data (not deleted; review before removing manually):",
         {}},
    };
    for (const auto& c : cases) {
        ApplicationUninstallNotice notice(c.removed, c.apps, c.remaining, c.failures);
        EXPECT_EQ(notice.title, c.title) << c.name;
        EXPECT_EQ(notice.summary, c.summary) << c.name;
        EXPECT_EQ(notice.retainedPaths, c.retained) << c.name;
        EXPECT_EQ(notice.errors, c.failures) << c.name;
    }
}

}  // namespace
}  // namespace tarnwick
