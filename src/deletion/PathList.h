#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace tarnwick {

/// An ordered list of paths that shares their common folders: each path is a name under a folder
/// held once, so a deep tree's paths cost memory linear in the names, not in the paths' lengths.
/// Reads as a sequence of whole paths, spelled out one at a time.
class PathList {
public:
    /// A folder the list holds paths under.
    using Folder = std::uint32_t;

    PathList() = default;
    PathList(std::initializer_list<std::string> paths);
    PathList(const std::vector<std::string>& paths);  // NOLINT: reads as the list it holds

    /// A folder at `path` (spelled whole), not itself an entry.
    [[nodiscard]] Folder folder(std::string path);
    /// The folder `name` inside `parent`, not itself an entry.
    [[nodiscard]] Folder folder(Folder parent, std::string name);
    /// Appends `name` inside `parent` as an entry.
    void add(Folder parent, std::string name);
    /// Appends `path`, spelled whole.
    void push_back(std::string path);
    /// Appends every entry of `other`, in its order.
    void append(const PathList& other);
    void clear();

    /// How much the list holds, to take back what was added after it.
    struct Mark {
        std::size_t folders = 0;
        std::size_t entries = 0;
    };
    [[nodiscard]] Mark mark() const { return {nodes_.size(), entries_.size()}; }
    /// Forgets every folder and entry added since `mark`.
    void rollBack(const Mark& mark);
    /// The path of `folder`, spelled out.
    [[nodiscard]] std::string pathOf(Folder folder) const { return spelled(folder); }

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    /// The entry at `index`, spelled out.
    [[nodiscard]] std::string operator[](std::size_t index) const { return spelled(entries_[index]); }
    /// Every entry spelled out.
    [[nodiscard]] std::vector<std::string> paths() const;

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string;

        const_iterator() = default;
        const_iterator(const PathList* list, std::size_t index) : list_(list), index_(index) {}
        std::string operator*() const { return (*list_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const PathList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string;

    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, entries_.size()}; }

    /// The same paths in the same order, however they are held.
    bool operator==(const PathList& other) const;
    bool operator==(const std::vector<std::string>& paths) const;

private:
    static constexpr Folder kNone = 0xffffffffU;
    struct Node {
        Folder parent;  // kNone: `text` is a whole path
        std::string text;
    };
    [[nodiscard]] std::string spelled(Folder node) const;

    std::vector<Node> nodes_;
    std::vector<Folder> entries_;
};

}  // namespace tarnwick
