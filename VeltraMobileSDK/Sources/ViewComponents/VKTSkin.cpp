#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

#include <boost/json/parse.hpp>

#include <cmath>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTFontStyle.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

namespace {

constexpr const char* skinLogTag = "VKTSkin";
// Larger font sizes are taken as a mistake of the skin's author, not as a wish.
constexpr double maximumFontSize = 1000;

const PropertyList::Dictionary& emptyObject() {
    static const PropertyList::Dictionary empty;
    return empty;
}

const PropertyList::Dictionary& objectOrEmpty(const PropertyList* value) {
    if (value) {
        if (const auto* object = value->dictionaryValue())
            return *object;
    }
    return emptyObject();
}

// A colour from a text member: hexadecimal first, then the functional form.
std::optional<UIColor> color(const PropertyList::Dictionary& style, std::string_view key) {
    const PropertyList* value = style.find(key);
    if (!value)
        return std::nullopt;
    const std::string* text = value->stringValue();
    if (!text) {
        VKTLogWarning(skinLogTag, [&] {
            return "Ignoring the skin's \"" + std::string(key) + "\": it is not a text.";
        });
        return std::nullopt;
    }
    if (auto hex = colorFromHexString(*text))
        return hex;
    if (auto rgba = colorFromRGBAString(*text))
        return rgba;
    VKTLogWarning(skinLogTag, [&] {
        return "Ignoring the skin's \"" + std::string(key) + "\": " + *text + " is no colour.";
    });
    return std::nullopt;
}

// The members the font routine reads, as texts; a usable but absurd size is dropped.
UserInfo fontMembers(const PropertyList::Dictionary& style) {
    UserInfo members;
    for (const char* key : {"font-family", "font-size", "font-style", "font-weight"}) {
        const PropertyList* value = style.find(key);
        if (!value)
            continue;
        if (const std::string* text = value->stringValue()) {
            members[key] = *text;
            continue;
        }
        VKTLogWarning(skinLogTag, [&] {
            return "Ignoring the skin's \"" + std::string(key) + "\": it is not a text.";
        });
    }
    auto size = members.find("font-size");
    if (size == members.end())
        return members;
    const auto& text = std::any_cast<const std::string&>(size->second);
    const auto number = parseDoublePrefix(text);
    if (number &&
        (!std::isfinite(number->value) || number->value < 0 || number->value > maximumFontSize)) {
        VKTLogWarning(skinLogTag,
                      [&] { return "Ignoring the skin's font size " + text + ": out of range."; });
        members.erase(size);
    }
    return members;
}

CocoaError missingKey(const char* key) {
    return CocoaError(CocoaError::coderValueNotFound,
                      VKTLocalizedString("Missing `" + std::string(key) + "` key in skin format."));
}

const PropertyList::Dictionary& required(const PropertyList::Dictionary& object, const char* key) {
    const PropertyList* value = object.find(key);
    const auto* member = value ? value->dictionaryValue() : nullptr;
    if (!member)
        throw missingKey(key);
    return *member;
}

template <class Format>
void decodeSection(const PropertyList::Dictionary& document, const char* name,
                   VKTSkin::Section<Format>& section) {
    for (const auto& [key, value] : objectOrEmpty(document.find(name)))
        section.insert_or_assign(typename Format::Key(key), Format::decode(objectOrEmpty(&value)));
}

}  // namespace

