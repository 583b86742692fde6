/*
 * Converts a page's dictionary into a typed header configuration with finished bar buttons. make()
 * reads the members one by one, so a bad member does not spoil the others, and hands the two
 * button lists to items(). That calls barButtonItemFromDictionary() for each dictionary entry and
 * keeps the buttons that could be made.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/HeaderConfiguration.h"

#include "VeltraMobileSDK/Sources/Core/VKTPagePluginSupport.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

// The pointer leads into the dictionary and holds only as long as that lives unchanged; null means
// the key is absent.
const VKTJSValue* member(const VKTJSValue::Dictionary& dictionary, const char* key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

// Keeps the page's order and closes the gaps: a list of a button, a number and another button
// gives two items.
std::vector<std::shared_ptr<UIBarButtonItem>> items(const VKTJSValue::Dictionary& header,
                                                    const char* key) {
    std::vector<std::shared_ptr<UIBarButtonItem>> made;
    const VKTJSValue* list = member(header, key);
    if (!list || list->kind() != VKTJSValue::Kind::array)
        return made;
    for (const auto& entry : list->arrayValue()) {
        if (entry.kind() != VKTJSValue::Kind::dictionary)
            continue;
        if (auto item = barButtonItemFromDictionary(entry.dictionaryValue()))
            made.push_back(std::move(item));
    }
    return made;
}

}  // namespace

std::optional<HeaderConfiguration> HeaderConfiguration::make(
    const VKTJSValue::Dictionary& dictionary) {
    if (dictionary.empty())
        return std::nullopt;
    HeaderConfiguration header;
    // The kind is checked before the typed accessor is used. A text "true" is not a boolean and
    // leaves isHidden false.
    if (const auto* hidden = member(dictionary, "hidden");
        hidden && hidden->kind() == VKTJSValue::Kind::boolean) {
        header.isHidden = hidden->boolValue();
    }
    if (const auto* title = member(dictionary, "title");
        title && title->kind() == VKTJSValue::Kind::dictionary) {
        const auto& object = title->dictionaryValue();
        if (auto type = member(object, "type"); type && type->stringValueIfPresent())
            header.title.type = *type->stringValueIfPresent();
        // Taken over whatever its kind; titleText() does the check for a string later.
        if (auto value = member(object, "value"))
            header.title.value = *value;
    }
    header.leftItems = items(dictionary, "leftItems");
    header.rightItems = items(dictionary, "rightItems");
    return header;
}

std::optional<std::string> HeaderConfiguration::titleText() const {
    if (title.type != "text" || !title.value)
        return std::nullopt;
    return title.value->stringValueIfPresent();
}

std::shared_ptr<UIBarButtonItem> barButtonItemFromDictionary(
    const VKTJSValue::Dictionary& dictionary) {
    constexpr const char* action = "dispatchDidSelectItemEvent:";
    std::shared_ptr<UIBarButtonItem> item;
    // The title wins when both members are present. A title that is not a string falls through to
    // the icon, and an icon that is not a string gives no button.
    if (const auto* title = member(dictionary, "title"); title && title->stringValueIfPresent()) {
        item = UIBarButtonItem::make(*title->stringValueIfPresent());
        item->setAction(action);
    } else if (const auto* icon = member(dictionary, "icon")) {
        if (!icon->stringValueIfPresent())
            return nullptr;
        item = barButtonItemWithVeltraIcon(*icon->stringValueIfPresent(),
                                           UIBarButtonItem::Style::plain, {}, action);
    } else {
        return nullptr;
    }
    UserInfo userInfo;
    if (const auto* object = member(dictionary, "userInfo")) {
        for (const auto& [key, value] : object->dictionaryValue())
            userInfo[key] = value;
    }
    setBarButtonItemUserInfo(*item, std::move(userInfo));
    return item;
}
