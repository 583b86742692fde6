/*
 * Supplies the conversions between the kernel's value types as function objects that callers can
 * hold and pass around. Most are stateless and shared, one per accessor, and hand the work to the
 * value types or to the parsing helpers at the top. Numeric text that cannot be read raises
 * NumberFormatException, while doubles too large for an integer are clamped without an error. The
 * page conversion differs: it is built anew per call around a class definition, and checks the
 * page instead of changing it.
 */
#include "Orvane/DataKernel/ValueConverters.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/DataProvider.h"
#include "Orvane/Model/Json.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane::kernel {

// Drops one leading plus, so "+42" is parsed as "42". A minus right after it is refused here,
// because "+-5" would otherwise be passed on as a valid "-5".
std::optional<std::int32_t> parseInt32(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    return parseDecimal<std::int32_t>(text);
}

namespace {

// Casting a double outside the int32 range is undefined behaviour, so NaN and both ends are
// settled before the cast. The fraction is cut toward zero: 2.9 gives 2, -2.9 gives -2, and 3e9
// gives 2147483647.
std::int32_t truncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

double parseDoubleText(const std::string& text) {
    // The special values are matched by exact spelling before the character filter, which has no
    // room for their letters; "infinity" in lower case therefore ends in the exception.
    if (text == "NaN") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == "Infinity" || text == "+Infinity") {
        return std::numeric_limits<double>::infinity();
    }
    if (text == "-Infinity") {
        return -std::numeric_limits<double>::infinity();
    }
    // A view is trimmed rather than the text itself, so the error message still quotes the input
    // with its plus sign.
    std::string_view number = text;
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
    }
    // from_chars also reads "inf" and "nan" in any case, which are not ours.
    const bool numeral =
        !number.empty() && number.find_first_not_of("-0123456789.eE") == std::string_view::npos;
    const std::optional<double> value = numeral ? parseDouble(number) : std::nullopt;
    if (!value) {
        throw NumberFormatException("For input string: \"" + text + "\"");
    }
    return *value;
}

}  // namespace

// Each conversion is one function object, made on first use (also under concurrent first use)
// and never destroyed: engine threads may still convert while the process exits.
#define ORVANE_CONVERTER(Name, From, To, ...)                                                \
    const ValueConverters::Fn<From, To>& ValueConverters::Name() {                           \
        static const NoDestructor<Fn<From, To>> shared([](const From& v) -> To __VA_ARGS__); \
        return *shared;                                                                      \
    }

// The macro's lambdas capture nothing, so a conversion that needs a parameter, such as pageTo,
// cannot be defined this way. The declared target type also converts the result: the Number
// conversions below just return v and let it become a Number.
ORVANE_CONVERTER(textToDate, std::string, YDate, { return YDateFormatter::ISO_8601().parse(v); })
ORVANE_CONVERTER(dateToText, YDate, std::string, { return YDateFormatter::ISO_8601().format(v); })
ORVANE_CONVERTER(dateToDate, YDate, YDate, { return v; })
ORVANE_CONVERTER(decimalToDecimal, YDecimal, YDecimal, { return v; })
ORVANE_CONVERTER(datetimeToDatetime, YDateTime, YDateTime, { return v; })
ORVANE_CONVERTER(textToDateTime, std::string, YDateTime,
                 { return YDateTimeFormatter::ISO_8601().parse(v); })
ORVANE_CONVERTER(textToDecimal, std::string, YDecimal, { return YDecimal(v); })
ORVANE_CONVERTER(decimalToText, YDecimal, std::string, { return v.toString(); })
ORVANE_CONVERTER(decimalToInteger, YDecimal, std::int32_t, { return v.toInt(); })
ORVANE_CONVERTER(decimalToDouble, YDecimal, double, { return v.toDouble(); })
ORVANE_CONVERTER(decimalToBoolean, YDecimal, bool, { return !(v == YDecimal::ZERO); })
ORVANE_CONVERTER(datetimeToText, YDateTime, std::string,
                 { return YDateTimeFormatter::ISO_8601().format(v); })
