/*
 * Measures, draws and hit-tests attributed text with Pango and Cairo. The entry points run on the
 * main thread, merge the text's paragraph style into the given style, take the one font mutex and
 * then set up a Pango layout from a shared context. Measuring goes through a table of recent sizes
 * and one reused layout; drawing, hit testing and the insertion rectangle share one placement
 * step, so they agree on where each line lies. Font faces are loaded by file path on demand, and
 * the descriptions handed out are borrowed, to be used before the next request.
 */
#include "Platform/UIKit/TextLayout.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/UIKit/CairoSurfaces.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIScreen.h"

namespace {

const OSLog& textLog() {
    static const OSLog log("UIKit", "Text");
    return log;
}

// The faces text is drawn with, in a fontconfig set-up that holds nothing else.
class FontFaces {
  public:
    FontFaces() {
        veltra::MutexLock lock(mutex_);
        // A created configuration starts empty, without the machine's fonts, so Pango can pick
        // only from the files that addFace() puts in.
        config_ = FcConfigCreate();
        // The FreeType kind is asked for by name because the fontconfig calls below work only on a
        // font map of that family.
        fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config_);
        context_ = pango_font_map_create_context(fontMap_);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // With hinting off and glyph positions left unrounded below, advances stay fractional and
        // grow in proportion to the font size instead of snapping to whole pixels.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_, FALSE);
        pango_context_set_language(context_, pango_language_from_string("en"));
        // Characters the faces lack come from here.
        if (const auto fallback = UIFont::fontWithName(fallbackName, 17);
            fallback && fallback->filePath())
            fallbackFamily_ = addFace(*fallback->filePath());
    }

    // Callers hold this for as long as they use a layout, not just while they fetch the context,
    // because layouts share the context, the font map and the kept descriptions.
    veltra::Mutex& mutex() RETURN_CAPABILITY(mutex_) { return mutex_; }
    PangoContext* context() REQUIRES(mutex_) { return context_; }

    // A description of the font's face at its size, valid until the next call. The last few
    // fonts' descriptions are kept, since finding a system font's face asks the font registry;
    // a font registered since may change a name's face, so it forgets them.
    const PangoFontDescription* description(const UIFont* font) REQUIRES(mutex_) {
        // Only the choice of a face for a font is forgotten here. The faces loaded by path stay,
        // as a path still means the same file.
        if (const auto registrations = UIFont::registrations(); registrations != registrations_) {
            forgetDescriptions();
            registrations_ = registrations;
        }
        // Two missing fonts match each other, and a missing font never matches a real one. Real
        // fonts are compared by value, so separate UIFont objects with the same properties share a
        // description.
        const auto same = [font](const KeptDescription& kept) {
            if (!font || !kept.font)
                return !font && !kept.font;
            const UIFont& other = *kept.font;
            return font->pointSize() == other.pointSize() && font->weight() == other.weight() &&
                   font->isSystemFont() == other.isSystemFont() &&
                   font->fontName() == other.fontName() && font->filePath() == other.filePath();
        };
        if (const auto found = std::find_if(kept_.begin(), kept_.end(), same); found != kept_.end())
            return found->description;
        // Clearing frees every description handed out before, which is why a returned pointer
        // holds only until the next call. With 16 fonts kept, a 17th different one empties the
        // list and is then stored alone.
        if (kept_.size() >= keptLimit)
            forgetDescriptions();
        kept_.push_back(
            {font ? std::optional<UIFont>(*font) : std::nullopt, makeDescription(font)});
        return kept_.back().description;
    }

  private:
    static constexpr const char* fallbackName = "DejaVuSans";
    static constexpr std::size_t keptLimit = 16;

    // The description is a plain pointer that copies of this struct share; forgetDescriptions() is
    // the one place that frees it, just before the list is cleared.
    struct KeptDescription {
        std::optional<UIFont> font;
        PangoFontDescription* description;
    };

    void forgetDescriptions() REQUIRES(mutex_) {
        for (const auto& kept : kept_)
            pango_font_description_free(kept.description);
        kept_.clear();
    }

    // Returns a new description that the caller owns. It is copied from the shared one in faces_,
    // so setting the size here does not change the face for other sizes. Without a font, the
    // regular system face at 17 points is used.
    PangoFontDescription* makeDescription(const UIFont* font) REQUIRES(mutex_) {
        const CGFloat size = font ? font->pointSize() : 17;
        const std::string path = font ? faceFile(*font) : systemFace(0);
        PangoFontDescription* description = nullptr;
        // A path seen before is only looked up. A new one is added first, and addFace() leaves an
        // entry even for a file that is not a font, so the last branch is reached only when no
        // path was found.
        if (const auto found = faces_.find(path); found != faces_.end())
            description = pango_font_description_copy(found->second);
        else if (!path.empty() && (addFace(path), faces_.contains(path)))
            description = pango_font_description_copy(faces_.at(path));
        else
            description = pango_font_description_from_string(fallbackFamily_.c_str());
        // An absolute size is in Pango units with no conversion by screen resolution: 17 points
        // become 17 * 1024 = 17408. The lower bound of 0.1 keeps a zero or negative size from
        // reaching Pango.
        pango_font_description_set_absolute_size(description,
                                                 std::max<CGFloat>(size, 0.1) * PANGO_SCALE);
        return description;
    }

