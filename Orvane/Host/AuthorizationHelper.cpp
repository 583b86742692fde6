#include "Orvane/Host/AuthorizationHelper.h"

#include "Orvane/Model/Json.h"
#include "Platform/Foundation/Base64.h"

namespace orvane {

std::string_view name(AuthorizationError error) {
    switch (error) {
        case AuthorizationError::INTERNAL:
            return "INTERNAL";
        case AuthorizationError::REFRESH_TOKEN_EXPIRED:
            return "REFRESH_TOKEN_EXPIRED";
        case AuthorizationError::SERVER_ERROR:
            return "SERVER_ERROR";
        case AuthorizationError::NETWORK_ERROR:
            return "NETWORK_ERROR";
    }
    return "";
}

std::optional<std::string> AuthorizationHelperImpl::retrieveOperatorId(std::string_view veltraAAT) {
    const auto firstDot = veltraAAT.find('.');
    if (firstDot == std::string_view::npos)
        return std::nullopt;
    std::string_view payload = veltraAAT.substr(firstDot + 1);
    payload = payload.substr(0, payload.find('.'));
    const auto decoded = base64Decode(payload, Base64Alphabet::standardOrURLSafe);
    if (!decoded)
        return std::nullopt;
    const JsonElement claims = parseJson(
        std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()));
    if (!claims.isObject())
        return std::nullopt;
    const JsonElement* sub = claims.asObject().find("sub");
    if (!sub || !sub->isLiteral())
        return std::nullopt;
    return sub->literalContent();
}

}  // namespace orvane
