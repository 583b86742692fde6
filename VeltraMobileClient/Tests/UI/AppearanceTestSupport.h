#pragma once
// Reading what the stylers wrote on appearance proxies, and skins from JSON text.

#include <boost/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

namespace appearance_test {

using OptionalColor = std::optional<UIColor>;
using Font = std::shared_ptr<UIFont>;
using skin_proxies::all;
using skin_proxies::in;

inline std::shared_ptr<VKTSkin> skin(std::string_view json) {
    return VKTSkin::decode(*propertyListFromJSON(boost::json::parse(json)).dictionaryValue());
}
// A colour written on the proxy; none when nothing, or nothing of that type, was.
template <class Proxy>
OptionalColor color(const Proxy& proxy, const std::string& property) {
    return proxy.template get<OptionalColor>(property).value_or(std::nullopt);
}
template <class Proxy>
Font font(const Proxy& proxy, const std::string& property = "font") {
    return proxy.template get<Font>(property).value_or(nullptr);
}
inline UIColor hex(std::string_view text) {
    return colorWith(text);
}
// Face and size of a font, for comparing; empty and 0 without a font.
inline std::pair<std::string, CGFloat> face(const Font& font) {
    return font ? std::pair{font->fontName(), font->pointSize()} : std::pair{std::string(), 0.0};
}
inline std::pair<std::string, CGFloat> face(std::string name, CGFloat size) {
    return {std::move(name), size};
}

}  // namespace appearance_test