    // The family of the face added, or empty when the file is not a font.
    std::string addFace(const std::string& path) REQUIRES(mutex_) {
        int count = 0;
        // Reads the first face of the file; a null pattern means that FreeType could not read it
        // as a font.
        FcPattern* pattern =
            FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
        if (!pattern) {
            os_log_with_type(textLog(), OSLogType::error,
                             "The font file " + path + " is not a font; its text is drawn with " +
                                 "the system font.");
            faces_.emplace(path, pango_font_description_from_string(fallbackFamily_.c_str()));
            return {};
        }
        FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(path.c_str()));
        // The font map caches what it found earlier, so it has to be told of the new file before a
        // description naming its family is resolved.
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap_));
        PangoFontDescription* description = pango_fc_font_description_from_pattern(pattern, FALSE);
        FcPatternDestroy(pattern);
        // Copied into a string because the description owns the returned text and setting the
        // family below replaces it.
        std::string family = pango_font_description_get_family(description)
                                 ? pango_font_description_get_family(description)
                                 : "";
        // Pango tries the families of a list in order, so glyphs missing from the first come from
        // the second: family A with fallback B becomes "A,B".
        if (!fallbackFamily_.empty() && family != fallbackFamily_)
            pango_font_description_set_family(description,
                                              (family + "," + fallbackFamily_).c_str());
        faces_.emplace(path, description);
        return family;
    }

    // The system font's face for a weight: Open Sans as Debian packages it (its faces' PostScript
    // names; the regular face's is "OpenSans").
    static std::string systemFace(CGFloat weight) {
        // The light and medium bounds differ: a weight equal to light still gets the Light face,
        // while one equal to medium already gets Semibold, as does everything from there up to,
        // but not including, bold.
        const char* name = weight <= UIFontWeight::light.rawValue   ? "OpenSans-Light"
                           : weight < UIFontWeight::medium.rawValue ? "OpenSans"
                           : weight < UIFontWeight::bold.rawValue   ? "OpenSans-Semibold"
                           : weight < UIFontWeight::heavy.rawValue  ? "OpenSans-Bold"
                                                                    : "OpenSans-Extrabold";
        // Tries the weight's own face, then the regular one, then the fallback, and takes the
        // first that has a file. An empty result makes makeDescription() use the fallback family
        // by name.
        for (const char* candidate : {name, "OpenSans", fallbackName}) {
            if (auto font = UIFont::fontWithName(candidate, 17); font && font->filePath())
                return *font->filePath();
        }
        return {};
    }

    // A font's own file wins over everything else, then the system font's weight counts, and only
    // then is a weight read out of the name.
    std::string faceFile(const UIFont& font) REQUIRES(mutex_) {
        if (font.filePath())
            return *font.filePath();
        if (font.isSystemFont())
            return systemFace(font.weight().rawValue);
        // A name the platform knows but no file backs: the system face of the name's weight.
        const std::string& name = font.fontName();
        const auto has = [&name](const char* word) { return name.find(word) != std::string::npos; };
        // The search is case-sensitive and the order matters: "X-Semibold" does not contain "Bold"
        // and goes on to the third case, while "X-DemiBold" stops at the second. "Medium" is given
        // the semibold weight, and a name with none of the words the regular one.
        const CGFloat weight = has("Black") || has("Heavy")       ? UIFontWeight::heavy.rawValue
                               : has("Bold")                      ? UIFontWeight::bold.rawValue
                               : has("Semibold") || has("Medium") ? UIFontWeight::semibold.rawValue
                               : has("Light") || has("Thin")      ? UIFontWeight::light.rawValue
                                                                  : UIFontWeight::regular.rawValue;
        // insert() reports true only for a name not yet in the set, so each missing font is logged
        // once rather than at every lookup.
        if (reported_.insert(name).second) {
            os_log_with_type(textLog(), OSLogType::error,
                             "The font " + name + " has no face here; its text is drawn with the " +
                                 "system font.");
        }
        return systemFace(weight);
    }

    veltra::Mutex mutex_;
    FcConfig* config_ GUARDED_BY(mutex_) = nullptr;
    PangoFontMap* fontMap_ GUARDED_BY(mutex_) = nullptr;
    PangoContext* context_ GUARDED_BY(mutex_) = nullptr;
    std::string fallbackFamily_ GUARDED_BY(mutex_);
    // Descriptions by file path, owned by this map and without a size set for any one font;
    // makeDescription() copies them.
    std::map<std::string, PangoFontDescription*> faces_ GUARDED_BY(mutex_);
    std::set<std::string> reported_ GUARDED_BY(mutex_);
    std::vector<KeptDescription> kept_ GUARDED_BY(mutex_);
    // The value of UIFont::registrations() for which the entries of kept_ hold.
    std::uint64_t registrations_ GUARDED_BY(mutex_) = 0;
};

