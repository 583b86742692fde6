/*
 * Builds and edits text whose attributes lie in consecutive runs, and looks up attributes, links
 * and attachments by UTF-16 index. The text itself is held as bytes, so run positions and
 * `length_` are not offsets into `string_`. Edits first split runs at the borders of the range and
 * then change whole runs, while appends shift the new runs past the present end. Runs copied from
 * one another share a dictionary until `edit()` gives one its own. Neighbouring runs are not
 * merged again, so a reader after a whole stretch, as `link()` is, has to join them.
 */
#include "Platform/UIKit/NSAttributedString.h"

#include <algorithm>

#include "Platform/Foundation/UTF8.h"

// Stands in for a null `attributes_`, so that `get()` can return a reference without allocating
// for runs that have no attributes.
const TextAttributes& SharedTextAttributes::none() {
    static const TextAttributes empty;
    return empty;
}

// A write through the result must not show in other holders, hence the copy when the count is
// above one. Do not keep the reference across a copy of this object: the copy would share the
// dictionary being written.
TextAttributes& SharedTextAttributes::edit() {
    if (!attributes_)
        attributes_ = std::make_shared<TextAttributes>();
    else if (attributes_.use_count() > 1)
        attributes_ = std::make_shared<TextAttributes>(*attributes_);
    return *attributes_;
}

// Relies on the members' declaration order: `length_` is counted from `string_` after the move,
// and the run then uses `length_`.
NSAttributedString::NSAttributedString(std::string string, SharedTextAttributes attributes)
    : string_(std::move(string)),
      length_(utf16Length(string_)),
      runs_{{{0, length_}, std::move(attributes)}} {}

const TextAttributes& NSAttributedString::attributes(std::size_t index,
                                                     NSRange* effectiveRange) const {
    // Runs are in order without gaps, so the first one ending past the index contains it. An empty
    // text's run ends at 0 and matches nothing, which leaves it to the fallback below.
    for (const auto& run : runs_) {
        if (index < run.range.location + run.range.length) {
            if (effectiveRange)
                *effectiveRange = run.range;
            return run.attributes;
        }
    }
    if (effectiveRange)
        *effectiveRange = runs_.back().range;
    return runs_.back().attributes;
}

void NSAttributedString::splitAt(std::size_t index) {
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        Run& run = runs_[i];
        const std::size_t end = run.range.location + run.range.length;
        // An index on a run's border, at 0 or at the end of the text needs no split, so no empty
        // run arises.
        if (index <= run.range.location || index >= end)
            continue;
        // Splitting {0, 10} at 4 gives {0, 4} and {4, 6}, both sharing one dictionary.
        Run tail{{index, end - index}, run.attributes};
        run.range.length = index - run.range.location;
        // The insertion may move the runs, so `run` is not to be used after it.
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
        return;
    }
}

void NSAttributedString::addAttributes(const TextAttributes& attributes, NSRange range) {
    // In a text of length 10, the range {8, 5} becomes 8 to 10; one starting at 12 becomes empty
    // and changes nothing.
    const std::size_t start = std::min(range.location, length_);
    const std::size_t end = std::min(start + range.length, length_);
    if (start == end)
        return;
    // After both splits each run lies wholly inside or wholly outside the range, so the loop can
    // test whole runs.
    splitAt(start);
    splitAt(end);
    for (auto& run : runs_) {
        if (run.range.location >= start && run.range.location + run.range.length <= end) {
            auto& own = run.attributes.edit();
            for (const auto& [key, value] : attributes)
                own.insert_or_assign(key, value);
        }
    }
}

void NSAttributedString::addAttribute(const NSAttributedStringKey& key, std::any value,
                                      NSRange range) {
    addAttributes({{key, std::move(value)}}, range);
}

void NSAttributedString::append(const NSAttributedString& other) {
    // The copy keeps `other` intact and also lets a text be appended to itself.
    NSAttributedString copy = other;
    append(std::move(copy));
}

