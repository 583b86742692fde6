#pragma once
// User-visible texts: looked up by their English text in the "Localizable" table of the
// localization bundle (the main bundle until the client sets the bundle of the chosen language);
// a text the table lacks comes back as itself. Format texts take printf-style placeholders,
// "%@" included.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

class Bundle;

// The bundle that texts are looked up in: the main bundle, taken at the first use, until set.
std::shared_ptr<Bundle> VKTLocalizationBundle();
void VKTSetLocalizationBundle(std::shared_ptr<Bundle> bundle);

// The text for `key` in `tableName` (absent: "Localizable") of `bundle` (null: the localization
// bundle); missing, `value` when not empty, else the key. The comment is for translators only.
std::string VKTLocalizedString(std::string_view key,
                               std::optional<std::string_view> tableName = std::nullopt,
                               const std::shared_ptr<Bundle>& bundle = nullptr,
                               std::string_view value = {}, std::string_view comment = {});
// An absent key gives an absent text, without a lookup.
std::optional<std::string> VKTLocalizedOptionalString(
    const std::optional<std::string>& key, std::optional<std::string_view> tableName = std::nullopt,
    const std::shared_ptr<Bundle>& bundle = nullptr, std::string_view value = {},
    std::string_view comment = {});

// One argument of a format text: a text, an integer or a floating-point number.
class VKTFormatArgument {
  public:
    using Value = std::variant<std::string, std::int64_t, std::uint64_t, double>;

    VKTFormatArgument(std::string text) : value_(std::move(text)) {}
    VKTFormatArgument(std::string_view text) : value_(std::string(text)) {}
    VKTFormatArgument(const char* text) : value_(std::string(text ? text : "(null)")) {}
    template <class T>
    requires std::is_integral_v<T> VKTFormatArgument(T number) {
        if constexpr (std::is_same_v<T, bool>) {
            value_ = std::int64_t{number ? 1 : 0};
        } else if constexpr (std::is_signed_v<T>) {
            value_ = static_cast<std::int64_t>(number);
        } else {
            value_ = static_cast<std::uint64_t>(number);
        }
    }
    VKTFormatArgument(double number) : value_(number) {}

    const Value& value() const { return value_; }

  private:
    Value value_;
};

// The platform's string formatting: %@ (the argument's text), %d %i %u %x %X %o with the length
// modifiers h, l, ll, q, z, j, t, %f %e %g %a, %s, %c and %%, with flags, width, precision and
// positions ("%2$@"). A placeholder without its argument writes nothing; the text never reads
// past the arguments given.
std::string VKTStringWithFormat(std::string_view format,
                                std::span<const VKTFormatArgument> arguments);

// Looks `key` up as VKTLocalizedString does and formats the result with the arguments.
std::string VKTLocalizedFormat(std::string_view key, std::span<const VKTFormatArgument> arguments,
                               std::optional<std::string_view> tableName = std::nullopt,
                               const std::shared_ptr<Bundle>& bundle = nullptr);
inline std::string VKTLocalizedFormat(std::string_view key,
                                      std::initializer_list<VKTFormatArgument> arguments) {
    return VKTLocalizedFormat(
        key, std::span<const VKTFormatArgument>(arguments.begin(), arguments.size()));
}