// Built at the first call. The constructor takes and releases the mutex itself, and that is over
// before a caller that writes faces().mutex() gets to lock it.
FontFaces& faces() {
    static NoDestructor<FontFaces> instance;
    return *instance;
}

// A PangoLayout is a reference-counted GObject, so the pointer gives up its one reference instead
// of deleting.
struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPointer = std::unique_ptr<PangoLayout, LayoutDeleter>;

guint16 channel(CGFloat value) {
    return static_cast<guint16>(std::lround(std::clamp<CGFloat>(value, 0, 1) * 65535));
}

// Red, green, blue, alpha; nothing for a colour with a component that is not a number.
std::optional<std::array<CGFloat, 4>> components(const UIColor& color) {
    const auto& c = color.components();
    if (!std::all_of(c.begin(), c.end(), [](CGFloat v) { return std::isfinite(v); }))
        return std::nullopt;
    // A monochrome colour holds white and alpha, so the white value is repeated for red, green and
    // blue.
    if (color.colorSpaceModel() == UIColor::ColorSpaceModel::monochrome)
        return std::array<CGFloat, 4>{c[0], c[0], c[0], c[1]};
    return std::array<CGFloat, 4>{c[0], c[1], c[2], c[3]};
}

// The list takes ownership of the attribute, so callers do not free it. The range is in bytes with
// the end excluded; a new attribute would otherwise cover the whole text.
void addAttribute(PangoAttrList* list, PangoAttribute* attribute, guint start, guint end) {
    attribute->start_index = start;
    attribute->end_index = end;
    pango_attr_list_insert(list, attribute);
}

// A text or background colour over the bytes; nothing for a colour that is no number.
void addColor(PangoAttrList* list, const UIColor& color, bool text, guint start, guint end) {
    const auto rgba = components(color);
    if (!rgba)
        return;
    const auto& [r, g, b, a] = *rgba;
    // An alpha of 0 would mean "unset" to Pango.
    const guint16 alpha = std::max<guint16>(channel(a), 1);
    // Pango's colour attributes carry no alpha, so each colour needs a second attribute over the
    // same range.
    addAttribute(list,
                 text ? pango_attr_foreground_new(channel(r), channel(g), channel(b))
                      : pango_attr_background_new(channel(r), channel(g), channel(b)),
                 start, end);
    addAttribute(
        list,
        text ? pango_attr_foreground_alpha_new(alpha) : pango_attr_background_alpha_new(alpha),
        start, end);
}

// Whether the run attribute changes the glyphs or the room the text takes; colours only paint.
bool shapesText(const NSAttributedStringKey& key) {
    // Three places depend on this list: what measuring passes to Pango, whether attributes are
    // needed for it at all, and whether a size may be cached. An attribute that changes sizes but
    // is missing here would be ignored by measurements and would share the plain text's cached
    // size.
    return key == NSFontAttributeName || key == NSUnderlineStyleAttributeName ||
           key == NSKernAttributeName || key == NSAttachmentAttributeName ||
           key == NSBaselineOffsetAttributeName;
}

bool shapedByItsRuns(const NSAttributedString& text) {
    return std::any_of(text.runs().begin(), text.runs().end(), [](const auto& run) {
        return std::any_of(run.attributes.begin(), run.attributes.end(),
                           [](const auto& attribute) { return shapesText(attribute.first); });
    });
}

// What a layout is for. Sizes leave colours out: Pango would split the measured runs at each
// colour, to the same extents, and at a cost.
enum class Purpose { measure, paint };

