#include "models/ollama/OllamaNames.h"

namespace tarnwick {

namespace {

bool isLetterDigitOrUnderscore(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool isOllamaName(OllamaNameLevel level, std::string_view text) {
    const size_t longest = level == OllamaNameLevel::host ? 350 : 80;
    if (text.empty() || text.size() > longest || !isLetterDigitOrUnderscore(text[0])) return false;
    for (char c : text.substr(1)) {
        if (isLetterDigitOrUnderscore(c) || c == '-') continue;
        if (c == '.' && level != OllamaNameLevel::namespaceName) continue;
        if (c == ':' && level == OllamaNameLevel::host) continue;
        return false;
    }
    return true;
}

OllamaNameLevel ollamaNameLevelAt(size_t depth) { return static_cast<OllamaNameLevel>(depth); }

}  // namespace tarnwick