ORVANE_CONVERTER(booleanToText, bool, std::string, { return v ? "true" : "false"; })
ORVANE_CONVERTER(booleanToBoolean, bool, bool, { return v; })
ORVANE_CONVERTER(doubleToInteger, double, std::int32_t, { return truncateToInt(v); })
ORVANE_CONVERTER(doubleToDouble, double, double, { return v; })
ORVANE_CONVERTER(doubleToBoolean, double, bool, { return !(v == 0.0); })
ORVANE_CONVERTER(doubleToText, double, std::string, { return orvane::doubleToText(v); })
ORVANE_CONVERTER(integerToInteger, std::int32_t, std::int32_t, { return v; })
ORVANE_CONVERTER(integerToDouble, std::int32_t, double, { return static_cast<double>(v); })
ORVANE_CONVERTER(integerToText, std::int32_t, std::string, { return std::to_string(v); })
ORVANE_CONVERTER(integerToBoolean, std::int32_t, bool, { return v != 0; })
ORVANE_CONVERTER(textToInteger, std::string, std::int32_t, {
    if (auto value = parseInt32(v)) {
        // The condition above tests whether a number was parsed, not its value, so "0" gets here
        // and converts to 0.
        return *value;
    }
    throw NumberFormatException("For input string: \"" + v + "\"");
})
ORVANE_CONVERTER(textToDouble, std::string, double, { return parseDoubleText(v); })
ORVANE_CONVERTER(textToText, Value, Value, { return v; })
ORVANE_CONVERTER(textToBoolean, std::string, bool, { return v == "true"; })
ORVANE_CONVERTER(textToValue, std::string, Value, { return Value(v); })
ORVANE_CONVERTER(doubleToDecimal, double, YDecimal, { return YDecimal::valueOf(v); })
ORVANE_CONVERTER(integerToDecimal, std::int32_t, YDecimal, { return YDecimal(v); })
ORVANE_CONVERTER(valueToValue, Value, Value, { return v; })
ORVANE_CONVERTER(datetimeToDate, YDateTime, YDate, { return YDate::from(v); })
ORVANE_CONVERTER(dateToDatetime, YDate, YDateTime, { return YDateTime::from(v); })
ORVANE_CONVERTER(booleanToValue, bool, Value, { return Value(v); })
ORVANE_CONVERTER(doubleToNumber, double, Number, { return v; })
ORVANE_CONVERTER(doubleToValue, double, Value, { return Value(v); })
ORVANE_CONVERTER(integerToNumber, std::int32_t, Number, { return v; })
ORVANE_CONVERTER(integerToValue, std::int32_t, Value, { return Value(v); })
ORVANE_CONVERTER(numberToInteger, Number, std::int32_t, {
    if (const auto* d = std::get_if<double>(&v)) {
        // Same rule as doubleToInteger: a Number holding 1e10 gives 2147483647 and NaN gives 0.
        return truncateToInt(*d);
    }
    if (const auto* decimal = std::get_if<YDecimal>(&v)) {
        // Same call as decimalToInteger, so a decimal converts alike whether or not it is wrapped
        // in a Number. With both cases ruled out, the std::get below expects an int32 and would
        // throw std::bad_variant_access for another alternative.
        return decimal->toInt();
    }
    return std::get<std::int32_t>(v);
})
ORVANE_CONVERTER(numberToDouble, Number, double, {
    if (const auto* i = std::get_if<std::int32_t>(&v)) {
        // Exact for every int32, since a double holds integers of up to 53 bits without rounding.
        return static_cast<double>(*i);
    }
    if (const auto* decimal = std::get_if<YDecimal>(&v)) {
        return decimal->toDouble();
    }
    return std::get<double>(v);
})

#undef ORVANE_CONVERTER

ValueConverters::Fn<PagePtr, PagePtr> ValueConverters::pageTo(
    std::shared_ptr<const ClassDefinition> classDefinition) {
    // The definition's null check runs once, when pageTo is called, not at each conversion. The
    // returned function owns a share of the definition, so it may outlive the caller's pointer.
    return [classDefinition = requireNotNull(std::move(classDefinition))](const PagePtr& page) {
        // The temporary returned by type() lives until the whole condition is evaluated, so the
        // raw pointer taken from it is valid for the call but must not be kept.
        if (!classDefinition->isAncestorOf(requireNotNull(page)->type().get())) {
            throw IllegalArgumentException("Failed requirement.");
        }
        // The same pointer goes back, so the result shares its slab and metadata with the input.
        return page;
    };
}

}  // namespace orvane::kernel
