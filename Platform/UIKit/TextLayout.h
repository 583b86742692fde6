#pragma once
// Text as labels, buttons and fields show it: measured for layout and drawn into Cairo contexts
// with Pango, the same layout for both. Fonts resolve only to faces we ship or were given (a
// font's own file, the system font's fixed faces, DejaVu Sans for characters they lack), through a
// fontconfig set-up of our own, with fixed anti-aliasing and no hinting, so text measures and
// draws alike on every machine of this kind. A font without a face is drawn with the system font
// of its weight, and said so once in the log. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIColor.h"

struct _cairo;
class UIFont;

// What a view gives text that its attributes do not set.
struct TextStyle {
    std::shared_ptr<UIFont> font;  // null: the system font at 17 points
    std::optional<UIColor> color;  // nothing: black
    NSTextAlignment alignment = NSTextAlignment::natural;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::byTruncatingTail;
    int numberOfLines = 1;  // 0: as many as the text needs
};

namespace TextLayout {

// Where the block of lines sits in a taller rectangle: centred (labels, buttons, fields) or at
// its top (text views).
enum class Placement { center, top };

// The size of the text laid out in lines at most `width` wide (0: one line per paragraph, as
// wide as it is), rounded up to whole points.
CGSize measure(const NSAttributedString& text, const TextStyle& style, CGFloat width = 0);
// Draws the text in the rectangle (user space of the context): lines break at its width, the
// block is centred vertically, and lines beyond the style's count or the rectangle end in an
// ellipsis or are cut as the line-break mode says.
// Attachments are drawn as their images in their bounds, a template image in the text colour.
void draw(_cairo* context, const NSAttributedString& text, const TextStyle& style, CGRect rect,
          Placement placement = Placement::center);
// The UTF-16 index of the character drawn under `point` by draw() with the same arguments;
// nothing when the point lies beside every line or below the last one.
std::optional<std::size_t> characterIndex(const NSAttributedString& text, const TextStyle& style,
                                          CGRect rect, CGPoint point,
                                          Placement placement = Placement::center);

// Where the insertion point before the byte `offset` of the text stands when draw() draws it
// with the same arguments: a line's height, two points wide.
CGRect insertionRect(const NSAttributedString& text, const TextStyle& style, CGRect rect,
                     std::size_t offset, Placement placement = Placement::center);

// The height of one line of the font.
CGFloat lineHeight(const UIFont& font);

}  // namespace TextLayout