// The run attributes Pango understands, at byte offsets; null when there are none.
PangoAttrList* attributeList(const NSAttributedString& text, Purpose purpose)
    REQUIRES(faces().mutex()) {
    // Measuring plain or merely coloured text skips the list entirely. For painting a list is made
    // even when it stays empty.
    if (purpose == Purpose::measure && !shapedByItsRuns(text))
        return nullptr;
    PangoAttrList* list = pango_attr_list_new();
    const std::string& string = text.string();
    for (const auto& run : text.runs()) {
        // Runs count UTF-16 units and Pango counts UTF-8 bytes. In "éa" the second letter is at
        // unit 1 but at byte 2, so unconverted ranges would drift after the first character
        // outside ASCII.
        const auto start = static_cast<guint>(utf8OffsetOfUTF16Index(string, run.range.location));
        const auto end = static_cast<guint>(
            utf8OffsetOfUTF16Index(string, run.range.location + run.range.length));
        if (start >= end)
            continue;
        // Values are read with the pointer form of any_cast, which gives null for another type, so
        // an attribute holding an unexpected type is passed over instead of throwing.
        for (const auto& [key, value] : run.attributes) {
            if (purpose == Purpose::measure && !shapesText(key))
                continue;
            if (key == NSFontAttributeName) {
                if (const auto* font = std::any_cast<std::shared_ptr<UIFont>>(&value);
                    font && *font) {
                    // The attribute copies the description, so it stays valid when a later run's
                    // font makes description() free the kept ones.
                    addAttribute(list, pango_attr_font_desc_new(faces().description(font->get())),
                                 start, end);
                }
            } else if (key == NSForegroundColorAttributeName ||
                       key == NSBackgroundColorAttributeName) {
                if (const auto* color = std::any_cast<UIColor>(&value))
                    addColor(list, *color, key == NSForegroundColorAttributeName, start, end);
            } else if (key == NSUnderlineStyleAttributeName) {
                // The style may be stored as the enum or as a plain int. A value of another type
                // counts as no underline, and a style other than none and double is drawn as a
                // single line.
                NSUnderlineStyle style = NSUnderlineStyle::none;
                if (const auto* typed = std::any_cast<NSUnderlineStyle>(&value))
                    style = *typed;
                else if (const auto* number = std::any_cast<int>(&value))
                    style = static_cast<NSUnderlineStyle>(*number);
                const PangoUnderline underline =
                    style == NSUnderlineStyle::none      ? PANGO_UNDERLINE_NONE
                    : style == NSUnderlineStyle::double_ ? PANGO_UNDERLINE_DOUBLE
                                                         : PANGO_UNDERLINE_SINGLE;
                addAttribute(list, pango_attr_underline_new(underline), start, end);
            } else if (key == NSKernAttributeName) {
                if (const auto* kern = std::any_cast<CGFloat>(&value); kern && std::isfinite(*kern))
                    addAttribute(list, pango_attr_letter_spacing_new(int(*kern * PANGO_SCALE)),
                                 start, end);
            } else if (key == NSAttachmentAttributeName) {
                // Room for the image in the line; its pixels are painted after the text.
                if (const auto* attachment = std::any_cast<NSTextAttachment>(&value)) {
                    const CGRect& b = attachment->bounds;
                    // Attachment bounds are measured upwards from the baseline, Pango's rectangle
                    // downwards, hence the negated top edge. With y = -4 and a height of 20 the
                    // top is at -16: 16 points above the baseline and 4 below it.
                    PangoRectangle logical{int(b.origin.x * PANGO_SCALE),
                                           int(-(b.origin.y + b.size.height) * PANGO_SCALE),
                                           int(b.size.width * PANGO_SCALE),
                                           int(b.size.height * PANGO_SCALE)};
                    addAttribute(list, pango_attr_shape_new(&logical, &logical), start, end);
                }
            } else if (key == NSBaselineOffsetAttributeName) {
                if (const auto* offset = std::any_cast<CGFloat>(&value);
                    offset && std::isfinite(*offset))
                    addAttribute(list, pango_attr_rise_new(int(*offset * PANGO_SCALE)), start, end);
            }
        }
    }
    return list;
}

// The style with what the text's paragraph style says.
TextStyle effectiveStyle(const NSAttributedString& text, TextStyle style) {
    // Only alignment and line break mode are overridden; font, colour and line count stay as
    // given. This has to happen before a cache key is built or a layout set up, since both read
    // those two fields.
    const auto& attributes = text.attributes();
    if (const auto found = attributes.find(NSParagraphStyleAttributeName);
        found != attributes.end()) {
        if (const auto* paragraph = std::any_cast<NSParagraphStyle>(&found->second)) {
            style.alignment = paragraph->alignment;
            style.lineBreakMode = paragraph->lineBreakMode;
        }
    }
    return style;
}

bool truncates(NSLineBreakMode mode) {
    return mode == NSLineBreakMode::byTruncatingTail || mode == NSLineBreakMode::byTruncatingHead ||
           mode == NSLineBreakMode::byTruncatingMiddle;
}

