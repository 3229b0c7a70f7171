#include "deletion/CredentialMatcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "deletion/CredentialClasses.h"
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
        {"/Users/someone/certs/server.pem", true},
        {"/Users/someone/.key", true},
        {"/x/REFRESH_TOKEN", true},
        {"/x/api-key", true},
        {"/x/keys.txt/", true},
        {"relative/credentials", true},
        {"/x/\xE2\x84\xAA"
         "eys.txt",
         true},  // KELVIN SIGN lower-cases to k
        {"/x/\xFF\xFE.key", true},
        {"/x/\xFF\xFE", false},
        {"/", false},
        {"", false},
    };
    CredentialMatcher matcher;
    for (const auto& c : cases) EXPECT_EQ(matcher.isCredential(c.path), c.credential) << c.path;
}

TEST(CredentialMatcher, RecognisesEachClassOfSecret) {
    const struct {
        const char* name;
        const char* path;
        const char* reason;
    } cases[] = {
        {"SSH key outside .ssh", "/h/proj/id_rsa", "SSH private key"},
        {"SSH DSA key", "/h/backup/ID_DSA", "SSH private key"},
        {"SSH ECDSA key", "/h/x/id_ecdsa", "SSH private key"},
        {"SSH security-key key", "/h/x/id_ed25519_sk", "SSH private key"},
        {"Ollama's own key", "/h/.ollama/id_ed25519", "SSH private key"},
        {"SSH1 identity", "/h/.ssh/identity", "SSH private key"},
        {"PuTTY key", "/h/keys/server.PPK", "PuTTY private key"},
        {"anything in .ssh", "/h/.ssh/config", "SSH folder"},
        {"anything in .gnupg", "/h/.gnupg/pubring.kbx", "GnuPG folder"},
        {"PEM file", "/h/certs/server.pem", "PEM key or certificate"},
        {"key file", "/h/certs/server.key", "private key"},
        {"PKCS 12", "/h/certs/client.p12", "PKCS #12 key store"},
        {"PFX", "/h/certs/client.pfx", "PKCS #12 key store"},
        {"PKCS 8 (App Store key)", "/h/keys/AuthKey_ABC123.p8", "PKCS #8 private key"},
        {"Java key store", "/h/signing/release.jks", "Java key store"},
        {"Android key store", "/h/.android/debug.keystore", "Java key store"},
        {"OpenVPN profile", "/h/vpn/work.ovpn", "OpenVPN profile"},
        {"netrc", "/h/.netrc", "netrc login file"},
        {"Windows netrc", "/h/_netrc", "netrc login file"},
        {"npm token", "/h/tool/.npmrc", "npm registry token"},
        {"Yarn token", "/h/proj/.yarnrc.yml", "Yarn registry token"},
        {"PyPI token", "/h/.pypirc", "PyPI upload token"},
        {"pip index login", "/h/.config/pip/pip.conf", "pip index credentials"},
        {"RubyGems key", "/h/.gem/credentials", "RubyGems API key"},
        {"Cargo token", "/h/.cargo/credentials.toml", "Cargo registry token"},
        {"old Cargo token", "/h/.cargo/credentials", "Cargo registry token"},
        {"Git credentials", "/h/.git-credentials", "Git stored credentials"},
        {"Git cookies", "/h/.gitcookies", "Git cookie credentials"},
        {"Docker login", "/h/.docker/config.json", "Docker registry login"},
        {"Composer login", "/h/.composer/auth.json", "Composer registry login"},
        {"Maven master password", "/h/.m2/settings-security.xml", "Maven master password"},
        {"Maven servers", "/h/.m2/settings.xml", "Maven server passwords"},
        {"Gradle properties", "/h/.gradle/gradle.properties", "Gradle credentials"},
        {"NuGet feeds", "/h/.nuget/NuGet/NuGet.Config", "NuGet feed credentials"},
        {".env", "/h/proj/.env", "environment file"},
        {".env.local", "/h/proj/.env.local", "environment file"},
        {".env.production", "/h/proj/.env.production", "environment file"},
        {".env.development", "/h/proj/.env.development", "environment file"},
        {".env.*.local", "/h/proj/.env.staging.local", "environment file"},
        {"named env file", "/h/proj/secrets.env", "environment file"},
        {"direnv", "/h/proj/.envrc", "direnv environment file"},
        {"credentials.json", "/h/app/credentials.json", "stored credentials"},
        {".credentials.json", "/h/.claude/.credentials.json", "stored credentials"},
        {"token.json", "/h/app/token.json", "OAuth token"},
        {"tokens.json", "/h/app/tokens.json", "OAuth token"},
        {"auth.json", "/h/.codex/auth.json", "stored login"},
        {"oauth_creds.json", "/h/.gemini/oauth_creds.json", "OAuth credentials"},
        {"other OAuth file", "/h/app/oauth2_tokens.json", "OAuth credentials"},
        {"OAuth client secret", "/h/app/client_secret_123.apps.googleusercontent.com.json",
         "OAuth client secret"},
        {"service account, prefix", "/h/keys/service-account-prod.json", "service account key"},
        {"service account, suffix", "/h/keys/my-project-service-account.json", "service account key"},
        {"gcloud ADC", "/h/.config/gcloud/application_default_credentials.json",
         "Google Cloud application default credentials"},
        {"Hugging Face tokens", "/h/.cache/huggingface/stored_tokens", "Hugging Face access tokens"},
        {"Hugging Face token", "/h/.cache/huggingface/token", "access token"},
        {"Copilot token", "/h/.config/github-copilot/hosts.json", "GitHub Copilot token"},
        {"secrets file", "/h/app/.streamlit/secrets.toml", "secrets file"},
        {"KeePass", "/h/Documents/Passwords.kdbx", "KeePass password database"},
        {"old KeePass", "/h/Documents/old.kdb", "KeePass password database"},
        {"keychain", "/h/Library/Keychains/login.keychain-db", "macOS keychain"},
        {"keychains folder", "/h/Library/Keychains/UUID/keychain-2.db", "macOS keychains folder"},
        {"keyring file", "/h/.local/share/keyrings/login.keyring", "keyring"},
        {"keyrings folder", "/h/.local/share/keyrings/user.keystore.bak", "keyrings folder"},
        {"pass store", "/h/.password-store/mail/work.gpg", "pass password store"},
        {"1Password data", "/h/.config/1Password/settings/settings.json", "1Password data"},
        {"Bitwarden CLI data", "/h/.config/Bitwarden CLI/data.json", "Bitwarden data"},
        {"AWS keys", "/h/.aws/credentials", "AWS access keys"},
        {"AWS config", "/h/.aws/config", "AWS CLI configuration"},
        {"AWS SSO cache", "/h/.aws/sso/cache/abc.json", "AWS cached session tokens"},
        {"Azure tokens", "/h/.azure/accessTokens.json", "Azure CLI access tokens"},
        {"Azure MSAL cache", "/h/.azure/msal_token_cache.json", "Azure token cache"},
        {"gcloud credentials", "/h/.config/gcloud/credentials.db", "Google Cloud credentials"},
        {"gcloud tokens", "/h/.config/gcloud/access_tokens.db", "Google Cloud access tokens"},
        {"gcloud legacy", "/h/.config/gcloud/legacy_credentials/me@x.com/adc.json",
         "Google Cloud credentials"},
        {"kube config", "/h/.kube/config", "Kubernetes cluster credentials"},
        {"Terraform token", "/h/.terraform.d/credentials.tfrc.json", "Terraform Cloud token"},
        {"GitHub CLI", "/h/.config/gh/hosts.yml", "GitHub CLI token"},
        {"hub", "/h/.config/hub", "hub GitHub token"},
        {"Vault", "/h/.vault-token", "Vault token"},
        {"Boto", "/h/.boto", "Boto credentials"},
        {"s3cmd", "/h/.s3cfg", "s3cmd credentials"},
        {"Databricks", "/h/.databrickscfg", "Databricks token"},
        {"PostgreSQL", "/h/.pgpass", "PostgreSQL passwords"},
        {"MySQL", "/h/.my.cnf", "MySQL login"},
        {"licence", "/h/app/product.lic", "licence key"},
        {"token file", "/h/app/cli.token", "token file"},
        {"API keys", "/h/llm/keys.txt", "API keys"},
        {"CA bundle kept inside .ssh", "/h/.ssh/cacert.pem", "SSH folder"},
        {"deploy key", "/h/ci/deploy_key", "SSH deploy key"},
        {"kubeconfig file", "/h/cluster/kubeconfig.yaml", "Kubernetes cluster credentials"},
        {"kubeconfig, short extension", "/h/cluster/kubeconfig.yml", "Kubernetes cluster credentials"},
        {"named kubeconfig", "/h/cluster/staging.kubeconfig", "Kubernetes cluster credentials"},
        {"Cloud console key download", "/h/Downloads/my-project-123456-1a2b3c4d5e6f.json",
         "Google Cloud service account key"},
        {"Cloud console key download, capitals", "/h/keys/PROJ-1A2B3C4D5E6F.JSON",
         "Google Cloud service account key"},
        {"Firebase key download", "/h/app/shop-3f2a1-firebase-adminsdk-fbsvc-d9dd93623b.json",
         "Firebase service account key"},
        {"GnuPG 1 secret keyring", "/h/backup/secring.gpg", "GnuPG secret keyring"},
        {"Terraform CLI config", "/h/.terraformrc", "Terraform CLI credentials"},
        {"Terraform state", "/h/infra/terraform.tfstate", "Terraform state"},
        {"Terraform state backup", "/h/infra/terraform.tfstate.backup", "Terraform state"},
        {"rclone config", "/h/.config/rclone/rclone.conf", "rclone remote credentials"},
    };
    CredentialMatcher matcher;
    for (const auto& c : cases) {
        EXPECT_EQ(matcher.credentialReason(c.path), std::optional<std::string>(c.reason)) << c.name;
        EXPECT_TRUE(matcher.isCredential(c.path)) << c.name;
    }
}

