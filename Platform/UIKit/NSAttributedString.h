#pragma once
// Text with attributes: the attribute dictionary that bars, labels and drawing read, its standard
// keys, paragraph styles and attributed strings.

#include <any>
#include <map>
#include <string>

#include "Platform/UIKit/CGGeometry.h"

using NSAttributedStringKey = std::string;
// Values: a std::shared_ptr<UIFont>, a UIColor, an NSParagraphStyle, a CGFloat.
using TextAttributes = std::map<NSAttributedStringKey, std::any>;

inline const NSAttributedStringKey NSFontAttributeName = "NSFont";
inline const NSAttributedStringKey NSForegroundColorAttributeName = "NSColor";
inline const NSAttributedStringKey NSParagraphStyleAttributeName = "NSParagraphStyle";
inline const NSAttributedStringKey NSBaselineOffsetAttributeName = "NSBaselineOffset";

enum class NSTextAlignment { left, center, right, justified, natural };
enum class NSLineBreakMode { byWordWrapping, byCharWrapping, byClipping, byTruncatingTail };

struct NSParagraphStyle {
    NSTextAlignment alignment = NSTextAlignment::natural;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::byWordWrapping;

    static NSParagraphStyle defaultParagraphStyle() { return {}; }
    bool operator==(const NSParagraphStyle&) const = default;
};

class NSAttributedString {
  public:
    NSAttributedString() = default;
    NSAttributedString(std::string string, TextAttributes attributes = {})
        : string_(std::move(string)), attributes_(std::move(attributes)) {}

    const std::string& string() const { return string_; }
    // The attributes of the whole text.
    const TextAttributes& attributes() const { return attributes_; }
    std::size_t length() const { return string_.size(); }

  private:
    std::string string_;
    TextAttributes attributes_;
};