// Sets every property of the layout that a layout of the text has; `width` 0 leaves lines
// unbroken. Whatever an earlier text set is replaced, so a layout set up again lays out as a new
// one would.
void setUp(PangoLayout* layout, const NSAttributedString& text, const TextStyle& style,
           CGFloat width, Purpose purpose) REQUIRES(faces().mutex()) {
    pango_layout_set_font_description(layout, faces().description(style.font.get()));
    // The byte length is passed along, and the layout keeps its own copy of the text.
    pango_layout_set_text(layout, text.string().data(), static_cast<int>(text.string().size()));
    PangoAttrList* attributes = attributeList(text, purpose);
    // Called even with a null list, because the reused measuring layout would otherwise keep the
    // previous text's attributes. The layout takes its own reference, so ours is dropped right
    // after.
    pango_layout_set_attributes(layout, attributes);
    if (attributes)
        pango_attr_list_unref(attributes);
    const bool rightToLeft = UIApplication::shared()->userInterfaceLayoutDirection() ==
                             UIUserInterfaceLayoutDirection::rightToLeft;
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    // Natural alignment follows the interface's direction: right in a right-to-left interface,
    // left otherwise. Justified text keeps the left setting and is stretched by the flag below.
    if (style.alignment == NSTextAlignment::center)
        alignment = PANGO_ALIGN_CENTER;
    else if (style.alignment == NSTextAlignment::right ||
             (style.alignment == NSTextAlignment::natural && rightToLeft))
        alignment = PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, alignment);
    pango_layout_set_justify(layout, style.alignment == NSTextAlignment::justified);
    // A width of zero, below zero or not finite means no limit, which Pango expresses as -1. A
    // width of 100 points becomes 102400 units.
    const bool wraps = width > 0 && std::isfinite(width);
    pango_layout_set_width(layout, wraps ? static_cast<int>(width * PANGO_SCALE) : -1);
    // Apart from character wrapping, lines break between words, and inside a word only when it
    // does not fit on a line by itself.
    pango_layout_set_wrap(layout, !wraps ? PANGO_WRAP_WORD
                                  : style.lineBreakMode == NSLineBreakMode::byCharWrapping
                                      ? PANGO_WRAP_CHAR
                                      : PANGO_WRAP_WORD_CHAR);
    // An ellipsis needs a width to shorten the text to, so text laid out without one is never
    // truncated.
    const bool ellipsizes = wraps && truncates(style.lineBreakMode);
    pango_layout_set_ellipsize(layout, !ellipsizes ? PANGO_ELLIPSIZE_NONE
                                       : style.lineBreakMode == NSLineBreakMode::byTruncatingHead
                                           ? PANGO_ELLIPSIZE_START
                                       : style.lineBreakMode == NSLineBreakMode::byTruncatingMiddle
                                           ? PANGO_ELLIPSIZE_MIDDLE
                                           : PANGO_ELLIPSIZE_END);
    // A negative height counts lines per paragraph: with numberOfLines 2 the value -2 puts the
    // ellipsis in the second line. Zero lines means no limit, and -1000 stands in for that;
    // without an ellipsis the value has no effect.
    pango_layout_set_height(layout, !ellipsizes               ? -1
                                    : style.numberOfLines > 0 ? -style.numberOfLines
                                                              : -1000);
}

// A layout of its own for the text, for drawing and hit testing.
LayoutPointer makeLayout(const NSAttributedString& text, const TextStyle& style, CGFloat width)
    REQUIRES(faces().mutex()) {
    LayoutPointer layout(pango_layout_new(faces().context()));
    setUp(layout.get(), text, style, width, Purpose::paint);
    return layout;
}

// The one layout that measurements set up afresh, rather than a layout object made and freed for
// each.
PangoLayout* measuringLayout(const NSAttributedString& text, const TextStyle& style, CGFloat width)
    REQUIRES(faces().mutex()) {
    // The returned layout is shared, so its contents last only until the next measurement. The
    // caller must hold the mutex and read the size before setting up another text.
    static NoDestructor<LayoutPointer> layout(pango_layout_new(faces().context()));
    setUp(layout->get(), text, style, width, Purpose::measure);
    return layout->get();
}

// The logical size of the layout's first `lines` lines (all when 0), in points.
CGSize linesSize(PangoLayout* layout, int lines) {
    PangoLayoutIter* iterator = pango_layout_get_iter(layout);
    int count = 0;
    int top = 0, bottom = 0, width = 0;
    // A layout has at least one line, even for empty text, so the first extents can be read before
    // any check.
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iterator, nullptr, &logical);
        if (count == 0)
            top = logical.y;
        bottom = logical.y + logical.height;
        // Takes the line's own width and leaves out its x, so the shift that centre or right
        // alignment adds does not count as text.
        width = std::max(width, logical.width);
        // The count is tested before the iterator moves. For three lines of 20 points, `lines` 2
        // stops after the second and gives a height of 40, while 0 runs to the end and gives 60.
        ++count;
    } while ((lines == 0 || count < lines) && pango_layout_iter_next_line(iterator));
    pango_layout_iter_free(iterator);
    return {CGFloat(width) / PANGO_SCALE, CGFloat(bottom - top) / PANGO_SCALE};
}

