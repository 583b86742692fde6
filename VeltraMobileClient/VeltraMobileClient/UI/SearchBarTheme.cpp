#include "VeltraMobileClient/VeltraMobileClient/UI/SearchBarTheme.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIGraphicsImageContext.h"
#include "Platform/UIKit/UIScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"

namespace {

// A field-high strip of nothing, so that only the field's own background shows.
std::shared_ptr<UIImage> clearFieldImage() {
    auto context = UIGraphicsImageContext::begin({1, 44}, false, UIScreen::mainScreenScale());
    if (!context)
        return nullptr;
    context->fill(CGRect::make(0, 0, 1, 44), UIColor::clearColor());
    return context->image();
}

}  // namespace

void applySearchTheme(UISearchBar& bar) {
    veltra::checkOnMainThread();
    const auto theme = MobileTheme::current();
    const auto& input = theme->search.input;
    bar.setBackgroundImage(UIImage::make());
    bar.setSearchFieldBackgroundImage(clearFieldImage(), skin_proxies::normalState);

    auto& field = *bar.searchTextField();
    field.setBackgroundColor(input.backgroundColor);
    field.layer().borderColor = input.borderColor;
    field.layer().borderWidth = input.borderWidth;
    field.layer().cornerRadius = 22;
    field.layer().masksToBounds = true;
    field.setClipsToBounds(true);
    field.setClearButtonMode(UITextFieldViewMode::whileEditing);
    field.setFont(input.textFont);
    field.setTextColor(input.textColor);
    for (const auto& side : {field.leftView(), field.rightView()}) {
        if (side)
            side->setTintColor(input.textColor);
    }
}