void NSAttributedString::append(NSAttributedString&& other) {
    if (other.length_ == 0)
        return;
    const std::size_t offset = length_;
    // The empty text's placeholder run has to go, or it would stay in front as an empty run.
    if (length_ == 0)
        runs_.clear();
    runs_.reserve(runs_.size() + other.runs_.size());
    for (auto& run : other.runs_) {
        // Onto a text of length 5, the run {0, 3} lands as {5, 3}.
        run.range.location += offset;
        runs_.push_back(std::move(run));
    }
    string_ += other.string_;
    length_ += other.length_;
}

void NSAttributedString::append(std::string_view text, const SharedTextAttributes& attributes) {
    const std::size_t length = utf16Length(text);
    if (length == 0)
        return;
    if (length_ == 0)
        runs_.clear();
    // The run starts at the old length, so `length_` may grow only after this.
    runs_.push_back(Run{{length_, length}, attributes});
    string_ += text;
    length_ += length;
}

NSAttributedString NSAttributedString::withCapacity(std::size_t bytes, std::size_t runs) {
    // Starts without a run so that the reserve comes before the first allocation. The first append
    // that adds text clears the placeholder, and clearing a vector keeps its capacity.
    NSAttributedString text{NoRuns{}};
    text.string_.reserve(bytes);
    // The one empty run is made in the room asked for, not in a list of its own.
    text.runs_.reserve(std::max<std::size_t>(runs, 1));
    text.runs_.emplace_back();
    return text;
}

NSAttributedString NSAttributedString::withAttachment(NSTextAttachment attachment,
                                                      TextAttributes attributes) {
    // Replaces an attachment already present in the given attributes.
    attributes.insert_or_assign(NSAttachmentAttributeName, std::move(attachment));
    return NSAttributedString("\uFFFC", SharedTextAttributes(std::move(attributes)));
}

namespace {

const std::string* linkOf(const TextAttributes& attributes) {
    const auto entry = attributes.find(NSLinkAttributeName);
    // The pointer form of `any_cast` gives null for a value of another type instead of throwing,
    // so such a value counts as no link.
    return entry == attributes.end() ? nullptr : std::any_cast<std::string>(&entry->second);
}

}  // namespace

std::optional<std::string> NSAttributedString::link(std::size_t index, NSRange* range) const {
    // Past the end there is no link, unlike `attributes()`, which falls back to the last run.
    if (index >= length_)
        return std::nullopt;
    std::size_t at = 0;
    while (at + 1 < runs_.size() && index >= runs_[at].range.location + runs_[at].range.length)
        ++at;
    const std::string* url = linkOf(runs_[at].attributes);
    if (!url)
        return std::nullopt;
    // Runs split by other attributes still make one link when they carry the same URL.
    std::size_t first = at, last = at;
    // With one URL on {0, 3} and {3, 4}, index 5 finds the second run, steps back to the first and
    // reports {0, 7}. Two adjacent links with equal URLs are therefore one link here.
    while (first > 0 && linkOf(runs_[first - 1].attributes) &&
           *linkOf(runs_[first - 1].attributes) == *url)
        --first;
    while (last + 1 < runs_.size() && linkOf(runs_[last + 1].attributes) &&
           *linkOf(runs_[last + 1].attributes) == *url)
        ++last;
    if (range) {
        const std::size_t start = runs_[first].range.location;
        *range = {start, runs_[last].range.location + runs_[last].range.length - start};
    }
    return *url;
}

std::vector<std::pair<std::size_t, NSTextAttachment>> NSAttributedString::attachments() const {
    std::vector<std::pair<std::size_t, NSTextAttachment>> found;
    for (const auto& run : runs_) {
        const auto entry = run.attributes.find(NSAttachmentAttributeName);
        if (entry == run.attributes.end())
            continue;
        // A run longer than one unit yields an entry for each unit, all with the same attachment.
        if (const auto* attachment = std::any_cast<NSTextAttachment>(&entry->second))
            for (std::size_t i = 0; i < run.range.length; ++i)
                found.emplace_back(run.range.location + i, *attachment);
    }
    return found;
}
