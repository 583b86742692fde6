#pragma once
// ICU formatters shared by every value formatter with the same settings, so that list cells do not
// pay for building ICU's pattern tables per value. Built once per key and never changed, though
// ICU's formatting mutates hidden calendar state: like the formatters, main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneDateFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/TextFormatter.h"

namespace formatter_cache {

class DateFormat {
  public:
    virtual ~DateFormat() = default;
    virtual std::optional<OrvaneDateFormatter::Date> parse(std::string_view text) const = 0;
    virtual std::string format(OrvaneDateFormatter::Date date) const = 0;
    virtual std::string pattern() const = 0;
};

enum class DateRole { model, secondaryModel, presentation };

// Null for a role the kind does not have (the secondary model of a time).
std::shared_ptr<const DateFormat> dateFormat(DateRole role, OrvaneDateFormatter::Kind kind,
                                             OrvaneDateFormatter::Options options,
                                             std::string_view locale);

enum class NumberStyle { model, decimal, currency, currencyWithoutSymbol };

struct NumberSpec {
    NumberStyle style = NumberStyle::decimal;
    int maximumFractionDigits = 0;
    std::optional<bool> grouping;
    std::string currencyCode;
    std::string locale;
};

std::shared_ptr<const NumberPresentation> numberFormat(const NumberSpec& spec);

// A shared model-side number formatter (POSIX locale, no grouping, every fraction digit).
const NumberPresentation& modelNumberFormat();

}  // namespace formatter_cache
