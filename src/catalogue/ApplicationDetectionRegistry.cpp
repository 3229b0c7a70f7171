#include "catalogue/ApplicationDetectionRegistry.h"

#include "catalogue/ApplicationCatalogue.h"

namespace tarnwick {

namespace {

std::vector<ApplicationDetectionRule> buildRules() {
    return {
        {"Ollama",
         {"/Applications/Ollama.app", "/usr/local/bin/ollama", "/opt/homebrew/bin/ollama", "~/.local/bin/ollama"},
         {"~/.ollama", "~/Library/Application Support/Ollama"},
         {"/Applications/Ollama.app", "/usr/local/bin/ollama", "/opt/homebrew/bin/ollama", "~/.local/bin/ollama",
          "~/.ollama", "~/Library/Application Support/Ollama", "~/Library/Caches/com.github.ollama",
          "~/Library/Preferences/com.github.ollama.plist"},
         {},
         {},
         std::nullopt},
        {"Claude",
         {"/Applications/Claude.app"},
         {"~/Library/Application Support/Claude"},
         {"/Applications/Claude.app", "~/Library/Application Support/Claude", "~/Library/Caches/*claude*",
          "~/Library/Preferences/*claude*.plist", "~/Library/WebKit/*claude*"},
         {"~/Library/Application Support/Claude"},
         {"Claude"},
         std::nullopt},
        {"Claude Code",
         {"/usr/local/bin/claude", "/opt/homebrew/bin/claude", "~/.local/bin/claude"},
         {"~/.claude"},
         {"/usr/local/bin/claude", "/opt/homebrew/bin/claude", "~/.local/bin/claude", "~/.claude"},
         {"~/.claude/.credentials.json"},
         {"claude"},
         "npm global / manual install"},
        {"ChatGPT",
         {"/Applications/ChatGPT.app"},
         {"~/Library/Application Support/com.openai.chat", "~/.codex"},
         {"/Applications/ChatGPT.app", "~/Library/Caches/com.openai.chat",
          "~/Library/Preferences/com.openai.chat.plist", "~/.codex"},
         {"~/Library/Application Support/com.openai.chat", "~/.codex/auth.json", "~/.codex/config.toml"},
         {"ChatGPT", "codex app-server", "Codex (Service)", "Codex (Renderer)", "SkyComputerUseService"},
         std::nullopt},
        {"LLM CLI",
         {"/usr/local/bin/llm", "/opt/homebrew/bin/llm", "~/.local/bin/llm"},
         {"~/Library/Application Support/io.datasette.llm"},
         {"/usr/local/bin/llm", "/opt/homebrew/bin/llm", "~/.local/bin/llm",
          "~/Library/Application Support/io.datasette.llm/plugins.json",
          "~/Library/Application Support/io.datasette.llm/templates",
          "~/Library/Application Support/io.datasette.llm/logs.db"},
         {"~/Library/Application Support/io.datasette.llm/keys.txt"},
         {},
         std::nullopt},
        {"vLLM",
         {"/usr/local/bin/vllm", "/opt/homebrew/bin/vllm", "~/.local/bin/vllm"},
         {"~/.cache/vllm"},
         {"/usr/local/bin/vllm", "/opt/homebrew/bin/vllm", "~/.local/bin/vllm", "~/.cache/vllm"},
         {},
         {},
         std::nullopt},
        {"OpenCode / VSCodium",
         {"/Applications/OpenCode.app", "/Applications/VSCodium.app"},
         {"~/Library/Application Support/VSCodium"},
         {"/Applications/OpenCode.app", "/Applications/VSCodium.app", "~/Library/Application Support/VSCodium",
          "~/Library/Caches/com.visualstudio.code.oss", "~/Library/Preferences/com.visualstudio.code.oss.plist"},
         {},
         {},
         std::nullopt},
        {"OpenCode CLI",
         {"/usr/local/bin/opencode", "/opt/homebrew/bin/opencode", "~/.local/bin/opencode"},
         {"~/.opencode"},
         {"/usr/local/bin/opencode", "/opt/homebrew/bin/opencode", "~/.local/bin/opencode", "~/.opencode"},
         {"~/.opencode/credentials", "~/.opencode/auth.json"},
         {},
         std::nullopt},
        {"OpenAI CLI / Python",
         {"/usr/local/bin/openai", "/opt/homebrew/bin/openai", "~/.local/bin/openai"},
         {"~/.openai"},
         {"~/.openai", "/usr/local/bin/openai", "/opt/homebrew/bin/openai", "~/.local/bin/openai"},
         {"~/.openai/api_key", "~/.openai/credentials"},
         {},
         std::nullopt},
        {"OpenRouter CLI",
         {"/usr/local/bin/openrouter", "/opt/homebrew/bin/openrouter", "~/.local/bin/openrouter"},
         {"~/.openrouter"},
         {"~/.openrouter", "/usr/local/bin/openrouter", "/opt/homebrew/bin/openrouter", "~/.local/bin/openrouter"},
         {"~/.openrouter/api_key", "~/.openrouter/credentials"},
         {},
         std::nullopt},
        {"Hermes",
         {"/Applications/Hermes.app", "~/.local/bin/hermes", "~/.local/bin/hermes-acp", "~/.local/bin/hermes-agent",
          "~/.local/bin/exec-hermes01", "~/.local/bin/exec-q36-hermes01", "~/.hermes/hermes-agent/venv/bin/hermes"},
         {"~/.hermes", "~/Library/Application Support/Hermes"},
         {"/Applications/Hermes.app", "~/.local/bin/hermes", "~/.local/bin/hermes-acp", "~/.local/bin/hermes-agent",
          "~/.local/bin/exec-hermes01", "~/.local/bin/exec-q36-hermes01", "~/.hermes/hermes-agent/venv/bin/hermes",
          "~/Library/LaunchAgents/ai.hermes.gateway.plist", "~/Library/Application Support/Hermes", "~/.hermes"},
         {"~/.hermes/.env", "~/.hermes/auth.json", "~/.hermes/vault", "~/.hermes/mcp-tokens", "~/.hermes/memories"},
         {"hermes_cli.main", "hermes_kernel_runner.py", "mcp_death_supervisor.py", "Hermes Helper"},
         "venv inside ~/.hermes + /Applications/Hermes.app"},
        {"Gemini",
         {"/Applications/Gemini.app", "/usr/local/bin/gemini", "/opt/homebrew/bin/gemini", "~/.local/bin/gemini",
          "~/.local/bin/exec-gemini-38"},
         {"~/.gemini"},
         {"/Applications/Gemini.app", "/usr/local/bin/gemini", "/opt/homebrew/bin/gemini", "~/.local/bin/gemini",
          "~/.local/bin/exec-gemini-38", "~/.gemini"},
         {"~/.gemini/oauth_creds.json", "~/.gemini/settings.json"},
         {},
         std::nullopt},
        {"Codex Tooling",
         {"/usr/local/bin/codex", "/opt/homebrew/bin/codex", "~/.local/bin/codex"},
         {"~/.codex", "~/Library/Application Support/Codex"},
         {"~/.codex", "/usr/local/bin/codex", "/opt/homebrew/bin/codex", "~/.local/bin/codex",
          "~/Library/Application Support/Codex"},
         {"~/.codex/auth.json", "~/.codex/config.toml"},
         {"codex app-server", "Codex (Service)", "Codex (Renderer)", "SkyComputerUseService"},
         "bundled with ChatGPT desktop app"},
        {"LM Studio",
         {"/Applications/LM Studio.app"},
         {"~/.lmstudio", "~/Library/Application Support/LM Studio"},
         {"/Applications/LM Studio.app", "~/.lmstudio", "~/Library/Application Support/LM Studio"},
         {},
         {},
         std::nullopt},
        {"VendorApp",
         {"/Applications/VendorApp.app"},
         {"~/Library/Application Support/VendorApp", "~/Library/Caches/com.vendor.app"},
         {"/Applications/VendorApp.app", "~/Library/Application Support/VendorApp", "~/Library/Caches/com.vendor.app",
          "~/Library/Preferences/com.vendor.app.plist"},
         {"~/Library/Application Support/VendorApp/settings.json"},
         {},
         std::nullopt},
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
        {"OpenCode / VSCodium", "OpenCode / VSCodium", "Open-source codebase editor based on VS Code", desktop,
         "code.square.fill"},
        {"OpenCode CLI", "OpenCode CLI", "OpenCode command-line interface for AI coding", terminal, "terminal.fill"},
        {"OpenAI CLI / Python", "OpenAI CLI / Python", "Official OpenAI libraries and command-line interfaces",
         terminal, "brain.head.profile"},
        {"OpenRouter CLI", "OpenRouter CLI", "Helpers and settings for OpenRouter API integrations", terminal,
         "network"},
        {"Hermes", "Hermes", "Hermes Desktop application and command-line runners", desktop, "lightbulb.fill"},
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
    static const ApplicationCatalogue catalogue = ApplicationCatalogue::builtIn();
    return catalogue.rule(name);
}

}  // namespace tarnwick