TEST(CredentialMatcher, LeavesLookalikesAlone) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"JSON with key in its name", "/h/app/keyboard.json"},
        {"key inside a word", "/h/monkey.txt"},
        {"readme", "/h/app/README.md"},
        {"Python module named env", "/h/app/env.py"},
        {"conda environment", "/h/proj/environment.yml"},
        {"image of a key", "/h/icons/key.png"},
        {"public SSH key", "/h/keys/id_rsa.pub"},
        {"authorized keys outside .ssh", "/h/backup/authorized_keys"},
        {"known hosts outside .ssh", "/h/backup/known_hosts"},
        {"public certificate", "/h/certs/server.crt"},
        {"DER certificate", "/h/certs/root.der"},
        {"certifi CA bundle", "/h/venv/lib/python3.12/site-packages/certifi/cacert.pem"},
        {"grpc CA bundle", "/h/venv/lib/python3.12/site-packages/grpc/_cython/_credentials/roots.pem"},
        {"env template", "/h/proj/.env.example"},
        {"env sample", "/h/proj/.env.SAMPLE"},
        {"tokenizer", "/h/models/llama/tokenizer.json"},
        {"special tokens", "/h/models/llama/special_tokens_map.json"},
        {"model config.json", "/h/models/llama/config.json"},
        {"tool config", "/h/.codex/config"},
        {"hosts.yml elsewhere", "/h/app/hosts.yml"},
        {"credentials.toml elsewhere", "/h/app/credentials.toml"},
        {"project gradle.properties", "/h/proj/gradle.properties"},
        {"project settings.xml", "/h/proj/settings.xml"},
        {"virtual environment pip.conf", "/h/venv/pip.conf"},
        {"azure.identity package", "/h/venv/lib/python3.12/site-packages/azure/identity"},
        {"keyrings.alt package", "/h/venv/lib/python3.12/site-packages/keyrings"},
        {"botocore credentials module", "/h/venv/lib/python3.12/site-packages/botocore/credentials.py"},
        {"OAuth module", "/h/venv/lib/python3.12/site-packages/oauthlib/oauth2.py"},
        {"virtual environment", "/h/proj/.venv"},
        {"weights", "/h/models/model.safetensors"},
        {"notes about tokens", "/h/notes/token.txt"},
        {"file inside a credential-named file's folder", "/h/x/auth.json/inner"},
        {"11 hex digits", "/h/app/my-project-1a2b3c4d5e6.json"},
        {"13 hex digits", "/h/app/my-project-1a2b3c4d5e6f7.json"},
        {"12 digits that are not hex", "/h/app/my-project-1a2b3c4d5e6g.json"},
        {"hex digits without the dash", "/h/app/manifest1a2b3c4d5e6f.json"},
        {"public deploy key", "/h/ci/deploy_key.pub"},
        {"Terraform plan of variables", "/h/infra/variables.tf"},
        {"public keyring", "/h/backup/pubring.gpg"},
    };
    CredentialMatcher matcher;
    for (const auto& c : cases) {
        EXPECT_EQ(matcher.credentialReason(c.path), std::nullopt) << c.name;
        EXPECT_FALSE(matcher.isCredential(c.path)) << c.name;
    }
}