CGFloat roundedUp(CGFloat value) {
    // Rounds up to whole pixels so that a view of the returned size does not cut the text. At
    // scale 2, 10.2 points are 20.4 pixels, rounded to 21, or 10.5 points. The small subtraction
    // keeps a floating-point error just above a whole pixel from adding another one.
    const CGFloat scale = UIScreen::mainScreenScale() > 0 ? UIScreen::mainScreenScale() : 1;
    return std::ceil(value * scale - 1e-6) / scale;
}

// Sizes of texts measured lately, by everything a measurement depends on: a screen measures
// the same titles and labels again and again (the rows of a list, the fields of a form), and
// shaping is nearly all of a measurement. Emptied when full.
class MeasuredTexts {
  public:
    // Equality compares all fields, so whatever else comes to influence a size must be added here,
    // or texts that differ in it would share one result.
    struct Key {
        std::string text, fontName, filePath;
        CGFloat pointSize, weight, width, scale;
        bool systemFont, rightToLeft;
        NSTextAlignment alignment;
        NSLineBreakMode lineBreakMode;
        int numberOfLines;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        // Hashes only some of the fields. Equal keys still hash alike, and keys that differ only
        // in, say, alignment land on the same hash and are told apart by the comparison.
        std::size_t operator()(const Key& key) const {
            std::size_t seed = std::hash<std::string>()(key.text);
            boost::hash_combine(seed, key.fontName);
            boost::hash_combine(seed, key.pointSize);
            boost::hash_combine(seed, key.width);
            boost::hash_combine(seed, key.numberOfLines);
            return seed;
        }
    };

    // Nothing for a text whose runs change its glyphs (fonts, kerning, attachments...): those are
    // measured every time. Colours and the paragraph style's part of the style leave sizes as
    // they are, so a coloured label shares its plain text's size.
    static std::optional<Key> keyOf(const NSAttributedString& text, const TextStyle& style,
                                    CGFloat width) {
        if (shapedByItsRuns(text))
            return std::nullopt;
        const UIFont* font = style.font.get();
        // A missing font is marked by a size of -1 and empty names. The width is part of the key
        // even for a single line, because the result is capped by it, and the screen scale is
        // because results are rounded to pixels.
        return Key{text.string(),
                   font ? font->fontName() : std::string(),
                   font ? font->filePath().value_or("") : std::string(),
                   font ? font->pointSize() : -1,
                   font ? font->weight().rawValue : 0,
                   width,
                   UIScreen::mainScreenScale(),
                   font && font->isSystemFont(),
                   UIApplication::shared()->userInterfaceLayoutDirection() ==
                       UIUserInterfaceLayoutDirection::rightToLeft,
                   style.alignment,
                   style.lineBreakMode,
                   style.numberOfLines};
    }
    // The pointer leads into the table and ends with the next insert, which may move or clear the
    // entries; measure() copies the size at once.
    const CGSize* find(const Key& key) const {
        const auto found = sizes_.find(key);
        return found == sizes_.end() ? nullptr : &found->second;
    }
    void insert(Key key, CGSize size) {
        // The whole table goes at once, with no record of which entries were used last: the 4097th
        // text clears 4096 sizes and is then stored alone.
        if (sizes_.size() >= limit)
            sizes_.clear();
        sizes_.emplace(std::move(key), size);
    }

  private:
    static constexpr std::size_t limit = 4096;
    boost::unordered_flat_map<Key, CGSize, KeyHash> sizes_;
};

MeasuredTexts& measuredTexts() {
    static NoDestructor<MeasuredTexts> texts;
    return *texts;
}

CGSize measureUncached(const NSAttributedString& text, const TextStyle& style, CGFloat width)
    REQUIRES(faces().mutex()) {
    // Empty text is as high as one line, measured with a space in its place, and has no width.
    if (text.string().empty())
        return {0,
                roundedUp(linesSize(measuringLayout(NSAttributedString(" "), style, 0), 1).height)};
    // A single line is measured unbroken, at its natural length, and only then capped by the width
    // below: a title 140 long in a width of 100 reports 100, one 60 long reports 60.
    const CGSize size = linesSize(
        measuringLayout(text, style, style.numberOfLines == 1 ? 0 : width), style.numberOfLines);
    const CGFloat measuredWidth = width > 0 ? std::min(size.width, width) : size.width;
    return {roundedUp(measuredWidth), roundedUp(size.height)};
}

}  // namespace

