#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentHandle.h"

#include <cmath>
#include <limits>

#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

std::string textOr(const VKTJSValue::Dictionary& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->second.isString() ? found->second.stringValue() : "";
}

// A page number as a byte count: fractions cut, held to the range of the type.
std::uint64_t byteCount(const VKTJSValue& value) {
    const double number = value.numberValue().doubleValue();
    if (!(number > 0))
        return 0;
    if (number >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(std::trunc(number));
}

}  // namespace

VKTJSValue VKTDocumentHandle::jsValue() const {
    return VKTJSValue::Dictionary{{"id", id}, {"name", name}, {"size", size}, {"type", type}};
}

VKTJSValue VKTDocumentHandle::jsValue(const std::vector<VKTDocumentHandle>& handles) {
    VKTJSValue::Array array;
    array.reserve(handles.size());
    for (const auto& handle : handles)
        array.push_back(handle.jsValue());
    return array;
}

VKTDocumentHandle VKTDocumentHandle::fromJSValue(const VKTJSValue& value) {
    static const VKTJSValue::Dictionary none;
    const auto& object = value.isDictionary() ? value.dictionaryValue() : none;
    const auto id = object.find("id");
    if (id == object.end() || !id->second.isString())
        throw CocoaError(CocoaError::coderValueNotFound);
    VKTDocumentHandle handle{id->second.stringValue(), textOr(object, "name"), 0,
                             textOr(object, "type")};
    if (const auto size = object.find("size"); size != object.end() && size->second.isNumber())
        handle.size = byteCount(size->second);
    return handle;
}

VKTDocumentLocation VKTDocumentLocation::fromJSValue(const VKTJSValue& value) {
    if (value.isDictionary())
        return local(VKTDocumentHandle::fromJSValue(value));
    if (value.isString()) {
        if (auto url = URL::make(value.stringValue())) {
            const auto scheme = URLComponents(*url).scheme();
            if (scheme && scheme->find("http") != std::string::npos)
                return remote(std::move(*url));
            VKTLogError("Document location supports only remote URLs.");
            throw URLError(URLError::badURL,
                           {{NSLocalizedDescriptionKey,
                             VKTLocalizedString("Only remote URLs are supported.")}});
        }
    }
    throw CocoaError(CocoaError::coderInvalidValue,
                     VKTLocalizedString("Invalid argument provided."));
}
