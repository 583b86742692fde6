#pragma once
// The names of classes, properties and rules: a namespace and a name, joined by an identifier
// format into the qualified name that is the identifier's text form.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::kernel {

class Identifier {
  public:
    enum class Format { CAMEL_CASE, DOUBLE_UNDERSCORE };

    static constexpr std::string_view DEFAULT_NAMESPACE = "GLOBAL";
    static constexpr std::string_view GENERATED_NAMESPACE = "com.veltra.generated";
    static constexpr std::string_view BRISEL_BASE_MODEL_NAMESPACE = "GLOBAL";
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.classes.Identifier";

    // Fails with IllegalArgumentException for a blank name or a qualified name over 200 UTF-16
    // units.
    Identifier(std::string ns, std::string name, Format format = Format::CAMEL_CASE);
    // A decoded identifier whose qualified name came with it. It is validated like a computed
    // one, so that no identifier holds a name that the checks would refuse.
    static Identifier withQualifiedName(std::string ns, std::string name, Format format,
                                        std::string qualifiedName);

    const std::string& ns() const { return namespace_; }
    const std::string& name() const { return name_; }
    Format format() const { return format_; }
    const std::string& qualifiedName() const { return qualifiedName_; }

    // The qualified name does not count.
    bool operator==(const Identifier& other) const {
        return namespace_ == other.namespace_ && name_ == other.name_ && format_ == other.format_;
    }
    std::int32_t hashCode() const;
    const std::string& toString() const { return qualifiedName_; }

  private:
    struct Unchecked {};
    Identifier(Unchecked, std::string ns, std::string name, Format format,
               std::string qualifiedName)
        : namespace_(std::move(ns)),
          name_(std::move(name)),
          format_(format),
          qualifiedName_(std::move(qualifiedName)) {}

    std::string namespace_;
    std::string name_;
    Format format_;
    std::string qualifiedName_;
};

// The validated qualified name of (namespace, name) under the format.
std::string qualifiedName(Identifier::Format format, std::string_view ns, std::string_view name);
// The unchecked qualified name.
std::string generate(Identifier::Format format, std::string_view ns, std::string_view name);
// Blank in the Unicode sense: empty or white space only.
bool isBlank(std::string_view text);
// The text's length in UTF-16 code units.
std::int32_t utf16Length(std::string_view text);

std::string_view toString(Identifier::Format format);
// Throws SerializationException for a text that names no entry.
Identifier::Format identifierFormatFromName(std::string_view name);

}  // namespace orvane::kernel
