#include "models/OllamaNames.h"

namespace tarnwick {

namespace {

bool isLetterDigitOrUnderscore(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool isOllamaNamePart(OllamaNamePart part, std::string_view text) {
    const size_t longest = part == OllamaNamePart::host ? 350 : 80;
    if (text.empty() || text.size() > longest || !isLetterDigitOrUnderscore(text[0])) return false;
    for (char c : text.substr(1)) {
        if (isLetterDigitOrUnderscore(c) || c == '-') continue;
        if (c == '.' && part != OllamaNamePart::namespaceName) continue;
        if (c == ':' && part == OllamaNamePart::host) continue;
        return false;
    }
    return true;
}

OllamaNamePart ollamaNamePartAt(size_t depth) { return static_cast<OllamaNamePart>(depth); }

}  // namespace tarnwick