TEST(CredentialMatcher, EntryDecisionUsesTheHoldingFolder) {
    const struct {
        const char* name;
        const char* folder;
        const char* entry;
        bool credential;
    } cases[] = {
        {"AWS keys", ".aws", "credentials", true},
        {"AWS config, upper case", ".AWS", "CONFIG", true},
        {"config elsewhere", "project", "config", false},
        {"Docker login", ".docker", "config.json", true},
        {"config.json without a folder", "", "config.json", false},
        {"GitHub CLI", "gh", "hosts.yml", true},
        {"name alone suffices", "anything", "id_rsa", true},
        {"keyrings folder", "share", "keyrings", true},
        {"keyrings package", "site-packages", "keyrings", false},
        {"lookalike in any folder", "certifi", "cacert.pem", false},
    };
    CredentialMatcher matcher;
    for (const auto& c : cases) {
        EXPECT_EQ(matcher.isCredentialEntry(c.folder, c.entry), c.credential) << c.name;
        EXPECT_EQ(matcher.credentialEntryReason(c.folder, c.entry).has_value(), c.credential) << c.name;
        EXPECT_EQ(matcher.isCredential(std::string("/h/") + c.folder + "/" + c.entry), c.credential)
            << c.name;
    }
    EXPECT_FALSE(matcher.isCredentialName("credentials.toml"));
    EXPECT_TRUE(matcher.isCredentialEntry(".cargo", "credentials.toml"));
}

