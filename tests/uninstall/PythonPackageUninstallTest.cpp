// Python tools as pip, pipx and uv install them, laid out in a scratch home.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "catalogue/ApplicationDetectionRegistry.h"
#include "platform/PathText.h"
#include "platform/Text.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"
#include "support/TestCatalogue.h"
#include "support/TreeSnapshot.h"
#include "uninstall/ApplicationUninstallService.h"
#include "uninstall/DistributionRecord.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::writeFile;
using namespace std::string_view_literals;

// The files of `pip install --user llm==0.13` (trimmed), with the hash and size columns pip writes.
struct PipFile {
    const char* path;  // relative to site-packages
    std::string_view contents;
    const char* hash;
};
const PipFile kLlmFiles[] = {
    {"llm/__init__.py", "from .cli import cli\n", "sha256=QPWtj5wDRTINDxVUL7XPqG3HoxHNvYOg08EnuSZB2Hc"},
    {"llm/cli.py", "def cli():\n    pass\n", "sha256=Vd66gQwWDa_DY_uWh0EEu4FKIAiQbTiAPOiF6UOiHhM"},
    {"llm/__pycache__/cli.cpython-311.pyc", "\0pyc"sv, "sha256=qkg7QYy4PvilHKKGBvM_IQWYHsayZwFGSMs9_oBIINE"},
    {"llm-0.13.dist-info/METADATA", "Metadata-Version: 2.1\nName: llm\nVersion: 0.13\n",
     "sha256=a8HZ4ECl01ZySbHRW7SFNRo3EAEOpvJWy1V6ZS8419M"},
    {"llm-0.13.dist-info/INSTALLER", "pip\n", "sha256=zuuue4knoyJ-UwPPXg8fezS7VCrXJQrAP7zeNuwvFQg"},
    {"../../../bin/llm", "#!/usr/bin/python3\nimport sys\nfrom llm.cli import cli\nsys.exit(cli())\n",
     "sha256=V6Of63CLGWArNmQsUJYW5gt7wDVBrQLclQVQDdtUe98"},
};

class PythonPackageUninstallTest : public ::testing::Test {
protected:
    std::string at(const std::string& path) const { return testing::rootedPath(root.path(), path); }
    std::string sitePackages() const { return at("~/.local/lib/python3.11/site-packages"); }
    std::string distInfo() const { return sitePackages() + "/llm-0.13.dist-info"; }

    // Lays out the install and writes its RECORD (CRLF lines, as pip's csv writer ends them).
    void installLlm(const std::string& extraRows = "") const {
        std::string record;
        for (const auto& file : kLlmFiles) {
            std::string contents(file.contents);
            writeFile(sitePackages() + "/" + file.path, contents, 0644);
            record +=
                std::string(file.path) + "," + file.hash + "," + std::to_string(contents.size()) + "\r\n";
        }
        record += "llm-0.13.dist-info/RECORD,,\r\n" + extraRows;
        writeFile(distInfo() + "/RECORD", record);
    }
    ApplicationUninstallService service() const {
        return ApplicationUninstallService(
            std::make_shared<SafeDeletionEngine>(), InstallationDetector(),
            [](const ProcessMatch&) { return RunningCheck{}; }, std::make_shared<testing::ScriptedRunner>());
    }
    ApplicationDetectionRule llmRule() const {
        return testing::catalogueRootedAt(root.path()).rule("LLM CLI");
    }
    static std::string same(const std::string& path) { return path; }
    // The catalogue's own locations with the home, the data folder and the system in the scratch root.
    std::string expand(const std::string& path) const {
        const std::string data = "$XDG_DATA_HOME";
        if (path[0] == '~') return at(path);
        if (path.rfind(data, 0) == 0) return at("~/.local/share") + path.substr(data.size());
        return root.path() + "/system" + (path[0] == '/' ? path : "/" + path);
    }

    testing::ScratchDirectory root{"python-tools"};
};

