#include "cli/NearestName.h"

#include <algorithm>

#include "platform/Text.h"

namespace tarnwick {

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t distanceLimit(std::string_view typed, std::string_view candidate) {
    return std::max<size_t>(1, std::max(typed.size(), candidate.size()) / 3);
}

bool beginsIgnoringCase(std::string_view text, std::string_view start) {
    return start.size() <= text.size() && std::equal(start.begin(), start.end(), text.begin(),
                                                     [](char a, char b) { return folded(a) == folded(b); });
}

}  // namespace

size_t editDistance(std::string_view a, std::string_view b) {
    // Optimal string alignment: three rows suffice.
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
                folded(a[i - 2]) == folded(b[j - 1])) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::optional<std::string> nearestName(std::string_view typed, const std::vector<std::string>& candidates) {
    std::optional<std::string> best;
    size_t bestDistance = 0;
    bool tied = false;
    for (const auto& candidate : candidates) {
        size_t distance = editDistance(typed, candidate);
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
            tied = false;
        } else if (distance == bestDistance) {
            tied = true;
        }
    }
    if (best && !tied) {
        if (bestDistance <= distanceLimit(typed, *best)) return best;
    }
    std::optional<std::string> begun;
    for (const auto& candidate : candidates) {
        if (typed.empty() || !startsWith(candidate, typed)) continue;
        if (begun) return std::nullopt;
        begun = candidate;
    }
    return begun;
}

std::vector<std::string> nearestNames(std::string_view typed, const std::vector<std::string>& candidates,
                                      size_t most) {
    std::vector<std::pair<size_t, std::string>> near;
    for (const auto& candidate : candidates) {
        if (std::any_of(near.begin(), near.end(), [&](const auto& n) { return n.second == candidate; }))
            continue;
        size_t distance = editDistance(typed, candidate);
        bool begun = !typed.empty() && beginsIgnoringCase(candidate, typed);
        if (distance <= distanceLimit(typed, candidate) || begun) near.emplace_back(distance, candidate);
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (size_t at = 0; at < near.size() && at < most; ++at) names.push_back(near[at].second);
    return names;
}

}  // namespace tarnwick
