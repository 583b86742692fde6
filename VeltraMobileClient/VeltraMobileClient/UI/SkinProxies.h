#pragma once
// Writing a skin style's values onto appearance proxies: each helper records one property under
// the name the platform gives it, with how a view of the class takes it. Nothing written means
// the platform's default for that property.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITextField.h"
#include "VeltraMobileSDK/Sources/ViewComponents/ButtonTitleLabelFont.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

namespace skin_proxies {

using OptionalColor = std::optional<UIColor>;

// The format under `key`, or none.
template <class Format>
const Format* find(const VKTSkin::Section<Format>& section, const typename Format::Key& key) {
    const auto found = section.find(key);
    return found == section.end() ? nullptr : &found->second;
}

// The font among a style's text attributes.
std::shared_ptr<UIFont> font(const VKTSkinStyle* style);
inline OptionalColor backgroundColor(const VKTSkinStyle* style) {
    return style ? style->backgroundColor : std::nullopt;
}
inline OptionalColor tintColor(const VKTSkinStyle* style) {
    return style ? style->tintColor : std::nullopt;
}
inline OptionalColor textColor(const VKTSkinStyle* style) {
    return style ? style->foregroundColor() : std::nullopt;
}

// Records `value` under `property`; a view of the class takes it through `setter`.
template <class View, class Value, class Setter>
void setProperty(UIAppearanceProxy<View> proxy, const std::string& property, Value value,
                 Setter setter) {
    proxy.template set<Value>(
        property, std::move(value),
        [setter](View& view, const Value& stored) { (view.*setter)(stored); });
}

template <class View>
void setBackgroundColor(UIAppearanceProxy<View> proxy, OptionalColor color) {
    setProperty(proxy, "backgroundColor", std::move(color), &View::setBackgroundColor);
}
template <class View>
void setTintColor(UIAppearanceProxy<View> proxy, OptionalColor color) {
    setProperty(proxy, "tintColor", std::move(color), &View::setTintColor);
}
template <class View>
void setTextColor(UIAppearanceProxy<View> proxy, OptionalColor color) {
    setProperty(proxy, "textColor", std::move(color), &View::setTextColor);
}
template <class View>
void setFont(UIAppearanceProxy<View> proxy, std::shared_ptr<UIFont> font) {
    setProperty(proxy, "font", std::move(font), &View::setFont);
}
template <class View>
void setOpaque(UIAppearanceProxy<View> proxy, bool opaque) {
    setProperty(proxy, "opaque", opaque, &View::setOpaque);
}

// Control states, as UIControlState's raw values.
inline constexpr unsigned normalState = 0;
inline constexpr unsigned highlightedState = 1;
inline constexpr unsigned disabledState = 2;
inline constexpr unsigned selectedState = 4;
// The property's name for a control state: "<name>For<State>State".
std::string stateProperty(const std::string& name, unsigned state);

// Records a button's value for a control state under "<name>For<State>State"; a button of the
// class takes it through `setter(value, state)`.
template <class Button, class Value>
void setStateProperty(UIAppearanceProxy<Button> proxy, const std::string& name, Value value,
                      unsigned state, void (UIButton::*setter)(Value, UIControlState)) {
    static_assert(std::is_base_of_v<UIButton, Button>);
    proxy.template set<Value>(stateProperty(name, state), std::move(value),
                              [setter, state](Button& button, const Value& stored) {
                                  (button.*setter)(stored, static_cast<UIControlState>(state));
                              });
}

// A button's title colour for a control state.
template <class Button>
void setTitleColor(UIAppearanceProxy<Button> proxy, OptionalColor color,
                   unsigned state = normalState) {
    setStateProperty(proxy, "titleColor", std::move(color), state, &UIButton::setTitleColor);
}
// The image behind a button's title in a control state.
template <class Button>
void setBackgroundImage(UIAppearanceProxy<Button> proxy, std::shared_ptr<UIImage> image,
                        unsigned state) {
    setStateProperty(proxy, "backgroundImage", std::move(image), state,
                     &UIButton::setBackgroundImage);
}

// A font as the platform's font metrics give it for a text style at the default text size:
// unchanged, except that it never exceeds `maximumPointSize`.
std::shared_ptr<UIFont> scaled(std::shared_ptr<UIFont> font,
                               std::optional<CGFloat> maximumPointSize = std::nullopt);

// Background, title font and title colour of a button from a button style.
template <class Button>
void styleButton(UIAppearanceProxy<Button> proxy, const VKTSkinStyle* style) {
    setBackgroundColor(proxy, backgroundColor(style));
    setTitleLabelFont(proxy, font(style));
    setTitleColor(proxy, tintColor(style));
}

// The appearance proxy of a class inside a container class, and of all of the class.
template <class View, class Container>
UIAppearanceProxy<View> in() {
    return UIAppearance::appearanceWhenContainedIn<View, Container>();
}
template <class View>
UIAppearanceProxy<View> all() {
    return UIAppearance::appearance<View>();
}

// The "workarea" container's box style, or none.
const VKTSkinStyle* workareaBox(const VKTSkin& skin);
// A menu's primary-level style for the state, or none.
const VKTSkinStyle* primaryLevelStyle(const VKTSkinMenuFormat* menu,
                                      VKTSkinMenuFormat::State state);

}  // namespace skin_proxies
