#include "deletion/CredentialClasses.h"

#include <array>

namespace tarnwick {

namespace {

constexpr auto F = CredentialScope::File;
constexpr auto D = CredentialScope::Folder;

// Left out on purpose: *.crt, *.cer and *.der (public certificates in practice; DER private keys are
// named *.key, *.p8 or *.pk8), *.pub and authorized_keys (public keys), known_hosts.
constexpr std::array kClasses = {
    // SSH and GnuPG
    CredentialClass{"id_rsa", F, "SSH private key"},
    CredentialClass{"id_dsa", F, "SSH private key"},
    CredentialClass{"id_ecdsa", F, "SSH private key"},
    CredentialClass{"id_ed25519", F, "SSH private key"},
    CredentialClass{"id_ecdsa_sk", F, "SSH private key"},
    CredentialClass{"id_ed25519_sk", F, "SSH private key"},
    CredentialClass{"id_xmss", F, "SSH private key"},
    CredentialClass{"deploy_key", F, "SSH deploy key"},
    CredentialClass{".ssh/identity", F,
                    "SSH private key"},  // alone it names Python packages (azure/identity)
    CredentialClass{"*.ppk", F, "PuTTY private key"},
    CredentialClass{".ssh", D, "SSH folder"},
    CredentialClass{".gnupg", D, "GnuPG folder"},
    CredentialClass{"secring.gpg", F, "GnuPG secret keyring"},

    // TLS and other key stores
    CredentialClass{"*.pem", F, "PEM key or certificate"},
    CredentialClass{"*.key", F, "private key"},  // Keynote documents share it: kept too
    CredentialClass{"*.p12", F, "PKCS #12 key store"},
    CredentialClass{"*.pfx", F, "PKCS #12 key store"},
    CredentialClass{"*.p8", F, "PKCS #8 private key"},
    CredentialClass{"*.pk8", F, "PKCS #8 private key"},
    CredentialClass{"*.jks", F, "Java key store"},
    CredentialClass{"*.keystore", F, "Java key store"},
    CredentialClass{"*.ovpn", F, "OpenVPN profile"},  // usually embeds the client key

    // Login files and package registry tokens
    CredentialClass{".netrc", F, "netrc login file"},
    CredentialClass{"_netrc", F, "netrc login file"},
    CredentialClass{".npmrc", F, "npm registry token"},
    CredentialClass{".yarnrc.yml", F, "Yarn registry token"},
    CredentialClass{".pypirc", F, "PyPI upload token"},
    CredentialClass{"pip/pip.conf", F, "pip index credentials"},  // the user's own, where private indexes go
    CredentialClass{".pip/pip.conf", F, "pip index credentials"},
    CredentialClass{".gem/credentials", F, "RubyGems API key"},
    CredentialClass{".cargo/credentials", F, "Cargo registry token"},
    CredentialClass{".cargo/credentials.toml", F, "Cargo registry token"},
    CredentialClass{".git-credentials", F, "Git stored credentials"},
    CredentialClass{".gitcookies", F, "Git cookie credentials"},
    CredentialClass{".docker/config.json", F, "Docker registry login"},
    CredentialClass{".composer/auth.json", F, "Composer registry login"},
    CredentialClass{"composer/auth.json", F, "Composer registry login"},
    CredentialClass{"settings-security.xml", F, "Maven master password"},
    CredentialClass{".m2/settings.xml", F, "Maven server passwords"},
    CredentialClass{".gradle/gradle.properties", F,
                    "Gradle credentials"},  // signing and repository passwords
    CredentialClass{"nuget/nuget.config", F, "NuGet feed credentials"},

    // Environment files
    CredentialClass{".env", F, "environment file"},
    CredentialClass{".env.*", F, "environment file"},
    CredentialClass{"*.env", F, "environment file"},
    CredentialClass{".envrc", F, "direnv environment file"},

    // OAuth, API keys and tokens
    CredentialClass{"credentials", F, "stored credentials"},
    CredentialClass{"credentials.json", F, "stored credentials"},
    CredentialClass{".credentials.json", F, "stored credentials"},
    CredentialClass{"auth.json", F, "stored login"},
    CredentialClass{"oauth_creds.json", F, "OAuth credentials"},
    CredentialClass{"oauth*.json", F, "OAuth credentials"},
    CredentialClass{"client_secret*.json", F, "OAuth client secret"},
    CredentialClass{"token.json", F, "OAuth token"},
    CredentialClass{"tokens.json", F, "OAuth token"},
    CredentialClass{"service-account*.json", F, "service account key"},
    CredentialClass{"service_account*.json", F, "service account key"},
    CredentialClass{"*-service-account.json", F, "service account key"},
    // The name the Google Cloud console gives a downloaded key: the project, then the key's first
    // 12 hex digits. Firebase names its keys after the project and "firebase-adminsdk".
    CredentialClass{"*-############.json", F, "Google Cloud service account key"},
    CredentialClass{"*-firebase-adminsdk-*.json", F, "Firebase service account key"},
    CredentialClass{"keys.txt", F, "API keys"},
    CredentialClass{"api_key", F, "API key"},
    CredentialClass{"api-key", F, "API key"},
    CredentialClass{"token", F, "access token"},
    CredentialClass{"access_token", F, "access token"},
    CredentialClass{"refresh_token", F, "refresh token"},
    CredentialClass{"*.token", F, "token file"},
    CredentialClass{"*.lic", F, "licence key"},
    CredentialClass{"stored_tokens", F, "Hugging Face access tokens"},
    CredentialClass{"github-copilot/hosts.json", F, "GitHub Copilot token"},
    CredentialClass{"github-copilot/apps.json", F, "GitHub Copilot token"},
    CredentialClass{"secrets.json", F, "secrets file"},
    CredentialClass{"secrets.yaml", F, "secrets file"},
    CredentialClass{"secrets.yml", F, "secrets file"},
    CredentialClass{"secrets.toml", F, "secrets file"},
    CredentialClass{".htpasswd", F, "password file"},
    CredentialClass{"wallet.dat", F, "cryptocurrency wallet"},

    // Password databases and keyrings
    CredentialClass{"*.kdbx", F, "KeePass password database"},
    CredentialClass{"*.kdb", F, "KeePass password database"},
    CredentialClass{"*.keychain", F, "macOS keychain"},
    CredentialClass{"*.keychain-db", F, "macOS keychain"},
    CredentialClass{"library/keychains", D, "macOS keychains folder"},
    CredentialClass{"*.keyring", F, "keyring"},
    CredentialClass{"share/keyrings", D, "keyrings folder"},
    CredentialClass{".password-store", D, "pass password store"},
    CredentialClass{"1password", D, "1Password data"},
    CredentialClass{"bitwarden", D, "Bitwarden data"},
    CredentialClass{"bitwarden cli", D, "Bitwarden data"},

    // Cloud and infrastructure command-line tools
    CredentialClass{".aws/credentials", F, "AWS access keys"},
    CredentialClass{".aws/config", F, "AWS CLI configuration"},  // the CLI reads access keys from it too
    CredentialClass{".aws/sso", D, "AWS cached session tokens"},
    CredentialClass{".aws/cli", D, "AWS cached session tokens"},
    CredentialClass{"accesstokens.json", F, "Azure CLI access tokens"},
    CredentialClass{"msal_token_cache*", F, "Azure token cache"},
    CredentialClass{"service_principal_entries*", F, "Azure service principal secrets"},
    CredentialClass{"gcloud/credentials.db", F, "Google Cloud credentials"},
    CredentialClass{"access_tokens.db", F, "Google Cloud access tokens"},
    CredentialClass{"legacy_credentials", D, "Google Cloud credentials"},
    CredentialClass{"application_default_credentials.json", F,
                    "Google Cloud application default credentials"},
    CredentialClass{".kube/config", F, "Kubernetes cluster credentials"},
    CredentialClass{"kubeconfig", F, "Kubernetes cluster credentials"},
    CredentialClass{"kubeconfig.yaml", F, "Kubernetes cluster credentials"},
    CredentialClass{"kubeconfig.yml", F, "Kubernetes cluster credentials"},
    CredentialClass{"*.kubeconfig", F, "Kubernetes cluster credentials"},
    CredentialClass{"credentials.tfrc.json", F, "Terraform Cloud token"},
    CredentialClass{".terraformrc", F, "Terraform CLI credentials"},
    CredentialClass{"terraform.rc", F, "Terraform CLI credentials"},
    CredentialClass{"*.tfstate", F, "Terraform state"},  // holds the secrets of what it manages
    CredentialClass{"*.tfstate.backup", F, "Terraform state"},
    CredentialClass{"rclone.conf", F, "rclone remote credentials"},
    CredentialClass{"gh/hosts.yml", F, "GitHub CLI token"},
    CredentialClass{".config/hub", F, "hub GitHub token"},
    CredentialClass{"doctl/config.yaml", F, "DigitalOcean token"},
    CredentialClass{".vault-token", F, "Vault token"},
    CredentialClass{".boto", F, "Boto credentials"},
    CredentialClass{".s3cfg", F, "s3cmd credentials"},
    CredentialClass{".databrickscfg", F, "Databricks token"},
    CredentialClass{".pgpass", F, "PostgreSQL passwords"},
    CredentialClass{".my.cnf", F, "MySQL login"},
    CredentialClass{".mylogin.cnf", F, "MySQL login"},
};

constexpr std::array<std::string_view, 10> kPublicLookalikes = {
    // CA bundles shipped in Python environments (certifi, grpcio) and distributions
    "cacert.pem",
    "ca-bundle.pem",
    "ca-certificates.pem",
    "tls-ca-bundle.pem",
    "roots.pem",
    // templates committed beside a real .env
    ".env.example",
    ".env.sample",
    ".env.template",
    ".env.dist",
    ".env.defaults",
};

}  // namespace

std::span<const CredentialClass> credentialClasses() { return kClasses; }

std::span<const std::string_view> publicLookalikeNames() { return kPublicLookalikes; }

}  // namespace tarnwick