namespace TextLayout {

CGSize measure(const NSAttributedString& text, const TextStyle& given, CGFloat width) {
    veltra::checkOnMainThread();
    const TextStyle style = effectiveStyle(text, given);
    // Also protects the table of sizes, which has no lock of its own, so the lookup and the insert
    // both stay inside it.
    veltra::MutexLock lock(faces().mutex());
    auto key = MeasuredTexts::keyOf(text, style, width);
    if (key) {
        if (const CGSize* size = measuredTexts().find(*key))
            return *size;
    }
    const CGSize size = measureUncached(text, style, width);
    if (key)
        measuredTexts().insert(std::move(*key), size);
    return size;
}

namespace {

// A layout of the text as draw() lays it out in `rect`, with the point its top left corner goes
// to and the number of lines shown (0: all).
struct PlacedLayout {
    // The layout may hold more lines than are shown; `lines` and `size` describe only the shown
    // ones, and users of this struct must cut off the rest themselves.
    LayoutPointer layout;
    CGPoint origin;
    int lines = 0;
    CGSize size;
};

PlacedLayout placeLayout(const NSAttributedString& text, const TextStyle& style, CGRect rect,
                         Placement placement) REQUIRES(faces().mutex()) {
    const bool oneLine = style.numberOfLines == 1;
    // One line breaks only to end in an ellipsis; clipped text keeps its length.
    const bool breaks = !oneLine || truncates(style.lineBreakMode);
    TextStyle laid = style;
    if (oneLine && breaks)
        laid.lineBreakMode = style.lineBreakMode;
    // Without a width a clipped single line keeps its full length and runs past the rectangle,
    // where draw() clips it.
    auto layout = makeLayout(text, laid, breaks ? rect.size.width : 0);
    int lines = style.numberOfLines;
    // Lines that do not fit the rectangle are not drawn.
    CGSize size = linesSize(layout.get(), lines);
    // Drops one line at a time until the rest fits, with half a point of tolerance, and keeps at
    // least one. Three lines of 20 points in a height of 50 measure 60, which is more than 50.5,
    // so two lines with a height of 40 remain.
    while (lines != 1 && size.height > rect.size.height + 0.5) {
        const int count = lines == 0 ? pango_layout_get_line_count(layout.get()) : lines;
        if (count <= 1)
            break;
        lines = count - 1;
        size = linesSize(layout.get(), lines);
    }
    CGFloat x = rect.origin.x;
    // A layout with a width is aligned by Pango inside it. One without a width is only as wide as
    // its text, so it is shifted here. The spare room may be negative: text 140 wide centred in
    // 100 starts 20 points left of the rectangle and loses both ends.
    if (!breaks) {
        const bool rightToLeft = UIApplication::shared()->userInterfaceLayoutDirection() ==
                                 UIUserInterfaceLayoutDirection::rightToLeft;
        const CGFloat spare = rect.size.width - size.width;
        if (style.alignment == NSTextAlignment::center)
            x += spare / 2;
        else if (style.alignment == NSTextAlignment::right ||
                 (style.alignment == NSTextAlignment::natural && rightToLeft))
            x += spare;
    }
    // The centred position is rounded down to quarter points: in a height of 44, text 21.3 high
    // has 11.35 above it, which becomes 11.25.
    const CGFloat y =
        placement == Placement::top
            ? rect.origin.y
            : rect.origin.y + std::floor((rect.size.height - size.height) / 2 * 4) / 4;
    return PlacedLayout{std::move(layout), {x, y}, lines, size};
}

// Paints the images of the attachments where the layout put their characters.
void drawAttachments(cairo_t* cr, const NSAttributedString& text, PangoLayout* layout,
                     CGPoint origin, const std::optional<std::array<CGFloat, 4>>& textColor) {
    for (const auto& [index, attachment] : text.attachments()) {
        if (!attachment.image)
            continue;
        const CairoSurface surface = cairoSurfaceOf(*attachment.image);
        if (!surface)
            continue;
        // Attachments are keyed by UTF-16 index, while Pango's lookups below take a byte index.
        const int byte = static_cast<int>(utf8OffsetOfUTF16Index(text.string(), index));
        PangoRectangle position;
        pango_layout_index_to_pos(layout, byte, &position);
        int line = 0, x = 0;
        pango_layout_index_to_line_x(layout, byte, FALSE, &line, &x);
        // The baseline of the attachment's line, from the layout's top.
        PangoLayoutIter* iterator = pango_layout_get_iter(layout);
        // Pango gives baselines only through the iterator, so it is moved on to the attachment's
        // line one step at a time.
        for (int i = 0; i < line; ++i)
            pango_layout_iter_next_line(iterator);
        const double baseline = double(pango_layout_iter_get_baseline(iterator)) / PANGO_SCALE;
        pango_layout_iter_free(iterator);
        const CGRect& b = attachment.bounds;
        const double left = origin.x + double(position.x) / PANGO_SCALE + b.origin.x;
        // Mirrors the rectangle reserved in attributeList(): both place the image's bottom edge at
        // bounds.origin.y above the baseline. If one changes, the other must too, or the image
        // leaves its gap.
        const double top = origin.y + baseline - b.origin.y - b.size.height;
        if (!(b.size.width > 0) || !(b.size.height > 0))
            continue;
        // Template images are painted in the text's colour, others in their own.
        const bool tinted =
            attachment.image->renderingMode() == UIImageRenderingMode::alwaysTemplate;
        paintCairoSurface(cr, surface.get(), left, top, b.size.width, b.size.height,
                          tinted ? textColor : std::nullopt);
    }
}

}  // namespace

void draw(_cairo* context, const NSAttributedString& text, const TextStyle& given, CGRect rect,
          Placement placement) {
    veltra::checkOnMainThread();
    // Written as a negated comparison so that a size that is not a number is turned away as well.
    if (text.string().empty() || !(rect.size.width > 0) || !(rect.size.height > 0))
        return;
    const TextStyle style = effectiveStyle(text, given);
    veltra::MutexLock lock(faces().mutex());
    // Declared after the lock, so the layout is released before the mutex is.
    const PlacedLayout placed = placeLayout(text, style, rect, placement);
    const CGFloat x = placed.origin.x;
    const CGFloat y = placed.origin.y;
    const int lines = placed.lines;
    const CGSize size = placed.size;
    cairo_t* cr = context;
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    // The layout still contains the lines that placeLayout() counted out, and showing it would
    // draw them all. This second clip narrows the first to the lines kept; with `lines` 0
    // everything fits and none is needed.
    if (lines > 0) {
        // Below the lines shown nothing is drawn.
        cairo_rectangle(cr, rect.origin.x, y, rect.size.width, size.height);
        cairo_clip(cr);
    }
    const auto rgba = style.color ? components(*style.color)
                                  : std::optional<std::array<CGFloat, 4>>({0, 0, 0, 1});
    // A style without a colour draws in black, and so does one whose colour has a component that
    // is not finite.
    if (rgba) {
        cairo_set_source_rgba(
            cr, std::clamp<CGFloat>((*rgba)[0], 0, 1), std::clamp<CGFloat>((*rgba)[1], 0, 1),
            std::clamp<CGFloat>((*rgba)[2], 0, 1), std::clamp<CGFloat>((*rgba)[3], 0, 1));
    } else {
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
    }
    // Pango draws the layout with its top left corner at the current point.
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, placed.layout.get());
    drawAttachments(cr, text, placed.layout.get(), {x, y}, rgba);
    cairo_restore(cr);
}

