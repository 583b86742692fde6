#include "Orvane/Model/StringTypeSerializers.h"

#include "Platform/Foundation/NoDestructor.h"

namespace orvane {

namespace {

std::string replaceGmt(std::string text) {
    static constexpr std::string_view kGmt = " GMT";
    for (std::size_t pos = text.find(kGmt); pos != std::string::npos;
         pos = text.find(kGmt, pos + 1)) {
        text.replace(pos, kGmt.size(), "Z");
    }
    return text;
}

}  // namespace

const Converter<YDateTime>& DateTimeSerializer::converter() {
    static const NoDestructor<Converter<YDateTime>> converter{
        [](const YDateTime& value) { return YDateTimeFormatter::ISO_8601().format(value); },
        [](const std::string& text) {
            return YDateTimeFormatter::ISO_8601().parse(replaceGmt(text));
        }};
    return *converter;
}

const Converter<YDecimal>& DecimalSerializer::converter() {
    static const NoDestructor<Converter<YDecimal>> converter{
        [](const YDecimal& value) { return value.toString(); },
        [](const std::string& text) { return YDecimal(text); }};
    return *converter;
}

}  // namespace orvane
