#include "catalogue/ApplicationDetectionRegistry.h"

namespace tarnwick {

namespace {

// Where `pip install --user` puts packages; the bin folder three levels up holds their commands.
const std::string kUserSitePackagesLinux = "~/.local/lib/python3.*/site-packages";
const std::string kUserSitePackagesMac = "~/Library/Python/3.*/lib/python/site-packages";

// How a program came to be here where that differs by platform: a Linux row names no macOS bundle.
#ifdef __APPLE__
const char* const kHermesInstalledVia = "venv inside ~/.hermes + /Applications/Hermes.app";
const char* const kCodexInstalledVia = "bundled with ChatGPT desktop app";
#else
const char* const kHermesInstalledVia = "venv inside ~/.hermes";
const char* const kCodexInstalledVia = "npm global / manual install";
#endif

// Each rule lists a program's macOS locations first and its Linux ones after them; what does not
// exist on this machine is skipped. "$XDG_..." and "$NPM_PREFIX" vary per user (platform/UserLocations.h).
// A table of rows that grows with the catalogue, not a function that grows in logic.
// NOLINTNEXTLINE(readability-function-size)
std::vector<ApplicationDetectionRule> buildRules() {
    return {
        {
            .name = "Ollama",
            .installedPaths = {"/Applications/Ollama.app", "/usr/local/bin/ollama",
                               "/opt/homebrew/bin/ollama", "~/.local/bin/ollama", "/usr/bin/ollama"},
            // The Linux service runs as its own user, whose home is /usr/share/ollama.
            .residualDataPaths = {"~/.ollama", "~/Library/Application Support/Ollama",
                                  "/usr/share/ollama/.ollama"},
            // The Linux archive unpacks bin/ollama and lib/ollama (its GPU libraries) into /usr,
            // /usr/local or ~/.local; the install script adds the service's unit, enables it and
            // gives the service user its home.
            .uninstallPaths = {"/Applications/Ollama.app", "/usr/local/bin/ollama",
                               "/opt/homebrew/bin/ollama", "~/.local/bin/ollama", "~/.ollama",
                               "~/Library/Application Support/Ollama", "~/Library/Caches/com.github.ollama",
                               "~/Library/Preferences/com.github.ollama.plist", "/usr/bin/ollama",
                               "/usr/local/lib/ollama", "/usr/lib/ollama", "~/.local/lib/ollama",
                               "/usr/share/ollama/.ollama", "/usr/share/ollama",
                               "/etc/systemd/system/default.target.wants/ollama.service",
                               "/etc/systemd/system/multi-user.target.wants/ollama.service",
                               "/etc/systemd/system/ollama.service.d", "/etc/systemd/system/ollama.service"},
            .systemdUnit = "ollama",
            .programPaths = {"/usr/local/lib/ollama", "/usr/lib/ollama", "~/.local/lib/ollama",
                             "/etc/systemd/system/default.target.wants/ollama.service",
                             "/etc/systemd/system/multi-user.target.wants/ollama.service",
                             "/etc/systemd/system/ollama.service.d", "/etc/systemd/system/ollama.service"},
        },
        {
            .name = "Claude",
            .installedPaths = {"/Applications/Claude.app"},
            .residualDataPaths = {"~/Library/Application Support/Claude", "$XDG_CONFIG_HOME/Claude"},
            .uninstallPaths = {"/Applications/Claude.app", "~/Library/Application Support/Claude",
                               "~/Library/Caches/*claude*", "~/Library/Preferences/*claude*.plist",
                               "~/Library/WebKit/*claude*", "$XDG_CONFIG_HOME/Claude"},
            .credentialPaths = {"~/Library/Application Support/Claude", "$XDG_CONFIG_HOME/Claude"},
            .processNames = {"Claude"},
        },
        {
            .name = "Claude Code",
            // The native installer keeps its versions in ~/.local/share/claude and links
            // ~/.local/bin/claude into them; npm links $NPM_PREFIX/bin/claude into its package.
            .installedPaths = {"/usr/local/bin/claude", "/opt/homebrew/bin/claude", "~/.local/bin/claude",
                               "$NPM_PREFIX/bin/claude",
                               "$NPM_PREFIX/lib/node_modules/@anthropic-ai/claude-code"},
            .residualDataPaths = {"~/.claude", "~/.claude.json", "~/.local/share/claude"},
            .uninstallPaths = {"/usr/local/bin/claude", "/opt/homebrew/bin/claude", "~/.local/bin/claude",
                               "~/.claude", "$NPM_PREFIX/bin/claude",
                               "$NPM_PREFIX/lib/node_modules/@anthropic-ai/claude-code",
                               "~/.local/share/claude/versions", "~/.local/share/claude",
                               "~/.local/state/claude", "$XDG_CACHE_HOME/claude-cli-nodejs", "~/.claude.json",
                               "~/.claude.json.backup*"},
            // ~/.claude.json holds the API key of a key login.
            .credentialPaths = {"~/.claude/.credentials.json", "~/.claude.json"},
            .processNames = {"claude"},
            .installedVia = "npm global / manual install",
            .npmPackage = "@anthropic-ai/claude-code",
            .programPaths = {"~/.local/share/claude/versions"},
            // Each backup's name carries when it was made; no other tool writes such a name.
            .expandedInDetection = {"~/.claude.json.backup*"},
        },
        {
            .name = "ChatGPT",
            .installedPaths = {"/Applications/ChatGPT.app"},
            .residualDataPaths = {"~/Library/Application Support/com.openai.chat", "~/.codex"},
            .uninstallPaths = {"/Applications/ChatGPT.app", "~/Library/Caches/com.openai.chat",
                               "~/Library/Preferences/com.openai.chat.plist", "~/.codex"},
            .credentialPaths = {"~/Library/Application Support/com.openai.chat", "~/.codex/auth.json",
                                "~/.codex/config.toml"},
            .processNames = {"ChatGPT", "codex app-server", "Codex (Service)", "Codex (Renderer)",
                             "SkyComputerUseService"},
        },
        {
            .name = "LLM CLI",
            // pipx and uv keep the program in a tool environment and link ~/.local/bin/llm into it.
            .installedPaths = {"/usr/local/bin/llm", "/opt/homebrew/bin/llm", "~/.local/bin/llm",
                               "$XDG_DATA_HOME/pipx/venvs/llm", "~/.local/pipx/venvs/llm",
                               "$XDG_DATA_HOME/uv/tools/llm"},
            .residualDataPaths = {"~/Library/Application Support/io.datasette.llm", "$LLM_USER_PATH"},
            .uninstallPaths = {"/usr/local/bin/llm", "/opt/homebrew/bin/llm", "~/.local/bin/llm",
                               "~/Library/Application Support/io.datasette.llm/plugins.json",
                               "~/Library/Application Support/io.datasette.llm/templates",
                               "~/Library/Application Support/io.datasette.llm/logs.db",
                               "$XDG_DATA_HOME/pipx/venvs/llm", "~/.local/pipx/venvs/llm",
                               "$XDG_DATA_HOME/uv/tools/llm", "$LLM_USER_PATH/plugins.json",
                               "$LLM_USER_PATH/templates", "$LLM_USER_PATH/logs.db"},
            .credentialPaths = {"~/Library/Application Support/io.datasette.llm/keys.txt",
                                "$LLM_USER_PATH/keys.json"},
            .distInfoFolders = {kUserSitePackagesLinux + "/llm-[0-9]*.dist-info",
                                kUserSitePackagesMac + "/llm-[0-9]*.dist-info"},
        },
        {
            .name = "vLLM",
            .installedPaths = {"/usr/local/bin/vllm", "/opt/homebrew/bin/vllm", "~/.local/bin/vllm",
                               "$XDG_DATA_HOME/pipx/venvs/vllm", "~/.local/pipx/venvs/vllm",
                               "$XDG_DATA_HOME/uv/tools/vllm"},
            .residualDataPaths = {"~/.cache/vllm", "$XDG_CACHE_HOME/vllm", "$XDG_CONFIG_HOME/vllm"},
            .uninstallPaths = {"/usr/local/bin/vllm", "/opt/homebrew/bin/vllm", "~/.local/bin/vllm",
                               "$XDG_DATA_HOME/pipx/venvs/vllm", "~/.local/pipx/venvs/vllm",
                               "$XDG_DATA_HOME/uv/tools/vllm", "~/.cache/vllm", "$XDG_CACHE_HOME/vllm",
                               "$XDG_CONFIG_HOME/vllm"},
            .distInfoFolders = {kUserSitePackagesLinux + "/vllm-[0-9]*.dist-info",
                                kUserSitePackagesMac + "/vllm-[0-9]*.dist-info"},
        },
        {
            .name = "OpenCode / VSCodium",
            // A .deb puts it in /usr; Flatpak and snapd keep their own installs and remove them.
            .installedPaths = {"/Applications/OpenCode.app", "/Applications/VSCodium.app", "/usr/bin/codium",
                               "/usr/share/codium", "$XDG_DATA_HOME/flatpak/app/com.vscodium.codium/current",
                               "/var/lib/flatpak/app/com.vscodium.codium/current", "/snap/codium/current",
                               "/snap/bin/codium"},
            .residualDataPaths = {"~/Library/Application Support/VSCodium", "$XDG_CONFIG_HOME/VSCodium",
                                  "~/.vscode-oss", "~/.var/app/com.vscodium.codium"},
            .uninstallPaths = {"/Applications/OpenCode.app", "/Applications/VSCodium.app",
                               "~/Library/Application Support/VSCodium",
                               "~/Library/Caches/com.visualstudio.code.oss",
                               "~/Library/Preferences/com.visualstudio.code.oss.plist", "/usr/bin/codium",
                               "/usr/share/codium", "$XDG_CONFIG_HOME/VSCodium", "~/.vscode-oss",
                               "~/.var/app/com.vscodium.codium"},
            .flatpakId = "com.vscodium.codium",
            .snapName = "codium",
        },
        {
            .name = "OpenCode CLI",
            .installedPaths = {"/usr/local/bin/opencode", "/opt/homebrew/bin/opencode",
                               "~/.local/bin/opencode", "~/.opencode/bin", "$NPM_PREFIX/bin/opencode",
                               "$NPM_PREFIX/lib/node_modules/opencode-ai"},
            .residualDataPaths = {"~/.opencode", "$XDG_DATA_HOME/opencode", "$XDG_CONFIG_HOME/opencode",
                                  "$XDG_STATE_HOME/opencode", "$XDG_CACHE_HOME/opencode"},
            // The program folder goes before the data folder that holds it, which the Safety
            // Shield keeps.
            .uninstallPaths = {"/usr/local/bin/opencode", "/opt/homebrew/bin/opencode",
                               "~/.local/bin/opencode", "~/.opencode/bin", "$NPM_PREFIX/bin/opencode",
                               "$NPM_PREFIX/lib/node_modules/opencode-ai", "~/.opencode",
                               "$XDG_DATA_HOME/opencode", "$XDG_CONFIG_HOME/opencode",
                               "$XDG_STATE_HOME/opencode", "$XDG_CACHE_HOME/opencode"},
            .credentialPaths = {"~/.opencode/credentials", "~/.opencode/auth.json",
                                "$XDG_DATA_HOME/opencode/auth.json", "$XDG_DATA_HOME/opencode/mcp-auth.json"},
        },
        {
            .name = "OpenAI CLI / Python",
            .installedPaths = {"/usr/local/bin/openai", "/opt/homebrew/bin/openai", "~/.local/bin/openai",
                               "$XDG_DATA_HOME/pipx/venvs/openai", "~/.local/pipx/venvs/openai",
                               "$XDG_DATA_HOME/uv/tools/openai"},
            .residualDataPaths = {"~/.openai"},
            .uninstallPaths = {"~/.openai", "/usr/local/bin/openai", "/opt/homebrew/bin/openai",
                               "~/.local/bin/openai", "$XDG_DATA_HOME/pipx/venvs/openai",
                               "~/.local/pipx/venvs/openai", "$XDG_DATA_HOME/uv/tools/openai"},
            .credentialPaths = {"~/.openai/api_key", "~/.openai/credentials"},
            .distInfoFolders = {kUserSitePackagesLinux + "/openai-[0-9]*.dist-info",
                                kUserSitePackagesMac + "/openai-[0-9]*.dist-info"},
        },
        {
            .name = "OpenRouter CLI",
            .installedPaths = {"/usr/local/bin/openrouter", "/opt/homebrew/bin/openrouter",
                               "~/.local/bin/openrouter"},
            .residualDataPaths = {"~/.openrouter"},
            .uninstallPaths = {"~/.openrouter", "/usr/local/bin/openrouter", "/opt/homebrew/bin/openrouter",
                               "~/.local/bin/openrouter"},
            .credentialPaths = {"~/.openrouter/api_key", "~/.openrouter/credentials"},
        },
        {
            .name = "Hermes",
            .installedPaths = {"/Applications/Hermes.app", "~/.local/bin/hermes", "~/.local/bin/hermes-acp",
                               "~/.local/bin/hermes-agent", "~/.local/bin/exec-hermes01",
                               "~/.local/bin/exec-q36-hermes01", "~/.hermes/hermes-agent/venv/bin/hermes"},
            .residualDataPaths = {"~/.hermes", "~/Library/Application Support/Hermes",
                                  "$XDG_CONFIG_HOME/Hermes"},
            .uninstallPaths = {"/Applications/Hermes.app", "~/.local/bin/hermes", "~/.local/bin/hermes-acp",
                               "~/.local/bin/hermes-agent", "~/.local/bin/exec-hermes01",
                               "~/.local/bin/exec-q36-hermes01", "~/.hermes/hermes-agent/venv/bin/hermes",
                               "~/Library/LaunchAgents/ai.hermes.gateway.plist",
                               "~/Library/Application Support/Hermes", "~/.hermes",
                               "$XDG_CONFIG_HOME/Hermes"},
            .credentialPaths = {"~/.hermes/.env", "~/.hermes/auth.json", "~/.hermes/vault",
                                "~/.hermes/mcp-tokens", "~/.hermes/memories"},
            .processNames = {"hermes_cli.main", "hermes_kernel_runner.py", "mcp_death_supervisor.py",
                             "Hermes Helper"},
            .installedVia = kHermesInstalledVia,
        },
        {
            .name = "Gemini",
            .installedPaths = {"/Applications/Gemini.app", "/usr/local/bin/gemini",
                               "/opt/homebrew/bin/gemini", "~/.local/bin/gemini",
                               "~/.local/bin/exec-gemini-38", "$NPM_PREFIX/bin/gemini",
                               "$NPM_PREFIX/lib/node_modules/@google/gemini-cli"},
            .residualDataPaths = {"~/.gemini"},
            .uninstallPaths = {"/Applications/Gemini.app", "/usr/local/bin/gemini",
                               "/opt/homebrew/bin/gemini", "~/.local/bin/gemini",
                               "~/.local/bin/exec-gemini-38", "~/.gemini", "$NPM_PREFIX/bin/gemini",
                               "$NPM_PREFIX/lib/node_modules/@google/gemini-cli"},
            .credentialPaths = {"~/.gemini/oauth_creds.json", "~/.gemini/settings.json"},
        },
        {
            .name = "Codex Tooling",
            .installedPaths = {"/usr/local/bin/codex", "/opt/homebrew/bin/codex", "~/.local/bin/codex",
                               "$NPM_PREFIX/bin/codex", "$NPM_PREFIX/lib/node_modules/@openai/codex"},
            .residualDataPaths = {"~/.codex", "~/Library/Application Support/Codex"},
            .uninstallPaths = {"~/.codex", "/usr/local/bin/codex", "/opt/homebrew/bin/codex",
                               "~/.local/bin/codex", "~/Library/Application Support/Codex",
                               "$NPM_PREFIX/bin/codex", "$NPM_PREFIX/lib/node_modules/@openai/codex"},
            .credentialPaths = {"~/.codex/auth.json", "~/.codex/config.toml"},
            .processNames = {"codex app-server", "Codex (Service)", "Codex (Renderer)",
                             "SkyComputerUseService"},
            .installedVia = kCodexInstalledVia,
        },
        {
            .name = "LM Studio",
            // On Linux an AppImage, wherever the user keeps it; its file name carries the version.
            .installedPaths = {"/Applications/LM Studio.app", "~/Applications/LM-Studio*.AppImage",
                               "~/Downloads/LM-Studio*.AppImage", "~/.local/bin/LM-Studio*.AppImage",
                               "/opt/LM-Studio*.AppImage", "~/.local/bin/lm-studio*"},
            .residualDataPaths = {"~/.lmstudio", "~/Library/Application Support/LM Studio",
                                  "~/.cache/lm-studio", "$XDG_CONFIG_HOME/LM Studio"},
            .uninstallPaths = {"/Applications/LM Studio.app", "~/.lmstudio",
                               "~/Library/Application Support/LM Studio",
                               "~/Applications/LM-Studio*.AppImage", "~/Downloads/LM-Studio*.AppImage",
                               "~/.local/bin/LM-Studio*.AppImage", "/opt/LM-Studio*.AppImage",
                               "~/.local/bin/lm-studio*", "~/.cache/lm-studio", "$XDG_CONFIG_HOME/LM Studio"},
            .expandedInDetection = {"~/Applications/LM-Studio*.AppImage", "~/Downloads/LM-Studio*.AppImage",
                                    "~/.local/bin/LM-Studio*.AppImage", "/opt/LM-Studio*.AppImage",
                                    "~/.local/bin/lm-studio*"},
        },
        {
            .name = "VendorApp",
            .installedPaths = {"/Applications/VendorApp.app", "/usr/bin/vendorapp"},
            .residualDataPaths = {"~/Library/Application Support/VendorApp",
                                  "~/Library/Caches/com.vendor.app", "$XDG_CONFIG_HOME/VendorApp",
                                  "$XDG_CACHE_HOME/com.vendor.app"},
            .uninstallPaths = {"/Applications/VendorApp.app", "~/Library/Application Support/VendorApp",
                               "~/Library/Caches/com.vendor.app",
                               "~/Library/Preferences/com.vendor.app.plist", "/usr/bin/vendorapp",
                               "$XDG_CONFIG_HOME/VendorApp", "$XDG_CACHE_HOME/com.vendor.app"},
            .credentialPaths = {"~/Library/Application Support/VendorApp/settings.json",
                                "$XDG_CONFIG_HOME/VendorApp/settings.json"},
        },
    };
}

std::vector<AppDisplayEntry> buildDisplayEntries() {
    using enum AppCategory;
    return {
        {"Ollama", "Ollama", "Local model runner for large language models", desktop, "circle.grid.3x3.fill"},
        {"VendorApp", "VendorApp", "Synthetic third-party application used for uninstall testing", desktop,
         "shippingbox.fill"},
        {"Claude", "Claude (desktop)", "Official Anthropic desktop assistant", desktop, "bubble.left.fill"},
        {"Claude Code", "Claude Code (CLI)", "Official CLI agent by Anthropic", terminal, "terminal.fill"},
        {"ChatGPT", "ChatGPT", "Official OpenAI desktop client", desktop, "message.and.waveform.fill"},
        {"LLM CLI", "LLM CLI", "CLI utility for running and managing models (by Quenmarsh)", terminal,
         "chevron.left.forwardslash.chevron.right"},
        {"vLLM", "vLLM", "Fast Python-based engine for LLM inference", terminal, "cpu"},
        {"OpenCode / VSCodium", "OpenCode / VSCodium", "Open-source codebase editor based on VS Code",
         desktop, "code.square.fill"},
        {"OpenCode CLI", "OpenCode CLI", "OpenCode command-line interface for AI coding", terminal,
         "terminal.fill"},
        {"OpenAI CLI / Python", "OpenAI CLI / Python",
         "Official OpenAI libraries and command-line interfaces", terminal, "brain.head.profile"},
        {"OpenRouter CLI", "OpenRouter CLI", "Helpers and settings for OpenRouter API integrations", terminal,
         "network"},
        {"Hermes", "Hermes", "Hermes Desktop application and command-line runners", desktop,
         "lightbulb.fill"},
        {"Gemini", "Gemini", "Gemini Desktop application and advanced command-line interfaces", desktop,
         "bolt.shield.fill"},
        {"Codex Tooling", "Codex Tooling", "Extensions and workspace caches for OpenAI Codex", terminal,
         "curlybraces"},
        {"LM Studio", "LM Studio", "Local model runner and model management UI", desktop, "cube.box.fill"},
    };
}

}  // namespace

const std::vector<ApplicationDetectionRule>& ApplicationDetectionRegistry::rules() {
    static const std::vector<ApplicationDetectionRule> table = buildRules();
    return table;
}

const std::vector<AppDisplayEntry>& ApplicationDetectionRegistry::displayEntries() {
    static const std::vector<AppDisplayEntry> table = buildDisplayEntries();
    return table;
}

ApplicationDetectionRule ApplicationDetectionRegistry::rule(const std::string& name) {
    return ruleNamed(rules(), name);
}

}  // namespace tarnwick