TEST_F(PythonPackageUninstallTest, ARecordGivesItsFilesWithTheFoldersTheyWhollyFill) {
    installLlm();
    writeFile(sitePackages() + "/requests/__init__.py", "x");
    writeFile(at("~/.local/bin/other-tool"), "", 0755);
    auto files = recordedFiles(distInfo());
    ASSERT_EQ(files.refusal, std::nullopt);
    EXPECT_EQ(files.targets, (std::vector<std::string>{at("~/.local/bin/llm"), sitePackages() + "/llm",
                                                       sitePackages() + "/llm-0.13.dist-info"}));
}

TEST_F(PythonPackageUninstallTest, AFileTheRecordDoesNotListKeepsItsFolder) {
    installLlm();
    writeFile(sitePackages() + "/llm/__pycache__/cli.cpython-312.pyc", "later");
    auto files = recordedFiles(distInfo());
    ASSERT_EQ(files.refusal, std::nullopt);
    EXPECT_EQ(files.targets,
              (std::vector<std::string>{at("~/.local/bin/llm"), sitePackages() + "/llm-0.13.dist-info",
                                        sitePackages() + "/llm/__init__.py",
                                        sitePackages() + "/llm/__pycache__/cli.cpython-311.pyc",
                                        sitePackages() + "/llm/cli.py"}));
}

