#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <mutex>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Overloaded.h"

namespace {

struct LocalizationBundleSlot {
    veltra::Mutex mutex;
    std::shared_ptr<Bundle> bundle GUARDED_BY(mutex);
    bool taken GUARDED_BY(mutex) = false;
};

LocalizationBundleSlot& slot() {
    static NoDestructor<LocalizationBundleSlot> instance;
    return *instance;
}

std::string textOf(const VKTFormatArgument& argument) {
    return std::visit(Overloaded{
                          [](const std::string& text) { return text; },
                          [](double number) {
                              char buffer[64];
                              return std::string(
                                  buffer,
                                  std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
                          },
                          [](auto integer) { return std::to_string(integer); },
                      },
                      argument.value());
}

// snprintf with one argument; the spec holds only flags, width, precision and the conversion, so
// it never reads anything but `value`. A width beyond all reason is not honoured.
constexpr int printLimit = 1 << 20;

bool reasonable(const std::string& flagsWidthPrecision) {
    int number = 0;
    for (char c : flagsWidthPrecision) {
        if (c < '0' || c > '9') {
            number = 0;
            continue;
        }
        number = number * 10 + (c - '0');
        if (number > printLimit)
            return false;
    }
    return true;
}

template <class T>
std::string print(const std::string& spec, T value) {
    constexpr int limit = printLimit;
    int length = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (length < 0 || length > limit)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), spec.c_str(), value);
    text.pop_back();
    return text;
}

std::string convert(char conversion, const std::string& flagsWidthPrecision,
                    const VKTFormatArgument& argument) {
    if (!reasonable(flagsWidthPrecision))
        return {};
    const auto& value = argument.value();
    switch (conversion) {
        case '@':
        case 's': {
            auto text = textOf(argument);
            if (flagsWidthPrecision.empty())
                return text;
            return print<const char*>("%" + flagsWidthPrecision + "s", text.c_str());
        }
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'c': {
            long long number = 0;
            if (const auto* i = std::get_if<std::int64_t>(&value))
                number = *i;
            if (const auto* u = std::get_if<std::uint64_t>(&value))
                number = static_cast<long long>(*u);
            if (const auto* d = std::get_if<double>(&value))
                number = static_cast<long long>(*d);
            if (const auto* s = std::get_if<std::string>(&value))
                return *s;
            if (conversion == 'c')
                return print<int>("%" + flagsWidthPrecision + "c", static_cast<int>(number));
            return print<long long>("%" + flagsWidthPrecision + "ll" + conversion, number);
        }
        default: {  // f F e E g G a A
            double number = 0;
            if (const auto* i = std::get_if<std::int64_t>(&value))
                number = static_cast<double>(*i);
            if (const auto* u = std::get_if<std::uint64_t>(&value))
                number = static_cast<double>(*u);
            if (const auto* d = std::get_if<double>(&value))
                number = *d;
            if (const auto* s = std::get_if<std::string>(&value))
                return *s;
            return print<double>("%" + flagsWidthPrecision + conversion, number);
        }
    }
}

}  // namespace

std::shared_ptr<Bundle> VKTLocalizationBundle() {
    auto& s = slot();
    veltra::MutexLock lock(s.mutex);
    if (!s.taken) {
        s.bundle = Bundle::main();
        s.taken = true;
    }
    return s.bundle;
}

void VKTSetLocalizationBundle(std::shared_ptr<Bundle> bundle) {
    auto& s = slot();
    veltra::MutexLock lock(s.mutex);
    s.bundle = std::move(bundle);
    s.taken = true;
}

std::string VKTLocalizedString(std::string_view key, std::optional<std::string_view> tableName,
                               const std::shared_ptr<Bundle>& bundle, std::string_view value,
                               std::string_view) {
    auto lookIn = bundle ? bundle : VKTLocalizationBundle();
    if (!lookIn)
        return std::string(value.empty() ? key : value);
    return lookIn->localizedString(key, value, tableName.value_or(std::string_view()));
}

std::optional<std::string> VKTLocalizedOptionalString(const std::optional<std::string>& key,
                                                      std::optional<std::string_view> tableName,
                                                      const std::shared_ptr<Bundle>& bundle,
                                                      std::string_view value,
                                                      std::string_view comment) {
    if (!key)
        return std::nullopt;
    return VKTLocalizedString(*key, tableName, bundle, value, comment);
}

std::string VKTLocalizedFormat(std::string_view key, std::span<const VKTFormatArgument> arguments,
                               std::optional<std::string_view> tableName,
                               const std::shared_ptr<Bundle>& bundle) {
    return VKTStringWithFormat(VKTLocalizedString(key, tableName, bundle), arguments);
}

std::string VKTStringWithFormat(std::string_view format,
                                std::span<const VKTFormatArgument> arguments) {
    std::string out;
    std::size_t nextArgument = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t start = i;
        // An explicit position: digits followed by "$".
        std::optional<std::size_t> position;
        std::size_t digitsEnd = i;
        while (digitsEnd < format.size() && isASCIIDigit(format[digitsEnd]))
            ++digitsEnd;
        if (digitsEnd > i && digitsEnd < format.size() && format[digitsEnd] == '$') {
            std::size_t number = 0;
            const auto parsed =
                std::from_chars(format.data() + i, format.data() + digitsEnd, number);
            // A position too large to read names no argument (rather than reading as 0).
            if (parsed.ec != std::errc())
                position = std::numeric_limits<std::size_t>::max();
            else if (number > 0)
                position = number - 1;
            i = digitsEnd + 1;
        }
        std::string spec;
        while (i < format.size() &&
               std::string_view("-+ #0'").find(format[i]) != std::string_view::npos) {
            if (format[i] != '\'')
                spec += format[i];
            ++i;
        }
        while (i < format.size() && isASCIIDigit(format[i]))
            spec += format[i++];
        if (i < format.size() && format[i] == '.') {
            spec += format[i++];
            while (i < format.size() && isASCIIDigit(format[i]))
                spec += format[i++];
        }
        // Length modifiers say nothing here: every argument knows its own width.
        while (i < format.size() &&
               std::string_view("hlqLzjt").find(format[i]) != std::string_view::npos)
            ++i;
        if (i >= format.size()) {
            out.append(format.substr(start - 1));
            break;
        }
        char conversion = format[i++];
        if (std::string_view("@sdiuxXocfFeEgGaA").find(conversion) == std::string_view::npos) {
            out.append(format.substr(start - 1, i - start + 1));
            continue;
        }
        std::size_t index = position.value_or(nextArgument++);
        if (index < arguments.size())
            out += convert(conversion, spec, arguments[index]);
    }
    return out;
}