const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::mobileLogin{"mobile login"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::mobilePIN{"mobile pin"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::mobilePINUnlock{"mobile pin unlock"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::standard{"standard"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::simple{"simple"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::primary{"strong"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::primarySwipeAction{"primary swipe action"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::secondarySwipeAction{
    "secondary swipe action"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::tertiarySwipeAction{
    "tertiary swipe action"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::fab{"mobile fab"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::mobileOfflineIndicator{
    "mobile offline indicator"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::mobileSyncingIndicator{
    "mobile syncing indicator"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::mobileSyncedIndicator{
    "mobile synced indicator"};
const VKTSkinButtonFormat::Key VKTSkinButtonFormat::Key::mobileSyncFailedIndicator{
    "mobile syncfailed indicator"};
const VKTSkinContainerFormat::Key VKTSkinContainerFormat::Key::errors{"errors"};
const VKTSkinContainerFormat::Key VKTSkinContainerFormat::Key::mobileHeader{"mobile header"};
const VKTSkinContainerFormat::Key VKTSkinContainerFormat::Key::mobileLogin{"mobile login"};
const VKTSkinContainerFormat::Key VKTSkinContainerFormat::Key::mobilePIN{"mobile pin"};
const VKTSkinContainerFormat::Key VKTSkinContainerFormat::Key::notifications{"notifications"};
const VKTSkinContainerFormat::Key VKTSkinContainerFormat::Key::workarea{"workarea"};
const VKTSkinLabelFormat::Key VKTSkinLabelFormat::Key::mobileLogin{"mobile login"};
const VKTSkinLabelFormat::Key VKTSkinLabelFormat::Key::mobilePIN{"mobile pin"};
const VKTSkinMenuFormat::Key VKTSkinMenuFormat::Key::mobileBottomNavigation{
    "mobile bottom navigation"};
const VKTSkinMenuFormat::Key VKTSkinMenuFormat::Key::mobileSearchCategories{
    "mobile search categories"};

VKTSkinStyle VKTSkinStyle::decode(const PropertyList::Dictionary& object) {
    VKTSkinStyle style;
    style.backgroundColor = color(object, "background-color");
    if (auto font = fontFromStyle(fontMembers(object)))
        style.textAttributes[NSFontAttributeName] = font;
    style.tintColor = color(object, "color");
    if (style.tintColor)
        style.textAttributes[NSForegroundColorAttributeName] = *style.tintColor;
    return style;
}

std::optional<UIColor> VKTSkinStyle::foregroundColor() const {
    auto it = textAttributes.find(NSForegroundColorAttributeName);
    if (it == textAttributes.end())
        return std::nullopt;
    if (const auto* value = std::any_cast<UIColor>(&it->second))
        return *value;
    return std::nullopt;
}

VKTSkinButtonFormat VKTSkinButtonFormat::decode(const PropertyList::Dictionary& object) {
    return {VKTSkinStyle::decode(required(object, "default"))};
}

VKTSkinContainerFormat VKTSkinContainerFormat::decode(const PropertyList::Dictionary& object) {
    return {VKTSkinStyle::decode(objectOrEmpty(object.find("header"))),
            VKTSkinStyle::decode(objectOrEmpty(object.find("content"))),
            VKTSkinStyle::decode(objectOrEmpty(object.find("box")))};
}

VKTSkinInputFormat VKTSkinInputFormat::decode(const PropertyList::Dictionary& object) {
    return {VKTSkinStyle::decode(required(object, "default"))};
}

VKTSkinLabelFormat VKTSkinLabelFormat::decode(const PropertyList::Dictionary& object) {
    return {VKTSkinStyle::decode(required(object, "label"))};
}

VKTSkinLinkFormat VKTSkinLinkFormat::decode(const PropertyList::Dictionary& object) {
    return {VKTSkinStyle::decode(required(object, "default"))};
}

std::optional<VKTSkinMenuFormat::State> VKTSkinMenuFormat::stateFromRawValue(std::string_view raw) {
    if (raw == "active")
        return State::active;
    if (raw == "inactive")
        return State::inactive;
    return std::nullopt;
}

VKTSkinMenuFormat VKTSkinMenuFormat::decode(const PropertyList::Dictionary& object) {
    VKTSkinMenuFormat format;
    for (const auto& [name, value] : objectOrEmpty(object.find("primary level"))) {
        auto state = stateFromRawValue(name);
        if (!state) {
            VKTLogWarning(skinLogTag,
                          [&] { return "Ignoring the skin's menu state " + name + "."; });
            continue;
        }
        format.primaryLevel[*state] = VKTSkinStyle::decode(objectOrEmpty(&value));
    }
    return format;
}

std::shared_ptr<VKTSkin> VKTSkin::decode(const PropertyList::Dictionary& document) {
    auto skin = std::make_shared<VKTSkin>();
    decodeSection(document, "buttons", skin->buttons);
    decodeSection(document, "containers", skin->containers);
    decodeSection(document, "inputs", skin->inputs);
    decodeSection(document, "labels", skin->labels);
    decodeSection(document, "links", skin->links);
    decodeSection(document, "menus", skin->menus);
    return skin;
}

PropertyList::Dictionary VKTSkin::merged(PropertyList::Dictionary defaults,
                                         const PropertyList::Dictionary& server) {
    for (const auto& [name, value] : server) {
        PropertyList* existing = defaults.find(name);
        auto* section = existing ? existing->dictionaryValue() : nullptr;
        const auto* serverSection = value.dictionaryValue();
        if (section && serverSection) {
            for (const auto& [key, entry] : *serverSection)
                section->set(key, entry);
        } else {
            defaults.set(name, value);
        }
    }
    return defaults;
}

std::shared_ptr<VKTSkin> VKTSkin::defaultSkin(const PropertyList::Dictionary& serverSkin) {
    auto bundle = VKTVeltra::sdkBundle();
    auto path = bundle ? bundle->pathForResource("default-skin", "json") : std::nullopt;
    if (!path)
        throw CocoaError(CocoaError::fileNoSuchFile);
    std::ifstream file(*path, std::ios::binary);
    if (!file)
        throw CocoaError(CocoaError::fileReadUnknown);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    boost::system::error_code error;
    const boost::json::value json = boost::json::parse(text, error);
    if (error) {
        throw CocoaError(CocoaError::coderReadCorrupt,
                         "The data couldn't be read because it isn't in the correct format.");
    }
    const PropertyList defaults = propertyListFromJSON(json);
    const auto* object = defaults.dictionaryValue();
    return decode(merged(object ? *object : PropertyList::Dictionary{}, serverSkin));
}

const VKTSkinContainerFormat* VKTSkin::container(const VKTSkinContainerFormat::Key& key) const {
    auto it = containers.find(key);
    return it == containers.end() ? nullptr : &it->second;
}
