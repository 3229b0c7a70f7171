#include "deletion/CredentialContent.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "deletion/InodeLedger.h"
#include "deletion/SafeDeletionEngine.h"
#include "platform/AccessTimes.h"
#include "platform/UniqueFd.h"
#include "support/ScratchHome.h"
#include "trash/TrashTestSupport.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

const std::string kBase64Line = "MIIEowIBAAKCAQEAx1yQ8mZ3p0b5aW2Tq9c4Jk7hL1sD0fVnR6eYtU2oPqA9bC3dE5fG\n";

std::string pem(const std::string& label, const std::string& headers = "") {
    return "-----BEGIN " + label + "-----\n" + headers + kBase64Line + kBase64Line + "-----END " + label +
           "-----\n";
}

const std::string kServiceAccount = R"({
  "type": "service_account",
  "project_id": "my-project-123456",
  "private_key_id": "1a2b3c4d5e6f00112233445566778899aabbccdd",
  "private_key": "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7\n-----END PRIVATE KEY-----\n",
  "client_email": "runner@my-project-123456.iam.gserviceaccount.com",
  "client_id": "123456789012345678901"
}
)";

const std::string kKubeconfigHead = R"(apiVersion: v1
clusters:
- cluster:
    certificate-authority-data: LS0tLS1CRUdJTiBDRVJUSUZJQ0FURS0tLS0tCg==
    server: https://10.0.0.1:6443
  name: kind
contexts:
- context:
    cluster: kind
    user: kind
  name: kind
current-context: kind
kind: Config
preferences: {}
users:
- name: kind
  user:
)";

struct ContentRow {
    const char* name;
    std::string contents;
    std::optional<std::string_view> kind;
};

