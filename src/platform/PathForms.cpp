#include "platform/PathForms.h"
#include "platform/PathText.h"

#include <unistd.h>

#include <climits>

namespace tarnwick {

namespace {

std::string currentDirectory() {
    std::string buffer(PATH_MAX, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

}  // namespace

std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

std::string standardizedPath(std::string_view path) {
    std::string absolute =
        (!path.empty() && path[0] == '/') ? std::string(path) : currentDirectory() + "/" + std::string(path);
    std::vector<std::string> kept;
    for (auto& component : pathComponents(absolute)) {
        if (component == ".") continue;
        if (component == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(std::move(component));
    }
    if (kept.empty()) return "/";
    std::string result;
    for (const auto& component : kept) result += "/" + component;
    return result;
}

std::string aliasNormalized(std::string_view path) {
    for (const auto& [alias, real] : kSystemAliases) {
        if (isSameOrInside(path, alias)) return std::string(real) + std::string(path.substr(alias.size()));
    }
    return std::string(path);
}

}  // namespace tarnwick
