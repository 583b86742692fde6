#pragma once
// The font of a button's title label as a property of the button, so that screens and appearance
// proxies can set it: reading gives the title label's font, writing sets it; a button without a
// title label reads nothing and ignores writes. Main thread only.

#include <memory>

#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIControl.h"

std::shared_ptr<UIFont> titleLabelFont(UIButton& button);
// Nothing gives the label the system font back.
void setTitleLabelFont(UIButton& button, std::shared_ptr<UIFont> font);

// Records the font on an appearance proxy of a button class under "titleLabelFont"; each such
// button takes it when it joins a window.
template <class Button>
void setTitleLabelFont(UIAppearanceProxy<Button> proxy, std::shared_ptr<UIFont> font) {
    static_assert(std::is_base_of_v<UIButton, Button>);
    proxy.template set<std::shared_ptr<UIFont>>(
        "titleLabelFont", std::move(font),
        [](Button& button, const std::shared_ptr<UIFont>& value) {
            setTitleLabelFont(button, value);
        });
}