TEST_F(PythonPackageUninstallTest, ARecordThatCannotBeTrustedRefusesTheWholePackage) {
    struct Row {
        const char* name;
        std::string extraRows;
        const char* reason;
    };
    const Row rows[] = {
        {"escape above the prefix", "../../../../.ssh/id_ed25519,,\r\n", "lists a path outside"},
        {"escape to a sibling folder", "../../../share/secret,,\r\n", "lists a path outside"},
        {"absolute path elsewhere", "/etc/passwd,,\r\n", "lists a path outside"},
        {"site-packages itself", "llm/..,,\r\n", "lists a path outside"},
        {"a listed folder", "llm,,\r\n", "lists a folder, not a file"},
        {"two columns", "llm/extra.py,sha256=abc\r\n", "cannot be parsed"},
        {"a size that is no number", "llm/extra.py,sha256=abc,12k\r\n", "cannot be parsed"},
        {"a hash without a name", "llm/extra.py,abc,3\r\n", "cannot be parsed"},
        {"an unclosed quote", "\"llm/extra.py,,\r\n", "cannot be parsed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        installLlm(row.extraRows);
        auto files = recordedFiles(distInfo());
        ASSERT_TRUE(files.refusal.has_value());
        EXPECT_NE(files.refusal->find(row.reason), std::string::npos) << *files.refusal;
        EXPECT_TRUE(files.targets.empty());
    }
}

TEST_F(PythonPackageUninstallTest, QuotedPathsAndAbsolutePathsInsideAreTheirFiles) {
    installLlm("\"llm/a,b \"\"q\"\".py\",,\r\n" + sitePackages() + "/llm/abs.py,,\n");
    writeFile(sitePackages() + "/llm/a,b \"q\".py", "x");
    writeFile(sitePackages() + "/llm/abs.py", "x");
    auto files = recordedFiles(distInfo());
    ASSERT_EQ(files.refusal, std::nullopt);
    EXPECT_NE(std::find(files.targets.begin(), files.targets.end(), sitePackages() + "/llm"),
              files.targets.end());
}

TEST_F(PythonPackageUninstallTest, PipUserInstallLosesExactlyItsFilesWithTheShieldOn) {
    installLlm();
    writeFile(sitePackages() + "/requests/__init__.py", "x");
    writeFile(sitePackages() + "/llm/__pycache__/cli.cpython-312.pyc", "later");
    writeFile(at("~/.local/bin/other-tool"), "", 0755);
    InodeLedger ledger;
    auto plan = service().plan(llmRule(), true, same, {}, ledger);
    EXPECT_TRUE(plan.notices.empty());
    std::vector<std::string> planned;
    for (const auto& target : plan.targets) planned.push_back(target.path);
    EXPECT_EQ(std::count(planned.begin(), planned.end(), at("~/.local/bin/llm")), 1)
        << "the rule's command and the RECORD's are one target";
    for (const char* whole : {"/llm-0.13.dist-info", "/llm/__init__.py", "/llm/cli.py"}) {
        EXPECT_NE(std::find(planned.begin(), planned.end(), sitePackages() + whole), planned.end()) << whole;
    }
    auto result = service().uninstall(llmRule(), true, same);
    EXPECT_TRUE(result.succeeded()) << joinStrings(result.deletionReport.failures, "\n");
    for (const auto& file : kLlmFiles) EXPECT_FALSE(exists(sitePackages() + "/" + file.path)) << file.path;
    EXPECT_FALSE(exists(distInfo()));
    EXPECT_TRUE(exists(sitePackages() + "/llm/__pycache__/cli.cpython-312.pyc")) << "not listed, not ours";
    EXPECT_TRUE(exists(sitePackages() + "/requests/__init__.py"));
    EXPECT_TRUE(exists(at("~/.local/bin/other-tool")));
    EXPECT_EQ(result.presence, InstallationPresence::absent);
}

TEST_F(PythonPackageUninstallTest, AnUnreadableRecordKeepsThePackageAndSaysWhy) {
    installLlm("../../../../.ssh/id_ed25519,,\r\n");
    writeFile(at("~/.ssh/id_ed25519"), "key");
    InodeLedger ledger;
    auto plan = service().plan(llmRule(), false, same, {}, ledger);
    ASSERT_EQ(plan.notices.size(), 1u);
    EXPECT_EQ(plan.notices[0].rfind(distInfo() + ": kept, ", 0), 0u) << plan.notices[0];
    auto result = service().uninstall(llmRule(), false, same);
    EXPECT_TRUE(exists(at("~/.ssh/id_ed25519")));
    EXPECT_TRUE(exists(sitePackages() + "/llm/cli.py"));
    EXPECT_EQ(result.notices, plan.notices);
    EXPECT_NE(std::find(result.remainingDataPaths.begin(), result.remainingDataPaths.end(), distInfo()),
              result.remainingDataPaths.end());
    EXPECT_FALSE(exists(at("~/.local/bin/llm"))) << "the rule's own command still goes";
}

// pipx and uv keep the program in an environment of its own and link ~/.local/bin/NAME into it;
// the environment is the installed program, so the Shield keeps nothing of it but credentials.
TEST_F(PythonPackageUninstallTest, PipxAndUvEnvironmentsAreTheInstalledProgram) {
    struct Row {
        const char* tool;
        const char* rule;
        std::string environment;
    };
    const Row rows[] = {
        {"pipx", "LLM CLI", "~/.local/share/pipx/venvs/llm"},
        {"uv", "LLM CLI", "~/.local/share/uv/tools/llm"},
        {"pipx", "OpenAI CLI / Python", "~/.local/share/pipx/venvs/openai"},
        {"uv", "vLLM", "~/.local/share/uv/tools/vllm"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.tool) + " " + row.rule);
        std::string command = lastComponent(row.environment);
        std::string venv = at(row.environment);
        writeFile(venv + "/pyvenv.cfg", "home = /usr/bin\ninclude-system-site-packages = false\n");
        writeFile(venv + "/lib/python3.11/site-packages/" + command + "/__init__.py", "x");
        writeFile(venv + "/bin/" + command, "#!" + venv + "/bin/python\n", 0755);
        testing::makeDirectories(at("~/.local/bin"));
        ASSERT_EQ(symlink((venv + "/bin/" + command).c_str(), at("~/.local/bin/" + command).c_str()), 0);
        auto expand = [this](const std::string& path) { return this->expand(path); };
        auto rule = ApplicationDetectionRegistry::rule(row.rule);
        EXPECT_EQ(InstallationDetector().presence(rule, expand), InstallationPresence::installed);
        auto result = service().uninstall(rule, true, expand);
        EXPECT_TRUE(result.succeeded()) << joinStrings(result.deletionReport.failures, "\n");
        EXPECT_FALSE(exists(venv));
        EXPECT_FALSE(exists(at("~/.local/bin/" + command)));
    }
}

}  // namespace
}  // namespace tarnwick
