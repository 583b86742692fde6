/*
 * Defines the record types that field elements of view metadata decode into, plus text content, an
 * address and a scalar list. FieldElementRecord holds the shared members, answers the FieldElement
 * accessors from them and builds the key table; two macros stamp out the plain kinds as final
 * classes that add their names and inherit the constructors. A type's describe() binds JSON keys
 * to members, and the record kit decodes from that table. The two checkbox forms share a base
 * class and one codec, which picks between them.
 */
#pragma once
// The field elements: one record per field kind, each with its configuration under "config" and
// an optional "name". The checkbox decodes as a list first and as a single checkbox on failure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/Metadata/FieldConfig.h"
#include "Orvane/Metadata/ViewElement.h"

namespace orvane::views {

// "config" (required) and "name" (optional) of a field element; Shape is Element or
// IdentityElement.
template <class Self, class C, template <class, class> class Shape = Element,
          class Base = ViewElement>
class FieldElementRecord : public Shape<Self, Base>, public FieldElement {
  public:
    using ConfigType = C;

    // Decoding default-constructs the record and then fills it in place, so C has to be
    // default-constructible.
    C config{};
    // Stays nullopt when the key is absent, which is not an error.
    std::optional<std::string> name;

    // decodeAs needs this constructor for its std::make_shared<T>() call.
    FieldElementRecord() = default;
    FieldElementRecord(C config, std::optional<std::string> name)
        : config(std::move(config)), name(std::move(name)) {}

    // C must derive from FieldConfig. The reference points into this record and is valid only
    // while the record lives.
    const FieldConfig& fieldConfig() const override { return config; }
    const std::optional<std::string>& fieldName() const override { return name; }