TEST(CredentialContent, RecognisesSecretsByTheirFirstBytes) {
    const ContentRow rows[] = {
        {"PEM RSA key", pem("RSA PRIVATE KEY"), "a private key"},
        {"PKCS #8 key", pem("PRIVATE KEY"), "a private key"},
        {"encrypted PKCS #8 key", pem("ENCRYPTED PRIVATE KEY"), "a private key"},
        {"EC key after its parameters",
         "-----BEGIN EC PARAMETERS-----\nBggqhkjOPQMBBw==\n-----END EC PARAMETERS-----\n" +
             pem("EC PRIVATE KEY"),
         "a private key"},
        {"legacy encrypted PEM",
         pem("RSA PRIVATE KEY", "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,0011223344556677\n\n"),
         "a private key"},
        {"OpenSSH key",
         "-----BEGIN OPENSSH PRIVATE "
         "KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n",
         "a private key"},
        {"key with Windows line ends", "-----BEGIN RSA PRIVATE KEY-----\r\n" + kBase64Line, "a private key"},
        {"armoured PGP secret key", pem("PGP PRIVATE KEY BLOCK", "Comment: backup\n\n"), "a private key"},
        {"SSH2 key",
         "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\nComment: \"me\"\nP2/56wAAA+4AAAA3aWYtbW9k\n",
         "a private key"},
        {"PuTTY key", "PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\n", "a private key"},
        {"key in a JSON value",
         R"({"ssh": {"key": "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"}})",
         "a private key"},
        {"key cut right after its header", "-----BEGIN RSA PRIVATE KEY-----", "a private key"},
        {"service account key", kServiceAccount, "a service account key"},
        {"service account key on one line",
         R"({"type":"service_account","private_key":"-----BEGIN PRIVATE KEY-----\nMIIE"})",
         "a service account key"},
        {"kubeconfig with a client key",
         kKubeconfigHead +
             "    client-certificate-data: LS0tLS1CRUdJTg==\n    client-key-data: LS0tLS1CRUdJTg==\n",
         "a Kubernetes config with credentials"},
        {"kubeconfig with a token", kKubeconfigHead + "    token: eyJhbGciOiJSUzI1NiIsImtpZCI6IiJ9\n",
         "a Kubernetes config with credentials"},
        {"kubeconfig as JSON", R"({"kind": "Config", "users": [{"name": "a", "user": {"token": "abc"}}]})",
         "a Kubernetes config with credentials"},

        {"public key", pem("PUBLIC KEY"), std::nullopt},
        {"certificate", pem("CERTIFICATE"), std::nullopt},
        {"OpenSSH public key", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHk7 me@host\n", std::nullopt},
        {"code that spells out a header", "const head = '-----BEGIN RSA PRIVATE KEY-----\\n' + body;\n",
         std::nullopt},
        {"code with the header on its own line", "lines.push(\n'-----BEGIN PRIVATE KEY-----',\nbody);\n",
         std::nullopt},
        {"service account without a key",
         R"({"type": "service_account", "private_key_id": "abc", "client_email": "a@b.iam.gserviceaccount.com"})",
         std::nullopt},
        {"service account with an empty key", R"({"type": "service_account", "private_key": ""})",
         std::nullopt},
        {"private key of another type", R"({"type": "module", "private_key_id": "x"})", std::nullopt},
        {"kubeconfig whose user runs a plugin", kKubeconfigHead + "    exec:\n      command: aws\n",
         std::nullopt},
        {"workflow with a token", "steps:\n  - uses: actions/checkout@v4\n    with:\n      token: abc\n",
         std::nullopt},
        {"empty", "", std::nullopt},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(credentialContentKind(row.contents), row.kind);
    }
}

// One folder of files named for nothing, each kept or not by what it holds, beside name cases.
struct FileRow {
    const char* name;
    std::string contents;
    const char* reason;  // nullptr: removed
};

std::vector<FileRow> fileRows() {
    std::string padded = std::string(kCredentialContentHeadSize, '#') + "\n" + pem("RSA PRIVATE KEY");
    std::string large = pem("RSA PRIVATE KEY") + std::string(2 * 1024 * 1024, 'x');
    return {
        {"deploy_key", "", "credential: SSH deploy key"},
        {"kubeconfig.yaml", "", "credential: Kubernetes cluster credentials"},
        {"my-project-123456-1a2b3c4d5e6f.json", "{}", "credential: Google Cloud service account key"},
        {"secring.gpg", "", "credential: GnuPG secret keyring"},
        {".terraformrc", "", "credential: Terraform CLI credentials"},
        {"terraform.tfstate", "{}", "credential: Terraform state"},
        {"rclone.conf", "", "credential: rclone remote credentials"},
        {"backup", pem("OPENSSH PRIVATE KEY"), "credential: content looks like a private key"},
        {"runner", kServiceAccount, "credential: content looks like a service account key"},
        {"cluster", kKubeconfigHead + "    client-key-data: LS0t\n",
         "credential: content looks like a Kubernetes config with credentials"},
        {"id_rsa_public", "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAABAQ me@host\n", nullptr},
        {"server-cert", pem("CERTIFICATE"), nullptr},
        {"account.json", R"({"type": "service_account", "client_email": "a@b"})", nullptr},
        {"key-after-4KiB", padded, nullptr},
        {"large-key", large, nullptr},
        {"empty", "", nullptr},
        {"module.js", "module.exports = {};\n", nullptr},
        {"fixture.js", pem("RSA PRIVATE KEY"), nullptr},  // code is not looked into
        {"notes.TXT", pem("RSA PRIVATE KEY"), "credential: content looks like a private key"},
    };
}

std::map<std::string, std::string> keptInside(const DeletionReport& report, const std::string& folder) {
    std::map<std::string, std::string> kept;
    for (const auto& path : report.preserved) {
        auto reason = report.preservationReasons.find(path);
        kept[path.substr(folder.size() + 1)] =
            reason == report.preservationReasons.end() ? "" : reason->second;
    }
    return kept;
}

// The plan, the run and a move to the Trash keep the same files for the same reasons.
TEST(CredentialContent, ShieldKeepsByNameAndContentAlikeInPlanRunAndTrash) {
    std::map<std::string, std::string> expected;
    for (const auto& row : fileRows()) {
        if (row.reason != nullptr) expected[std::string("lib/") + row.name] = row.reason;
    }
    for (const char* mode : {"plan", "delete", "trash"}) {
        SCOPED_TRACE(mode);
        ScratchDirectory dir("content");
        std::string target = dir / "tool";
        for (const auto& row : fileRows()) writeFile(target + "/lib/" + row.name, row.contents);
        // Neither a link to a key nor a FIFO is opened: the link goes as a link, the FIFO as a FIFO.
        writeFile(dir / "outside/id", pem("RSA PRIVATE KEY"));
        ASSERT_EQ(symlink((dir / "outside/id").c_str(), (target + "/lib/link").c_str()), 0);
        ASSERT_EQ(mkfifo((target + "/lib/pipe").c_str(), 0644), 0);

        DeletionReport report;
        testing::TrashHome home(dir.path());
        if (std::string(mode) == "plan") {
            InodeLedger ledger;
            report = SafeDeletionEngine().planItem(target, true, {}, false, ledger).report;
        } else if (std::string(mode) == "delete") {
            report = SafeDeletionEngine().deleteItem(target, true);
        } else {
            auto session = home.session();
            report = SafeDeletionEngine().movingToTrash(session).deleteItem(target, true);
            (void)session->finish();
        }
        EXPECT_TRUE(report.failures.empty()) << report.failures.front();
        EXPECT_EQ(keptInside(report, target), expected);
        if (std::string(mode) != "plan") {
            for (const auto& row : fileRows()) {
                EXPECT_EQ(access((target + "/lib/" + row.name).c_str(), F_OK) == 0, row.reason != nullptr)
                    << row.name;
            }
            EXPECT_NE(access((target + "/lib/link").c_str(), F_OK), 0);
            EXPECT_EQ(access((dir / "outside/id").c_str(), F_OK), 0);
        }
    }
}

// A target that is itself a file is looked into as a file inside a folder is, by plan, run and move.
TEST(CredentialContent, AFileTargetHoldingAKeyIsKeptWithTheShieldOn) {
    for (const char* mode : {"plan", "delete", "trash"}) {
        for (bool shield : {true, false}) {
            SCOPED_TRACE(std::string(mode) + (shield ? ", Shield on" : ", Shield off"));
            ScratchDirectory dir("content");
            const std::string target = dir / "backup";
            writeFile(target, pem("OPENSSH PRIVATE KEY"));
            testing::TrashHome home(dir.path());
            DeletionReport report;
            if (std::string(mode) == "plan") {
                InodeLedger ledger;
                report = SafeDeletionEngine().planItem(target, shield, {}, false, ledger).report;
            } else if (std::string(mode) == "delete") {
                report = SafeDeletionEngine().deleteItem(target, shield);
            } else {
                auto session = home.session();
                report = SafeDeletionEngine().movingToTrash(session).deleteItem(target, shield);
                (void)session->finish();
            }
            EXPECT_TRUE(report.failures.empty()) << report.failures.front();
            if (shield) {
                EXPECT_EQ(report.preservationReasons[target], "credential: content looks like a private key");
            } else {
                EXPECT_EQ(report.removed.paths(), std::vector<std::string>{target});
            }
            if (std::string(mode) != "plan") {
                EXPECT_EQ(access(target.c_str(), F_OK) == 0, shield);
            }
        }
    }
}

// The names above as a name-only matcher sees them: the content rows go.
TEST(CredentialContent, NameOnlyMatcherOpensNothing) {
    ScratchDirectory dir("content");
    std::string target = dir / "tool";
    writeFile(target + "/backup", pem("OPENSSH PRIVATE KEY"));
    writeFile(target + "/deploy_key", "");
    auto report = SafeDeletionEngine(CredentialMatcher(CredentialLook::namesOnly)).deleteItem(target, true);
    EXPECT_EQ(keptInside(report, target),
              (std::map<std::string, std::string>{{"deploy_key", "credential: SSH deploy key"}}));
}

TEST(CredentialContent, AFileThatCannotBeReadIsKept) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ScratchDirectory dir("content");
    writeFile(dir / "sealed", "anything", 0);
    UniqueFd folder(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(credentialContentReason(folder.get(), "sealed", DT_REG),
              std::optional<std::string>("content could not be read (Permission denied)"));
    EXPECT_EQ(credentialContentReason(folder.get(), "sealed", DT_UNKNOWN),
              std::optional<std::string>("content could not be read (Permission denied)"));
    EXPECT_EQ(credentialContentReason(folder.get(), "missing", DT_REG), std::nullopt);
}

// Sets `path`'s access time ten days back, so that a plain read moves it even under relatime.
void ageAccess(const std::string& path) {
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    struct timespec times[2] = {info.st_atim, info.st_mtim};
    times[0].tv_sec -= 10 * 24 * 3600;
    times[1].tv_sec -= 20 * 24 * 3600;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

long long accessSeconds(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_atim.tv_sec) : -1;
}

// Looking into files for secrets must not make the tool they belong to look used today.
TEST(CredentialContent, AShieldOnPlanLeavesTheAccessTimesOfWhatItReadsAlone) {
    ScratchDirectory dir("content");
    if (recordsAccessTimes(dir.path()) == false) GTEST_SKIP() << "the scratch folder's mount is noatime";
    const std::string control = dir / "control.txt";
    writeFile(control, "plain text\n");
    ageAccess(control);
    const long long controlBefore = accessSeconds(control);
    {
        UniqueFd fd(open(control.c_str(), O_RDONLY | O_CLOEXEC));
        char byte;
        ASSERT_EQ(read(fd.get(), &byte, 1), 1);
    }
    if (accessSeconds(control) == controlBefore)
        GTEST_SKIP() << "a plain read does not move access times here";

    const std::string target = dir / "tool";
    const std::map<std::string, std::string> files = {{"id_backup", pem("OPENSSH PRIVATE KEY")},
                                                      {"settings.conf", "colour = blue\n"}};
    std::map<std::string, long long> before;
    for (const auto& [name, contents] : files) {
        writeFile(target + "/" + name, contents);
        ageAccess(target + "/" + name);
        before[name] = accessSeconds(target + "/" + name);
    }
    InodeLedger ledger;
    auto report = SafeDeletionEngine().planItem(target, true, {}, false, ledger).report;
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(report.preserved, std::vector<std::string>{target + "/id_backup"}) << "the key was read";
    for (const auto& [name, seconds] : before) EXPECT_EQ(accessSeconds(target + "/" + name), seconds) << name;
}

}  // namespace
}  // namespace tarnwick