std::optional<std::size_t> characterIndex(const NSAttributedString& text, const TextStyle& given,
                                          CGRect rect, CGPoint point, Placement placement) {
    veltra::checkOnMainThread();
    if (text.string().empty() || !(rect.size.width > 0) || !(rect.size.height > 0))
        return std::nullopt;
    const TextStyle style = effectiveStyle(text, given);
    veltra::MutexLock lock(faces().mutex());
    const PlacedLayout placed = placeLayout(text, style, rect, placement);
    const double x = point.x - placed.origin.x;
    const double y = point.y - placed.origin.y;
    // Checked by hand because the layout may go on below the lines shown, and a point there would
    // otherwise hit text that is not drawn.
    if (y < 0 || y > placed.size.height)
        return std::nullopt;
    int index = 0, trailing = 0;
    // Pango reports false for a point outside the text, such as one past the end of a short line,
    // and then there is no character. The trailing value is not used: the result is the character
    // under the point, not the nearest gap between two.
    if (!pango_layout_xy_to_index(placed.layout.get(), int(x * PANGO_SCALE), int(y * PANGO_SCALE),
                                  &index, &trailing))
        return std::nullopt;
    return utf16IndexOfUTF8Offset(text.string(), static_cast<std::size_t>(index));
}

CGRect insertionRect(const NSAttributedString& text, const TextStyle& given, CGRect rect,
                     std::size_t offset, Placement placement) {
    veltra::checkOnMainThread();
    const TextStyle style = effectiveStyle(text, given);
    veltra::MutexLock lock(faces().mutex());
    // An empty text still has a line where the insertion point stands.
    const NSAttributedString laid = text.string().empty() ? NSAttributedString(" ") : text;
    const PlacedLayout placed = placeLayout(laid, style, rect, placement);
    PangoRectangle strong;
    // The offset is used as a byte index into the UTF-8 text and is limited to its end. For empty
    // text that gives 0, the place before the space laid out instead.
    pango_layout_get_cursor_pos(placed.layout.get(),
                                static_cast<int>(std::min(offset, text.string().size())), &strong,
                                nullptr);
    return CGRect::make(placed.origin.x + CGFloat(strong.x) / PANGO_SCALE,
                        placed.origin.y + CGFloat(strong.y) / PANGO_SCALE, 2,
                        CGFloat(strong.height) / PANGO_SCALE);
}

CGFloat lineHeight(const UIFont& font) {
    TextStyle style;
    style.font = std::make_shared<UIFont>(font);
    // Empty text measures as one line high, so this gives the font's line height, rounded up to
    // pixels and cached like other sizes. It takes the font mutex through measure().
    return measure(NSAttributedString(""), style).height;
}

}  // namespace TextLayout