    // Self is still incomplete when this base is instantiated; its names are looked up only once
    // describe() is used, by which time the class is complete.
    static constexpr auto describe() {
        using namespace meta;
        // Leaving out the presence tag, as "name" does, makes a key optional.
        return rec::record<Self>(Self::kSerialName, Self::kName,
                                 entry("config", &FieldElementRecord::config, Required),
                                 entry("name", &FieldElementRecord::name));
    }
};

// TypeValue becomes the serial name and the class name becomes kName, so the two can differ: Url
// has the serial name "URL" and the kName "Url".
#define ORVANE_FIELD_ELEMENT(Kind, TypeValue, ConfigType)            \
    class Kind final : public FieldElementRecord<Kind, ConfigType> { \
      public:                                                        \
        static constexpr std::string_view kSerialName = TypeValue;   \
        static constexpr std::string_view kName = #Kind;             \
        using FieldElementRecord::FieldElementRecord;                \
    };

// Differs from the macro above only in passing IdentityElement as the Shape.
#define ORVANE_IDENTITY_FIELD_ELEMENT(Kind, TypeValue, ConfigType)                    \
    class Kind final : public FieldElementRecord<Kind, ConfigType, IdentityElement> { \
      public:                                                                         \
        static constexpr std::string_view kSerialName = TypeValue;                    \
        static constexpr std::string_view kName = #Kind;                              \
        using FieldElementRecord::FieldElementRecord;                                 \
    };

// TypeValue alone does not make a kind decodable. The registration table in ViewElement.cpp needs
// a row with the same text, or elements of that type decode as Unknown.
ORVANE_FIELD_ELEMENT(TextInput, "TextInput", Config::Base)
ORVANE_FIELD_ELEMENT(Date, "Date", Config::DateOnly)
ORVANE_IDENTITY_FIELD_ELEMENT(Time, "Time", Config::TimeOnly)
ORVANE_FIELD_ELEMENT(DateTime, "DateTime", Config::DateTime)
ORVANE_FIELD_ELEMENT(Decimal, "Decimal", Config::Decimal)
ORVANE_FIELD_ELEMENT(Integer, "Integer", Config::Integer)
ORVANE_FIELD_ELEMENT(Phone, "Phone", Config::Phone)
ORVANE_FIELD_ELEMENT(Email, "Email", Config::Base)
ORVANE_FIELD_ELEMENT(Text, "Text", Config::Base)
ORVANE_FIELD_ELEMENT(TextArea, "TextArea", Config::Base)
ORVANE_FIELD_ELEMENT(AutoComplete, "AutoComplete", Config::WithOption)
ORVANE_FIELD_ELEMENT(Dropdown, "Dropdown", Config::WithOption)
ORVANE_FIELD_ELEMENT(RadioButtons, "RadioButtons", Config::WithOption)
ORVANE_FIELD_ELEMENT(CaseOperator, "CaseOperator", Config::CaseOperator)
ORVANE_FIELD_ELEMENT(Currency, "Currency", Config::Currency)
ORVANE_FIELD_ELEMENT(Percentage, "Percentage", Config::Decimal)
ORVANE_FIELD_ELEMENT(RichText, "RichText", Config::Base)
ORVANE_FIELD_ELEMENT(Url, "URL", Config::Base)
ORVANE_FIELD_ELEMENT(UserDataReference, "UserDataReference", Config::UserDataReference)
ORVANE_FIELD_ELEMENT(UserReference, "UserReference", Config::UserReference)
ORVANE_IDENTITY_FIELD_ELEMENT(Attachment, "Attachment", Config::Base)
ORVANE_FIELD_ELEMENT(SemanticLink, "SemanticLink", Config::SemanticLink)
ORVANE_IDENTITY_FIELD_ELEMENT(Location, "Location", Config::Location)
ORVANE_FIELD_ELEMENT(SimpleTableSelect, "SimpleTableSelect", Config::SimpleTableSelect)
ORVANE_FIELD_ELEMENT(Multiselect, "Multiselect", Config::Multiselect)

#undef ORVANE_FIELD_ELEMENT
#undef ORVANE_IDENTITY_FIELD_ELEMENT

// TextInput copied with another configuration keeps its name.
inline TextInput withConfig(const TextInput& element, Config::Base config) {
    // The name is copied, so the source element stays unchanged; the configuration is moved out of
    // the by-value parameter.
    return TextInput(std::move(config), element.name);
}

// A checkbox: a list of records when its config has every key of Config::Multiselect, else a
// single checkbox.
class CheckboxElement : public ViewElement {};

class Checkbox final
    : public FieldElementRecord<Checkbox, Config::Checkbox, Element, CheckboxElement> {
  public:
    // Not the JSON "type" value, unlike the kinds above: both checkbox forms arrive under
    // "Checkbox", and their serial names differ from it and from each other.
    static constexpr std::string_view kSerialName = "com.veltra.mobile.orvane.nzt.views.Checkbox";
    static constexpr std::string_view kName = "Checkbox";
    using FieldElementRecord::FieldElementRecord;
};

// Uses the same configuration type as Multiselect, whose required keys decide whether this form is
// tried at all.
class CheckboxList final
    : public FieldElementRecord<CheckboxList, Config::Multiselect, Element, CheckboxElement> {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.mobile.orvane.nzt.views.CheckboxList";
    static constexpr std::string_view kName = "CheckboxList";
    using FieldElementRecord::FieldElementRecord;
};

// The decoder registered under "Checkbox": a list first; on a decoding failure, a single one.
struct CheckboxElementCodec {
    using Value = ElementRef;
    static ElementRef decode(const JsonElement& element);
};

// Has a configuration but no name, and is not a FieldElement, so code working through that
// interface does not see it.
class TextContent final : public Element<TextContent> {
  public:
    Config::TextContent config;

    static constexpr auto describe() {
        using namespace meta;
        return rec::record<TextContent>("TextContent", "TextContent",
                                        entry("config", &TextContent::config, Required));
    }
};

// Implements FieldElement directly, since its table has a third key beside the shared two.
// "children" is required: leaving it out fails the decode.
class Address final : public Element<Address>, public FieldElement {
  public:
    static constexpr std::string_view kFormName = "qyAddressForm";

    Config::Address config;
    std::optional<std::string> name;
    std::vector<ElementRef> children;

    const FieldConfig& fieldConfig() const override { return config; }
    const std::optional<std::string>& fieldName() const override { return name; }

    static constexpr auto describe() {
        using namespace meta;
        return rec::record<Address>(
            "Address", "Address", entry("config", &Address::config, Required),
            entry("name", &Address::name), entry("children", &Address::children, Required));
    }
};

// A list of scalar values; its config is kept as the JSON object it came as.
class ScalarList final : public Element<ScalarList> {
  public:
    // MetaCodecOf maps this member type to JsonObjectValue, so an array, a primitive or null under
    // "config" is refused.
    JsonElement config;

    static constexpr auto describe() {
        using namespace meta;
        return rec::record<ScalarList>("ScalarList", "ScalarList",
                                       entry("config", &ScalarList::config, Required));
    }
};

}  // namespace orvane::views
