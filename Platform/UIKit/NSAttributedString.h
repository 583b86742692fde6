#pragma once
// Text with attributes: the attribute dictionary that bars, labels and drawing read, its standard
// keys, paragraph styles and attributed strings whose runs carry attributes over ranges counted
// in UTF-16 units, as the platform counts them.

#include <any>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"

class UIImage;

using NSAttributedStringKey = std::string;
// Values: a std::shared_ptr<UIFont>, a UIColor, an NSParagraphStyle, a CGFloat, an
// NSUnderlineStyle.
using TextAttributes = std::map<NSAttributedStringKey, std::any>;

inline const NSAttributedStringKey NSFontAttributeName = "NSFont";
inline const NSAttributedStringKey NSForegroundColorAttributeName = "NSColor";
inline const NSAttributedStringKey NSBackgroundColorAttributeName = "NSBackgroundColor";
inline const NSAttributedStringKey NSParagraphStyleAttributeName = "NSParagraphStyle";
inline const NSAttributedStringKey NSBaselineOffsetAttributeName = "NSBaselineOffset";
inline const NSAttributedStringKey NSUnderlineStyleAttributeName = "NSUnderline";
inline const NSAttributedStringKey NSKernAttributeName = "NSKern";

enum class NSTextAlignment { left, center, right, justified, natural };
enum class NSLineBreakMode {
    byWordWrapping,
    byCharWrapping,
    byClipping,
    byTruncatingTail,
    byTruncatingHead,
    byTruncatingMiddle
};
enum class NSUnderlineStyle { none = 0, single = 1, thick = 2, double_ = 9 };

struct NSParagraphStyle {
    NSTextAlignment alignment = NSTextAlignment::natural;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::byWordWrapping;
    CGFloat lineSpacing = 0;

    static NSParagraphStyle defaultParagraphStyle() { return {}; }
    bool operator==(const NSParagraphStyle&) const = default;
};

// The value of NSLinkAttributeName: the link's URL as text. Views that show links draw them with
// their link attributes and tell their delegate of a tap on one.
inline const NSAttributedStringKey NSLinkAttributeName = "NSLink";
// The value of NSAttachmentAttributeName, on the one character U+FFFC that stands for it.
inline const NSAttributedStringKey NSAttachmentAttributeName = "NSAttachment";

// An image inside text: drawn in `bounds`, whose origin is relative to the line's baseline (y up,
// as on the platform) and whose size is the room the image takes in the line.
struct NSTextAttachment {
    std::shared_ptr<UIImage> image;
    CGRect bounds;
};

// A range of text in UTF-16 code units.
struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const NSRange&) const = default;
};

// An attribute dictionary that copies share until one of them is changed: a list's rows give every
// run one of a few styles, and copying a style's dictionary into each run was most of a row's cost.
class SharedTextAttributes {
  public:
    SharedTextAttributes() = default;
    SharedTextAttributes(TextAttributes attributes)
        : attributes_(attributes.empty()
                          ? nullptr
                          : std::make_shared<TextAttributes>(std::move(attributes))) {}
    SharedTextAttributes(std::initializer_list<TextAttributes::value_type> attributes)
        : SharedTextAttributes(TextAttributes(attributes)) {}

    const TextAttributes& get() const { return attributes_ ? *attributes_ : none(); }
    operator const TextAttributes&() const { return get(); }
    TextAttributes::const_iterator begin() const { return get().begin(); }
    TextAttributes::const_iterator end() const { return get().end(); }
    TextAttributes::const_iterator find(const NSAttributedStringKey& key) const {
        return get().find(key);
    }
    bool contains(const NSAttributedStringKey& key) const { return get().contains(key); }
    std::size_t count(const NSAttributedStringKey& key) const { return get().count(key); }
    const std::any& at(const NSAttributedStringKey& key) const { return get().at(key); }
    bool empty() const { return get().empty(); }
    std::size_t size() const { return get().size(); }

    // This copy's own dictionary to change, copied first if another copy shares it.
    TextAttributes& edit();

  private:
    static const TextAttributes& none();

    std::shared_ptr<TextAttributes> attributes_;
};

class NSAttributedString {
  public:
    // A stretch of the text with one set of attributes; the runs cover the text in order.
    struct Run {
        NSRange range;
        SharedTextAttributes attributes;
    };

    NSAttributedString() : runs_{{{}, {}}} {}
    NSAttributedString(std::string string, SharedTextAttributes attributes = {});
    // The attachment's character U+FFFC carrying it.
    static NSAttributedString withAttachment(NSTextAttachment attachment,
                                             TextAttributes attributes = {});

    const std::string& string() const { return string_; }
    // The attributes at the start of the text: those of the whole text when it has one run.
    const TextAttributes& attributes() const { return runs_.front().attributes; }
    // In UTF-16 code units.
    std::size_t length() const { return length_; }
    const std::vector<Run>& runs() const { return runs_; }
    // The attributes at a UTF-16 index (the last run's past the end), and the run's range.
    const TextAttributes& attributes(std::size_t index, NSRange* effectiveRange = nullptr) const;

    // Sets the attributes over the range (clamped to the text), splitting runs where it starts
    // and ends; other keys of the runs stay.
    void addAttributes(const TextAttributes& attributes, NSRange range);
    void addAttribute(const NSAttributedStringKey& key, std::any value, NSRange range);
    // Appends the other string with its runs.
    void append(const NSAttributedString& other);
    void append(NSAttributedString&& other);
    // As append(NSAttributedString(text, attributes)), without the string in between.
    void append(std::string_view text, const SharedTextAttributes& attributes);
    // An empty text with room for this many bytes and runs, for one built by appending.
    static NSAttributedString withCapacity(std::size_t bytes, std::size_t runs);

    // The link over the UTF-16 index, and its whole range; nothing where there is none.
    std::optional<std::string> link(std::size_t index, NSRange* range = nullptr) const;
    // The attachments with the UTF-16 index of their characters, in order.
    std::vector<std::pair<std::size_t, NSTextAttachment>> attachments() const;

  private:
    // Without its one run yet, for withCapacity.
    struct NoRuns {};
    explicit NSAttributedString(NoRuns) {}
    // Splits the run that contains `index` so that a run starts there.
    void splitAt(std::size_t index);

    std::string string_;
    std::size_t length_ = 0;
    std::vector<Run> runs_;  // never empty; an empty text has one empty run
};
