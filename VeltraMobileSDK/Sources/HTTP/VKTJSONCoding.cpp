#include "VeltraMobileSDK/Sources/HTTP/VKTJSONCoding.h"

#include <cmath>
#include <string_view>

namespace {

constexpr std::size_t maximumDepth = 512;

bool allNumbersFinite(const boost::json::value& json) {
    switch (json.kind()) {
        case boost::json::kind::double_:
            return std::isfinite(json.get_double());
        case boost::json::kind::array:
            for (const auto& element : json.get_array()) {
                if (!allNumbersFinite(element))
                    return false;
            }
            return true;
        case boost::json::kind::object:
            for (const auto& member : json.get_object()) {
                if (!allNumbersFinite(member.value()))
                    return false;
            }
            return true;
        default:
            return true;
    }
}

}  // namespace

Bytes VKTJSONEncoder::write(const boost::json::value& json) {
    if (!allNumbersFinite(json))
        throw CocoaError(CocoaError::coderInvalidValue,
                         invalidValueText("A number is not finite."));
    const std::string text = boost::json::serialize(json);
    return Bytes(text.begin(), text.end());
}

std::string VKTJSONEncoder::invalidValueText(const std::string& reason) {
    return "The data couldn't be written because it isn't in the correct format. " + reason;
}

boost::json::value VKTJSONDecoder::parse(const Bytes& data) {
    boost::json::parse_options options;
    options.max_depth = maximumDepth;
    boost::system::error_code ec;
    auto json = boost::json::parse(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), ec, {}, options);
    if (ec)
        throw CocoaError(CocoaError::coderReadCorrupt, corruptText(ec.message()));
    return json;
}

std::string VKTJSONDecoder::corruptText(const std::string& reason) {
    return "The data couldn't be read because it isn't in the correct format. " + reason;
}