// Every row is reachable with its own reason, and patterns follow the table's rules.
TEST(CredentialMatcher, EveryClassAnswersWithItsOwnReason) {
    CredentialMatcher matcher;
    std::set<std::string_view> seen;
    for (const auto& row : credentialClasses()) {
        std::string pattern(row.pattern);
        SCOPED_TRACE(pattern);
        EXPECT_TRUE(seen.insert(row.pattern).second) << "listed twice";
        EXPECT_EQ(lowercasedName(pattern), pattern);
        EXPECT_FALSE(row.reason.empty());
        size_t slash = pattern.find('/');
        EXPECT_EQ(pattern.find('/', slash == std::string::npos ? 0 : slash + 1), std::string::npos);
        std::string sample;
        for (char c : pattern) sample += c == '*' ? 'q' : c == '#' ? 'a' : c;
        std::string path = "/h/" + sample;
        EXPECT_EQ(matcher.credentialReason(path), std::optional<std::string>(row.reason));
        if (row.scope == CredentialScope::Folder) {
            EXPECT_EQ(matcher.credentialReason(path + "/plain.txt"), std::optional<std::string>(row.reason));
        }
    }
    for (auto name : publicLookalikeNames()) {
        EXPECT_FALSE(matcher.isCredentialName(name)) << name;
        EXPECT_EQ(lowercasedName(name), name);
    }
}

TEST(CredentialMatcher, NameDecisionMatchesPathDecisionForOneComponent) {
    CredentialMatcher matcher;
    for (const char* name : {".ssh", ".GnuPG", "auth.json", "x.token", "settings.json", "a", "id_rsa",
                             ".env.local", "cacert.pem", "key.png", ".password-store"}) {
        EXPECT_EQ(matcher.isCredentialName(name), matcher.isCredential(std::string("/d/") + name)) << name;
        EXPECT_EQ(matcher.credentialNameReason(name), matcher.credentialReason(std::string("/d/") + name))
            << name;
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
