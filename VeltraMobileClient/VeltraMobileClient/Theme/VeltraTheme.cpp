/*
 * Turns a JSON theme definition into a flat map from dotted key path to item, and reads colours
 * and numbers out of it. The parser stores literals at once, queues inherited tokens, and then
 * links each queued token to its parent's item. Overrides come after parsing, because they change
 * inherited items already in the map. Items hold text, which is followed up the chain of parents
 * at each read and only then turned into a colour or number. Separate helpers measure luminance
 * and adjust a foreground to its background.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/VeltraTheme.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

namespace json = boost::json;

namespace {

// Walks one key per dot: "link.color" looks up "link", then "color" inside it. A missing key, or a
// value that is no object with keys still to come, gives null, and a key that itself contains a
// dot cannot be reached. The result points into root.
const json::value* valueAtKeyPath(const json::object& root, std::string_view keyPath) {
    const json::object* object = &root;
    const json::value* value = nullptr;
    while (true) {
        const auto dot = keyPath.find('.');
        const auto key = keyPath.substr(0, dot);
        value = object->if_contains(key);
        if (!value || dot == std::string_view::npos)
            return value;
        object = value->if_object();
        if (!object)
            return nullptr;
        keyPath.remove_prefix(dot + 1);
    }
}

const json::object* objectAtKeyPath(const json::object& root, std::string_view keyPath) {
    const auto* value = valueAtKeyPath(root, keyPath);
    return value ? value->if_object() : nullptr;
}

bool allValuesAre(const json::object& object, json::kind kind) {
    return std::all_of(object.begin(), object.end(),
                       [kind](const auto& entry) { return entry.value().kind() == kind; });
}

// The text of a "$value": a JSON text as it stands, a number in its plain decimal form.
std::optional<std::string> valueText(const json::value& value) {
    if (const auto* text = value.if_string())
        return std::string(*text);
    if (value.is_int64())
        return std::to_string(value.get_int64());
    if (value.is_uint64())
        return std::to_string(value.get_uint64());
    if (value.is_double()) {
        std::ostringstream out;
        // The classic locale keeps the decimal point a dot, which numberFromText needs, and 15
        // digits turn 0.1 into "0.1" rather than a longer expansion.
        out.imbue(std::locale::classic());
        out.precision(15);
        out << value.get_double();
        return out.str();
    }
    return std::nullopt;
}

// Holds a reference to the definition, which must outlive the parser but not the theme, since the
// items keep their own strings.
class Parser {
  public:
    // Everything is gathered before anything is resolved, so a token may inherit from one that
    // stands later in the definition.
    explicit Parser(const json::object& definition) : definition_(definition) {
        parseColors();
        parseItems("base.palette");
        if (const auto* components = objectAtKeyPath(definition_, "components")) {
            for (const auto& path : VeltraTheme::componentTokenPaths()) {
                if (const auto* item = objectAtKeyPath(*components, path))
                    parseItem("components." + path, *item);
            }
        }
        parseItems("base.transparency");
        if (const auto* item = objectAtKeyPath(definition_, "base.disabled-opacity"))
            parseItem("base.disabled-opacity", *item);
        // resolve can take further entries out of the map, so each round starts again at begin()
        // instead of keeping an iterator.
        while (!itemsToResolve_.empty()) {
            auto first = itemsToResolve_.begin();
            auto [path, parentPath] = std::move(*first);
            itemsToResolve_.erase(first);
            resolve(path, parentPath);
        }
        if (!notResolved_.empty()) {
            std::string list;
            for (const auto& [path, parent] : notResolved_)
                list += (list.empty() ? "\"" : ", \"") + path + "\"";
            VKTLogDebug([&] { return "VeltraThemeParser - unesolved items: [" + list + "]"; });
        }
    }

    // Moves the map out, so it is good for one call.
    VeltraTheme::Items take() { return std::move(items_); }

  private:
    static std::optional<std::string> literal(const json::object& item) {
        const auto* type = item.if_contains("$type");
        const auto* value = item.if_contains("$value");
        if (!type || !value || !type->is_string() || type->get_string() != "literal" ||
            !value->is_string())
            return std::nullopt;
        return std::string(value->get_string());
    }

    // Accepts a colour directly under "base.colors" or in a group one level deeper: "gray" holding
    // "100" gives "base.colors.gray.100". Only literals with a text value are stored, and a single
    // direct member that is no object makes the whole section be skipped.
    void parseColors() {
        const auto* colors = objectAtKeyPath(definition_, "base.colors");
        if (!colors || !allValuesAre(*colors, json::kind::object))
            return;
        for (const auto& [name, value] : *colors) {
            const auto& entry = value.get_object();
            const std::string path = "base.colors." + std::string(name);
            if (auto text = literal(entry)) {
                items_[path] = std::make_unique<VeltraTheme::LiteralItem>(std::move(*text));
            } else if (allValuesAre(entry, json::kind::object)) {
                for (const auto& [member, memberValue] : entry) {
                    if (auto text = literal(memberValue.get_object()))
                        items_[path + "." + std::string(member)] =
                            std::make_unique<VeltraTheme::LiteralItem>(std::move(*text));
                }
            }
        }
    }

    void parseItems(std::string_view under) {
        const auto* group = objectAtKeyPath(definition_, under);
        if (!group)
            return;
        for (const auto& [key, value] : *group) {
            if (const auto* item = value.if_object())
                parseItem(std::string(under) + "." + std::string(key), *item);
        }
    }

    // For an inherited token the text is the parent's full key path, not a value, and it waits in
    // itemsToResolve_. A type other than these two, or a value with no text form, drops the token.
    void parseItem(const std::string& path, const json::object& item) {
        const auto* type = item.if_contains("$type");
        const auto* value = item.if_contains("$value");
        if (!type || !type->is_string() || !value)
            return;
        const auto text = valueText(*value);
        if (!text)
            return;
        if (type->get_string() == "literal")
            items_[path] = std::make_unique<VeltraTheme::LiteralItem>(*text);
        else if (type->get_string() == "inherited")
            itemsToResolve_[path] = *text;
    }

    // Each entry leaves the pending map before it is resolved, so a cycle ends unresolved.
    const VeltraTheme::Item* resolve(const std::string& path, const std::string& parentPath) {
        // With a from b, b from c and c a literal, resolving a finds b still pending, builds b on
        // c first and then a on b. With a from b and b from a, both have left the pending map when
        // b looks for a, so both end in notResolved_.
        const VeltraTheme::Item* parent = nullptr;
        if (auto it = items_.find(parentPath); it != items_.end()) {
            parent = it->second.get();
        } else if (auto pending = itemsToResolve_.find(parentPath);
                   pending != itemsToResolve_.end()) {
            const std::string grandParent = std::move(pending->second);
            itemsToResolve_.erase(pending);
            parent = resolve(parentPath, grandParent);
        }
        // A parent that failed makes its child fail as well. Neither gets an item, so reading them
        // gives nothing, as for a missing path.
        if (!parent) {
            notResolved_[path] = parentPath;
            return nullptr;
        }
        // The item keeps a bare pointer to its parent. Holding items by unique_ptr keeps that
        // address fixed while the map grows or is moved.
        auto item = std::make_unique<VeltraTheme::InheritedItem>(*parent, parentPath);
        const auto* result = item.get();
        items_[path] = std::move(item);
        return result;
    }

    const json::object& definition_;
    VeltraTheme::Items items_;
    std::map<std::string, std::string> itemsToResolve_;
    std::map<std::string, std::string> notResolved_;
};

bool isNumberPath(std::string_view keyPath) {
    return keyPath.starts_with("base.transparency.") || keyPath == "base.disabled-opacity";
}

double clampUnit(double c) {
    return std::isfinite(c) ? std::clamp(c, 0.0, 1.0) : 0.0;
}

struct RGBA {
    double r = 0, g = 0, b = 0, a = 1;
};

// A monochrome colour has grey and alpha, so grey fills all three channels. Alpha is passed on
// unclamped, and a colour with too few components counts as opaque black.
RGBA components(const UIColor& color) {
    const auto& c = color.components();
    if (color.colorSpaceModel() == UIColor::ColorSpaceModel::monochrome && c.size() >= 2)
        return {clampUnit(c[0]), clampUnit(c[0]), clampUnit(c[0]), c[1]};
    if (c.size() >= 4)
        return {clampUnit(c[0]), clampUnit(c[1]), clampUnit(c[2]), c[3]};
    return {};
}

}  // namespace

const std::vector<std::string>& VeltraTheme::componentTokenPaths() {
    static const std::vector<std::string> paths = {"app-shell.nav.background-color",
                                                   "avatar.background-color", "card.background",
                                                   "form-control.border-color", "link.color"};
    return paths;
}

std::string VeltraTheme::InheritedItem::description() const {
    std::string text;
    if (overwrittenValue_)
        text = "[" + *overwrittenValue_ + "] ";
    return text + "<- " + parentPath_ + " " + parent_->description();
}

VeltraTheme VeltraTheme::parse(const json::object& definition) {
    Parser parser(definition);
    return VeltraTheme(parser.take());
}

std::optional<VeltraTheme> VeltraTheme::parse(std::string_view text) {
    boost::system::error_code error;
    const auto value = json::parse(text, error);
    if (error || !value.is_object())
        return std::nullopt;
    return parse(value.get_object());
}

VeltraTheme VeltraTheme::makeBase() {
    const auto bundle = clientBundle();
    const auto path = bundle ? bundle->pathForResource("themeDefinition", "json") : std::nullopt;
    std::optional<VeltraTheme> theme;
    if (path) {
        std::ifstream file(*path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        if (file)
            theme = parse(text.str());
    }
    veltra::precondition(theme.has_value(), "Cannot create base Veltra theme");
    return std::move(*theme);
}

void VeltraTheme::applyOverrides(const json::object& given) {
    const json::object* root = &given;
    if (const auto* theme = given.if_contains("Theme"); theme && theme->is_object())
        root = &theme->get_object();
    std::map<std::string, std::string> overrides;
    // One palette entry that is no string drops all palette overrides, while a component value
    // that is no string drops only itself. Each direct member of "components" must be an object,
    // or none of the component overrides count.
    if (const auto* palette = objectAtKeyPath(*root, "base.palette");
        palette && allValuesAre(*palette, json::kind::string)) {
        for (const auto& [name, value] : *palette)
            overrides["base.palette." + std::string(name)] = std::string(value.get_string());
    }
    if (const auto* components = root->if_contains("components");
        components && components->is_object() &&
        allValuesAre(components->get_object(), json::kind::object)) {
        for (const auto& path : componentTokenPaths()) {
            const auto* value = valueAtKeyPath(components->get_object(), path);
            if (value && value->is_string())
                overrides["components." + path] = std::string(value->get_string());
        }
    }
    for (auto& [keyPath, text] : overrides) {
        auto it = items_.find(keyPath);
        auto* inherited =
            it == items_.end() ? nullptr : dynamic_cast<InheritedItem*>(it->second.get());
        // A literal fails the cast just as a missing path does, so both are logged and skipped.
        if (!inherited) {
            VKTLogDebug([&] {
                return "VeltraTheme: cannot find " + keyPath + " to be updated with " + text;
            });
            continue;
        }
        const bool valid = isNumberPath(keyPath) ? numberFromText(text).has_value()
                                                 : colorFromText(text).has_value();
        if (!valid) {
            VKTLogWarning([&] {
                return "VeltraTheme: ignoring " + text + " for " + keyPath +
                       ", which is no supported value there";
            });
            continue;
        }
        // Tokens that inherit from this one and have no override of their own give the new text
        // too, since value() asks the parent at each call.
        inherited->setOverwrittenValue(text);
        VKTLogDebug([&] { return "VeltraTheme: " + keyPath + " updated with " + text; });
    }
}

const VeltraTheme::Item* VeltraTheme::item(std::string_view keyPath) const {
    auto it = items_.find(std::string(keyPath));
    return it == items_.end() ? nullptr : it->second.get();
}

std::string VeltraTheme::description() const {
    std::vector<std::string> groups;
    const auto line = [this](const std::string& path) {
        const auto* found = item(path);
        return path + " " + (found ? found->description() : "-");
    };
    for (const char* prefix : {"base.colors", "base.palette", "components", "base.transparency"}) {
        std::string group;
        for (const auto& [path, entry] : items_) {
            if (path.starts_with(prefix))
                group += (group.empty() ? "" : "\n") + line(path);
        }
        // This path matches none of the prefixes, so it is added to the last group by hand, with
        // "-" when it is missing.
        if (std::string_view(prefix) == "base.transparency")
            group += (group.empty() ? "" : "\n") + line("base.disabled-opacity");
        groups.push_back(std::move(group));
    }
    std::string text;
    for (const auto& group : groups)
        text += (text.empty() ? "" : "\n\n") + group;
    return text;
}

std::optional<UIColor> VeltraTheme::colorFromText(std::string_view text) {
    if (text == "white")
        return UIColor::whiteColor();
    if (text == "black")
        return UIColor::blackColor();
    if (auto color = colorFromHexString(text))
        return color;
    return colorFromRGBAString(text);
}

// The whole text must be one finite number: "0.5" gives 0.5, while "0.5x", " 0.5", an empty text
// and "inf" give nothing.
std::optional<double> VeltraTheme::numberFromText(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<UIColor> VeltraTheme::color(std::string_view keyPath) const {
    const auto* found = item(keyPath);
    return found ? colorFromText(found->value()) : std::nullopt;
}

std::optional<double> VeltraTheme::transparency(std::string_view keyPath) const {
    const auto* found = item(keyPath);
    return found ? numberFromText(found->value()) : std::nullopt;
}

// Relative luminance, from 0 for black to 1 for white, with each channel made linear before it is
// weighted. Alpha is ignored, and text that is no hex colour counts as black.
double VeltraTheme::luminance(std::string_view hexString) {
    const auto color = colorFromHexString(hexString);
    const RGBA c = color ? components(*color) : RGBA{};
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The foreground stays as it is when it and the background lie on opposite sides of 0.179. Text
// that is no hex colour becomes black, which remains black on a light background and turns grey on
// a dark one.
UIColor VeltraTheme::adjustedColor(std::string_view foregroundHex, std::string_view backgroundHex) {
    const double foreground = luminance(foregroundHex);
    const double background = luminance(backgroundHex);
    const UIColor color = colorFromHexString(foregroundHex).value_or(UIColor::blackColor());
    if ((foreground > 0.179) != (background > 0.179))
        return color;
    // Same hue, saturation and alpha at a brightness that reads on the background.
    const RGBA c = components(color);
    const double maximum = std::max({c.r, c.g, c.b});
    const double brightness = background > 0.179 ? 0.55 : 0.75;
    // Black has no channel to scale and would divide by zero, so it becomes grey at the target
    // brightness.
    if (maximum <= 0)
        return UIColor::rgba(brightness, brightness, brightness, c.a);
    // One factor for all channels brings the largest to the target: (0.1, 0.2, 0.5) on a dark
    // background scales by 0.75 / 0.5 = 1.5 to (0.15, 0.3, 0.75).
    const double scale = brightness / maximum;
    return UIColor::rgba(c.r * scale, c.g * scale, c.b * scale, c.a);
}
