#include "deletion/PathList.h"

namespace tarnwick {

PathList::PathList(std::initializer_list<std::string> paths) {
    for (const auto& path : paths) push_back(path);
}

PathList::PathList(const std::vector<std::string>& paths) {
    for (const auto& path : paths) push_back(path);
}

PathList::Folder PathList::folder(std::string path) {
    nodes_.push_back({kNone, std::move(path)});
    return static_cast<Folder>(nodes_.size() - 1);
}

PathList::Folder PathList::folder(Folder parent, std::string name) {
    nodes_.push_back({parent, std::move(name)});
    return static_cast<Folder>(nodes_.size() - 1);
}

void PathList::add(Folder parent, std::string name) { entries_.push_back(folder(parent, std::move(name))); }

void PathList::push_back(std::string path) { entries_.push_back(folder(std::move(path))); }

void PathList::append(const PathList& other) {
    auto offset = static_cast<Folder>(nodes_.size());
    for (const auto& node : other.nodes_)
        nodes_.push_back({node.parent == kNone ? kNone : node.parent + offset, node.text});
    for (Folder entry : other.entries_) entries_.push_back(entry + offset);
}

void PathList::clear() {
    nodes_.clear();
    entries_.clear();
}

void PathList::rollBack(const Mark& mark) {
    nodes_.resize(mark.folders);
    entries_.resize(mark.entries);
}

std::vector<std::string> PathList::paths() const {
    std::vector<std::string> all;
    all.reserve(entries_.size());
    for (Folder entry : entries_) all.push_back(spelled(entry));
    return all;
}

std::string PathList::spelled(Folder node) const {
    std::size_t length = 0;
    std::vector<Folder> chain;
    for (Folder at = node; at != kNone; at = nodes_[at].parent) {
        chain.push_back(at);
        length += nodes_[at].text.size() + 1;
    }
    std::string path;
    path.reserve(length);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) path += '/';
        path += nodes_[*it].text;
    }
    return path;
}

bool PathList::operator==(const PathList& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
        if ((*this)[i] != other[i]) return false;
    }
    return true;
}

bool PathList::operator==(const std::vector<std::string>& paths) const {
    if (size() != paths.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
        if ((*this)[i] != paths[i]) return false;
    }
    return true;
}

}  // namespace tarnwick
