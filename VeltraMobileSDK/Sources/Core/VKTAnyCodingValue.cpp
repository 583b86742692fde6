#include "VeltraMobileSDK/Sources/Core/VKTAnyCodingValue.h"

#include <boost/json.hpp>

#include <charconv>

#include <date/date.h>

#include "Platform/Foundation/DoubleDescription.h"
#include "Platform/Foundation/Overloaded.h"
#include "VeltraMobileSDK/Sources/Core/VKTAnyCodingKey.h"

namespace {

// Seconds from 1970 to the platform's reference date, 2001-01-01.
constexpr double referenceDateOffset = 978'307'200.0;

std::string describe(const VKTAnyCodingValue& value, bool debug);

std::string describeElement(const VKTAnyCodingValue& value) {
    if (value.isEmpty())
        return "nil";
    return describe(value, true);
}

std::string describe(const VKTAnyCodingValue& value, bool debug) {
    return std::visit(Overloaded{
                          [](const VKTAnyCodingValue::Empty&) { return std::string("nil"); },
                          [](bool b) { return std::string(b ? "true" : "false"); },
                          [](float f) { return doubleDescription(static_cast<double>(f)); },
                          [](double d) { return doubleDescription(d); },
                          [debug](const std::string& s) { return debug ? VKTQuotedText(s) : s; },
                          [](const Clock::Date& date) {
                              return date::format("%F %T +0000",
                                                  date::floor<std::chrono::seconds>(date));
                          },
                          [](const URL& url) { return url.absoluteString(); },
                          [](const VKTAnyCodingValue::Array& array) {
                              std::string text = "[";
                              for (std::size_t i = 0; i < array.size(); ++i) {
                                  if (i)
                                      text += ", ";
                                  text += describeElement(array[i]);
                              }
                              return text + "]";
                          },
                          [](const VKTAnyCodingValue::Dictionary& dictionary) {
                              if (dictionary.empty())
                                  return std::string("[:]");
                              std::string text = "[";
                              bool first = true;
                              for (const auto& [key, element] : dictionary) {
                                  if (!first)
                                      text += ", ";
                                  first = false;
                                  text += VKTQuotedText(key) + ": " + describeElement(element);
                              }
                              return text + "]";
                          },
                          [](auto integer) { return std::to_string(integer); },
                      },
                      value.value());
}

}  // namespace

VKTAnyCodingValue VKTAnyCodingValue::decode(const boost::json::value& json) {
    switch (json.kind()) {
        case boost::json::kind::null:
            return {};
        case boost::json::kind::bool_:
            return VKTAnyCodingValue(Value(json.get_bool()));
        case boost::json::kind::int64:
            return VKTAnyCodingValue(Value(json.get_int64()));
        case boost::json::kind::uint64: {
            // Only integers above the signed range reach the unsigned case.
            auto value = json.get_uint64();
            if (value <= static_cast<std::uint64_t>(INT64_MAX))
                return VKTAnyCodingValue(Value(static_cast<std::int64_t>(value)));
            return VKTAnyCodingValue(Value(value));
        }
        case boost::json::kind::double_:
            return VKTAnyCodingValue(Value(json.get_double()));
        case boost::json::kind::string:
            return VKTAnyCodingValue(Value(std::string(json.get_string())));
        case boost::json::kind::array: {
            Array array;
            for (const auto& element : json.get_array())
                array.push_back(decode(element));
            return VKTAnyCodingValue(Value(std::move(array)));
        }
        case boost::json::kind::object: {
            Dictionary dictionary;
            for (const auto& entry : json.get_object())
                dictionary[std::string(entry.key())] = decode(entry.value());
            return VKTAnyCodingValue(Value(std::move(dictionary)));
        }
    }
    return {};
}

boost::json::value VKTAnyCodingValue::encode() const {
    return std::visit(Overloaded{
                          [](const Empty&) { return boost::json::value(nullptr); },
                          [](bool b) { return boost::json::value(b); },
                          [](float f) { return boost::json::value(static_cast<double>(f)); },
                          [](double d) { return boost::json::value(d); },
                          [](const std::string& s) { return boost::json::value(s); },
                          [](const Clock::Date& date) {
                              return boost::json::value(
                                  std::chrono::duration<double>(date.time_since_epoch()).count() -
                                  referenceDateOffset);
                          },
                          [](const URL& url) { return boost::json::value(url.absoluteString()); },
                          [](const Array& array) {
                              boost::json::array out;
                              for (const auto& element : array)
                                  out.push_back(element.encode());
                              return boost::json::value(std::move(out));
                          },
                          [](const Dictionary& dictionary) {
                              boost::json::object out;
                              for (const auto& [key, element] : dictionary)
                                  out[key] = element.encode();
                              return boost::json::value(std::move(out));
                          },
                          [](auto integer) {
                              if constexpr (std::is_signed_v<decltype(integer)>) {
                                  return boost::json::value(static_cast<std::int64_t>(integer));
                              } else {
                                  return boost::json::value(static_cast<std::uint64_t>(integer));
                              }
                          },
                      },
                      value_);
}

std::string VKTAnyCodingValue::description() const {
    return describe(*this, false);
}

std::string VKTAnyCodingValue::debugDescription() const {
    return "AnyCodingValue(" + describe(*this, true) + ")";
}
