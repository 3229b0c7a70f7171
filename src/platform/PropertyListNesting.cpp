#include "platform/PropertyListNesting.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "platform/Text.h"

namespace tarnwick {

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

uint64_t bigEndian(std::string_view bytes, size_t at, unsigned width) {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

/// The trailer of a binary list: where the offset table is and how wide its numbers are.
struct Table {
    std::string_view bytes;
    unsigned offsetWidth = 0;
    unsigned referenceWidth = 0;
    uint64_t objectCount = 0;
    uint64_t top = 0;
    uint64_t tableOffset = 0;

    /// Objects and the offset table lie between the header and the trailer.
    [[nodiscard]] size_t end() const { return bytes.size() - kTrailerSize; }
};

std::optional<Table> readTable(std::string_view bytes) {
    if (bytes.size() < kHeaderSize + kTrailerSize) return std::nullopt;
    size_t at = bytes.size() - kTrailerSize;
    Table table{bytes,
                static_cast<uint8_t>(bytes[at + 6]),
                static_cast<uint8_t>(bytes[at + 7]),
                bigEndian(bytes, at + 8, 8),
                bigEndian(bytes, at + 16, 8),
                bigEndian(bytes, at + 24, 8)};
    if (table.offsetWidth < 1 || table.offsetWidth > 8 || table.referenceWidth < 1 ||
        table.referenceWidth > 8) {
        return std::nullopt;
    }
    if (table.objectCount == 0 || table.top >= table.objectCount) return std::nullopt;
    if (table.tableOffset < kHeaderSize || table.tableOffset > table.end()) return std::nullopt;
    if (table.objectCount > (table.end() - table.tableOffset) / table.offsetWidth) return std::nullopt;
    return table;
}

/// One object as far as nesting goes: a container's run of references, or a leaf.
struct Object {
    bool container = false;
    size_t references = 0;  // byte position of the first reference
    uint64_t referenceCount = 0;
};

std::optional<Object> readObject(const Table& table, uint64_t index) {
    auto bytes = table.bytes;
    uint64_t offset = bigEndian(bytes, table.tableOffset + index * table.offsetWidth, table.offsetWidth);
    if (offset < kHeaderSize || offset >= table.end()) return std::nullopt;
    auto marker = static_cast<uint8_t>(bytes[offset]);
    unsigned type = marker >> 4;
    // Arrays, ordered sets, sets and dictionaries; every other type holds no references.
    if (type != 0xA && type != 0xB && type != 0xC && type != 0xD) return Object{};
    size_t at = offset + 1;
    uint64_t count = marker & 0x0F;
    if (count == 0x0F) {
        if (at >= table.end()) return std::nullopt;
        auto sizeMarker = static_cast<uint8_t>(bytes[at]);
        if ((sizeMarker >> 4) != 0x1 || (sizeMarker & 0x0F) > 3) return std::nullopt;
        unsigned width = 1U << (sizeMarker & 0x0F);
        if (width >= table.end() - at) return std::nullopt;
        count = bigEndian(bytes, at + 1, width);
        at += 1 + width;
    }
    uint64_t room = (table.end() - at) / table.referenceWidth;
    if (count > room || (type == 0xD && count > room / 2)) return std::nullopt;
    return Object{true, at, type == 0xD ? count * 2 : count};  // a dictionary's keys, then its values
}

/// Walks the objects reachable from the top one depth first with an explicit path, working out
/// each object's height and expanded size once, so shared objects cost one visit.
class BinaryNesting {
public:
    BinaryNesting(const Table& table, size_t limit, uint64_t nodeLimit)
        : table_(table),
          limit_(limit),
          nodeLimit_(nodeLimit),
          sizes_(table.objectCount, kUnseen),
          heights_(table.objectCount, 0) {}

    bool within() {
        if (!enter(table_.top)) return false;
        while (!path_.empty()) {
            Frame& frame = path_.back();
            if (frame.next == frame.object.referenceCount) {
                if (!leave()) return false;
                continue;
            }
            uint64_t child =
                bigEndian(table_.bytes, frame.object.references + frame.next * table_.referenceWidth,
                          table_.referenceWidth);
            ++frame.next;
            if (child >= table_.objectCount || sizes_[child] == kOnPath) return false;  // a cycle
            if (sizes_[child] == kUnseen) {
                if (!enter(child)) return false;
            } else if (!add(frame, child)) {
                return false;
            }
        }
        return true;
    }

private:
    static constexpr uint64_t kUnseen = 0;
    static constexpr uint64_t kOnPath = std::numeric_limits<uint64_t>::max();

    struct Frame {
        uint64_t index;
        Object object;
        uint64_t next = 0;
        size_t height = 0;  // the tallest child so far
        uint64_t size = 0;  // the children's expanded sizes so far
    };

    /// Starts on an unseen object: a leaf is done at once, a container goes on the path.
    bool enter(uint64_t index) {
        auto object = readObject(table_, index);
        if (!object) return false;
        if (!object->container) {
            sizes_[index] = 1;
            heights_[index] = 0;
            return path_.empty() || add(path_.back(), index);
        }
        if (path_.size() >= limit_) return false;
        sizes_[index] = kOnPath;
        path_.push_back(Frame{index, *object});
        return true;
    }

    /// Finishes the container on top of the path and counts it into its parent.
    bool leave() {
        Frame frame = path_.back();
        path_.pop_back();
        sizes_[frame.index] = frame.size + 1;
        heights_[frame.index] = frame.height + 1;
        return path_.empty() || add(path_.back(), frame.index);
    }

    /// Counts a finished child into the container on top of the path.
    bool add(Frame& parent, uint64_t child) {
        parent.height = std::max(parent.height, heights_[child]);
        parent.size += sizes_[child];
        return parent.size < nodeLimit_ && path_.size() + heights_[child] <= limit_;
    }

    const Table& table_;
    size_t limit_;
    uint64_t nodeLimit_;
    std::vector<uint64_t> sizes_;  // expanded size once done; kUnseen, or kOnPath while on the path
    std::vector<size_t> heights_;
    std::vector<Frame> path_;
};

bool binaryNestingWithin(std::string_view bytes, size_t limit, uint64_t nodeLimit) {
    auto table = readTable(bytes);
    if (!table) return false;
    try {
        return BinaryNesting(*table, limit, nodeLimit).within();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpaces(std::string_view text, size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

/// "<array" or "<dict" that is not written as an empty element ("<dict/>").
bool opensContainer(std::string_view text, size_t at) {
    auto rest = text.substr(at);
    size_t name = startsWith(rest, "<array") ? 6 : startsWith(rest, "<dict") ? 5 : 0;
    if (name == 0) return false;
    return !startsWith(text.substr(skipSpaces(text, at + name)), "/>");
}

/// Exactly "</array>" or "</dict>", spaces allowed before the ">".
bool closesContainer(std::string_view text, size_t at) {
    auto rest = text.substr(at);
    size_t name = startsWith(rest, "</array") ? 7 : startsWith(rest, "</dict") ? 6 : 0;
    if (name == 0) return false;
    return startsWith(text.substr(skipSpaces(text, at + name)), ">");
}

size_t after(std::string_view text, size_t from, std::string_view end) {
    size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

/// Past the ">" that ends the markup at `at`; quoted text and a bracketed part do not end it.
size_t markupEnd(std::string_view text, size_t at) {
    char quote = 0;
    int brackets = 0;
    for (size_t i = at + 1; i < text.size(); ++i) {
        char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            brackets = std::max(0, brackets - 1);
        } else if (c == '>' && brackets == 0) {
            return i + 1;
        }
    }
    return text.size();
}

bool xmlNestingWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    size_t plainFrom = 0;  // closing tags before this lie inside comments, CDATA or other markup
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (opensContainer(text, at) && ++depth > limit) return false;
        if (at < plainFrom) continue;
        auto rest = text.substr(at);
        if (startsWith(rest, "<!--")) {
            plainFrom = after(text, at + 4, "-->");
        } else if (startsWith(rest, "<![CDATA[")) {
            plainFrom = after(text, at + 9, "]]>");
        } else if (startsWith(rest, "<?")) {
            plainFrom = after(text, at + 2, "?>");
        } else {
            if (closesContainer(text, at) && depth > 0) --depth;
            plainFrom = markupEnd(text, at);
        }
    }
    return true;
}

}  // namespace

bool propertyListNestingWithin(std::string_view bytes, size_t limit, uint64_t nodeLimit) {
    if (startsWith(bytes, "bplist00")) return binaryNestingWithin(bytes, limit, nodeLimit);
    return xmlNestingWithin(bytes, limit);
}

}  // namespace tarnwick
