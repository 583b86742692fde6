/*
 * Defines the data that a field's "config" is decoded into, together with the tables that tie JSON
 * keys to members. A record's describe() lists its keys in order, and the field records put theirs
 * together from commonHead, commonTail and their own entries. DisplayAsLink and DataSource can
 * each take two JSON shapes, so they have hand-written codecs, registered through MetaCodecOf, in
 * place of a describe(). Two of the selection records also pass their details display to
 * columnsFromDetailsDisplay to get the column to show.
 */
#pragma once
// Field configurations: the fifteen common keys of every field (FieldConfig), the additional
// details and the display-as-link value that decide whether a field is a link, the option data
// source, and the nineteen configuration records of the field elements (Config::Base and kin).

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "Orvane/Metadata/AnnotatedString.h"
#include "Orvane/Metadata/MetadataCodecs.h"
#include "Orvane/Metadata/ViewElement.h"

namespace orvane::views {

// Both members are optional, so equality tells a missing config from a map with no entries.
struct Params {
    std::optional<std::string> type;
    std::optional<OrderedMap<std::string, std::string>> config;

    bool operator==(const Params&) const = default;
    // The pattern of the records below: a serial name, a short name, then one entry per key with a
    // pointer to the member it fills. A new member needs an entry here as well, or the description
    // does not know it.
    static constexpr auto describe() {
        using namespace meta;
        return rec::record<Params>("com.veltra.mobile.orvane.nzt.views.Params", "Params",
                                   entry("type", &Params::type), entry("config", &Params::config));
    }
};

// Used in two places: as FieldConfig::additionalDetails and inside DisplayAsLink::WithDetails. In
// either place a type of "DISPLAY_LINK" makes FieldConfig::isLink() true. The type is the one key
// marked Required.
struct AdditionalDetails {
    std::string type;  // "DISPLAY_LINK" makes the field a link
    std::optional<Params> params;
    std::optional<std::string> mode;

    bool operator==(const AdditionalDetails&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return rec::record<AdditionalDetails>(
            "com.veltra.mobile.orvane.nzt.views.AdditionalDetails", "AdditionalDetails",
            entry("type", &AdditionalDetails::type, Required),
            entry("params", &AdditionalDetails::params), entry("mode", &AdditionalDetails::mode));
    }
};

// Compared exactly, so "display_link" does not make a link, whereas the "true" of a simple flag is
// matched in any letter case.
inline constexpr std::string_view kDisplayLink = "DISPLAY_LINK";

// The two alternatives are defined outside DisplayAsLink, which gives them the short names Simple
// and WithDetails.
struct DisplayAsLinkSimple {
    bool displayAsLink = false;
    bool operator==(const DisplayAsLinkSimple&) const = default;
};
struct DisplayAsLinkWithDetails {
    AdditionalDetails details;
    bool operator==(const DisplayAsLinkWithDetails&) const = default;
};

// A flag, or link details; Simple(false) by default.
class DisplayAsLink {
  public:
    using Simple = DisplayAsLinkSimple;
    using WithDetails = DisplayAsLinkWithDetails;

    DisplayAsLink() = default;
    // These constructors are not explicit, so that the codec can return a Simple or a WithDetails
    // directly, and a caller can assign one to a displayAsLink member.
    DisplayAsLink(Simple simple) : value_(simple) {}
    DisplayAsLink(WithDetails details) : value_(std::move(details)) {}

    // One of simple() and withDetails() is null and the other is not, which lets callers test the
    // first and use the second without a check. The pointer leads into this object and is void
    // once another value is assigned.
    const Simple* simple() const { return std::get_if<Simple>(&value_); }
    const WithDetails* withDetails() const { return std::get_if<WithDetails>(&value_); }
    // The flag of Simple; for details, whether their type is "DISPLAY_LINK".
    bool isLink() const;

    // Compares the form as well as the content: Simple{true} and details of type "DISPLAY_LINK"
    // are unequal although isLink() is true for both.
    bool operator==(const DisplayAsLink&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;

  private:
    // Simple has to stay first, because a default-constructed variant holds its first alternative
    // and the default constructor relies on that.
    std::variant<Simple, WithDetails> value_;
};

// A JSON primitive is Simple (true when its text is "true" in any letter case, null included as
// false); an object is WithDetails; an array fails. Never written.
struct DisplayAsLinkCodec {
    using Value = DisplayAsLink;
    static DisplayAsLink decode(const JsonElement& element);
    // Throws UnsupportedOperationException, so a caller that writes configurations must not reach
    // this for a field's displayAsLink.
    static void encode(JsonWriter& writer, const DisplayAsLink& value);
};
// This specialisation has to be declared before anything that would instantiate
// MetaCodecOf<DisplayAsLink>, so it stands ahead of FieldConfig and the key lists.
template <>
struct MetaCodecOf<DisplayAsLink> {
    using type = DisplayAsLinkCodec;
};

// The fifteen keys that every field configuration has.
struct FieldConfig {
    // The states are annotated strings and not booleans, because the metadata may give an
    // expression or a condition, such as "@E .Age > 18", in place of a literal. The default is
    // thus the text "false", and the code that reads the field has to evaluate it.
    AnnotatedString disabled = DirectValue("false");
    AnnotatedString helperText;
    AnnotatedString label;
    AnnotatedString placeholder;
    AnnotatedString readOnly = DirectValue("false");
    AnnotatedString required = DirectValue("false");
    std::optional<std::string> testId;
    std::string validateMessage;
    // The default is of the localised kind, whereas a plain AnnotatedString starts as a direct
    // value. Equality includes the kind, so this default differs from a DirectValue with the same
    // text.
    AnnotatedString value = LocalizedReference("");
    AnnotatedString visibility = DirectValue("true");
    // One of two sources for isLink(); additionalDetails is the other. Clearing this flag alone
    // does not stop the field from being a link.
    DisplayAsLink displayAsLink;
    std::optional<std::string> sortDirection;
    std::optional<std::int32_t> sortPriority;
    std::optional<AdditionalDetails> additionalDetails;
    // A plain boolean, independent of visibility, which is annotated text. Code that shows a field
    // has two separate settings to look at.
    bool hide = false;

    // Whether the field shows its value as a link.
    bool isLink() const;

    // Compares all fifteen members, and it is the base part of the comparison in each record
    // derived from Config.
    bool operator==(const FieldConfig&) const = default;
};

namespace meta {

// Common keys 0 to 12.
constexpr auto commonHead() {
    // The entries point to members of FieldConfig, so the same list serves each record that
    // derives from it. Their order sets the key numbers: "disabled" is 0, "value" is 8 and
    // "sortPriority" is 12. An entry added here moves the numbers of all later keys in each record
    // that uses the list.
    return std::make_tuple(
        entry("disabled", &FieldConfig::disabled), entry("helperText", &FieldConfig::helperText),
        entry("label", &FieldConfig::label), entry("placeholder", &FieldConfig::placeholder),
        entry("readOnly", &FieldConfig::readOnly), entry("required", &FieldConfig::required),
        entry("testId", &FieldConfig::testId),
        entry("validateMessage", &FieldConfig::validateMessage),
        entry("value", &FieldConfig::value), entry("visibility", &FieldConfig::visibility),
        entry("displayAsLink", &FieldConfig::displayAsLink),
        entry("sortDirection", &FieldConfig::sortDirection),
        entry("sortPriority", &FieldConfig::sortPriority));
}

// Common keys 13 and 14, which some records place after keys of their own.
constexpr auto commonTail() {
    // Kept apart from the head because its place varies. In Base these two keys are 13 and 14; in
    // CaseOperator six own keys come first, so they are 19 and 20.
    return std::make_tuple(entry("additionalDetails", &FieldConfig::additionalDetails),
                           entry("hide", &FieldConfig::hide));
}

}  // namespace meta

// DataSourceCodec reads and writes this form as a bare JSON string, not as an object with a
// "source" key.
struct DataSourceSimple {
    AnnotatedString source;
    bool operator==(const DataSourceSimple&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return rec::record<DataSourceSimple>("com.veltra.mobile.orvane.nzt.views.DataSource.Simple",
                                             "Simple",
                                             entry("source", &DataSourceSimple::source, Required));
    }
};
// The object form. An example is {"source": "@DATASOURCE People", "fields": {"value": "@P .ID",
// "key": "@P .ID", "text": "@P .Name"}}. All the keys are marked Required, at both levels.
struct DataSourceParameterized {
    // Says which property of an option row serves as its value, key and text. Each one is an
    // annotated string and so keeps the kind of its tag.
    struct Fields {
        AnnotatedString value;
        AnnotatedString key;
        AnnotatedString text;
        bool operator==(const Fields&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<Fields>(
                "com.veltra.mobile.orvane.nzt.views.DataSource.Parameterized.Fields", "Fields",
                entry("value", &Fields::value, Required), entry("key", &Fields::key, Required),
                entry("text", &Fields::text, Required));
        }
    };
    AnnotatedString source;
    Fields fields;
    bool operator==(const DataSourceParameterized&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return rec::record<DataSourceParameterized>(
            "com.veltra.mobile.orvane.nzt.views.DataSource.Parameterized", "Parameterized",
            entry("source", &DataSourceParameterized::source, Required),
            entry("fields", &DataSourceParameterized::fields, Required));
    }
};

// Where an option list takes its options from: a plain annotated string, or an object with a
// field mapping, told apart by the JSON kind alone.
class DataSource {
  public:
    using Simple = DataSourceSimple;
    using Parameterized = DataSourceParameterized;

    // Starts as a Simple, the variant's first alternative, whose source is a default annotated
    // string. Where "no source" has to be told apart, the owner wraps the type in an optional, as
    // WithOption does.
    DataSource() = default;
    DataSource(Simple simple) : value_(std::move(simple)) {}
    DataSource(Parameterized parameterized) : value_(std::move(parameterized)) {}

    // Works for either form, so callers that need only the source don't have to branch. The
    // reference points into this object.
    const AnnotatedString& source() const;
    // As in DisplayAsLink, just one of the two accessors gives a non-null pointer, and it is valid
    // only while this value is unchanged.
    const Simple* simple() const { return std::get_if<Simple>(&value_); }
    const Parameterized* parameterized() const { return std::get_if<Parameterized>(&value_); }

    // A Simple and a Parameterized with the same source are unequal, as the variant compares the
    // alternative first.
    bool operator==(const DataSource&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;

  private:
    std::variant<Simple, Parameterized> value_;
};

// An object becomes Parameterized, and anything else goes to the annotated-string codec. The text
// "@DATASOURCE People" thus becomes a Simple whose source is of the kind DatasourceValue.
struct DataSourceCodec {
    using Value = DataSource;
    static DataSource decode(const JsonElement& element);
    // Writes back the form that was read: one string for Simple, an object for Parameterized.
    static void encode(JsonWriter& writer, const DataSource& value);
};
// Like the one for DisplayAsLink, this must come before the first use of the codec for this type,
// here WithOption's "datasource" key.
template <>
struct MetaCodecOf<DataSource> {
    using type = DataSourceCodec;
};

// The filter of a list's or a table's preset.
struct PresetConfig {
    std::optional<std::string> filterExpression;

    bool operator==(const PresetConfig&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        // The serial name speaks of the list view, but SimpleTableSelect::Preset uses this same
        // type for its "config". A change to the keys here affects that preset too.
        return rec::record<PresetConfig>(
            "com.veltra.mobile.orvane.nzt.views.ListViewConfig.Preset.Config", "Config",
            entry("filterExpression", &PresetConfig::filterExpression));
    }
};

// The columns of a record list, picked from its details display: at most one element.
std::vector<ElementRef> columnsFromDetailsDisplay(const std::vector<ElementRef>& detailsDisplay,
                                                  const AnnotatedString& primaryField);

// The configuration records of the field elements. Each is decoded only as the "config" of the
// element that holds it.
struct Config : FieldConfig {
    // The records are only declared here and defined below, because each one derives from Config
    // and a base class must be complete first. Being nested, they are still named Config::Base and
    // so on.
    struct Base;
    struct CaseOperator;
    struct Currency;
    struct Integer;
    struct Decimal;
    struct DateOnly;
    struct TimeOnly;
    struct DateTime;
    struct Checkbox;
    struct Location;
    struct Phone;
    struct WithOption;
    struct Multiselect;
    struct TextContent;
    struct UserDataReference;
    struct UserReference;
    struct SemanticLink;
    struct SimpleTableSelect;
    struct Address;

    // Config adds no members, so this compares the fifteen common ones. Each record defaults its
    // own operator==; without it, comparing two records would fall back to this one and ignore the
    // members they add.
    bool operator==(const Config&) const = default;
};

// Adjacent string literals are joined at compile time, so the argument must be a literal.
// "Phone.Datasource" gives the prefix followed by "Phone.Datasource". The macro is undefined again
// at the end of the header.
#define ORVANE_CONFIG_SERIAL(Name) "com.veltra.mobile.orvane.nzt.views.Config." Name

// Has the common keys and no others, with the tail straight after the head.
// columnsFromDetailsDisplay copies a text input's configuration into this type to set its link
// flag.
struct Config::Base : Config {
    bool operator==(const Base&) const = default;
    static constexpr auto describe() {
        return meta::recordOf<Base>(ORVANE_CONFIG_SERIAL("Base"), "Base", meta::commonHead(),
                                    meta::commonTail());
    }
};

// The six own keys stand between the head and the tail: "createLabel" is 13, "updateDateTime" is
// 18, and "additionalDetails" and "hide" follow as 19 and 20. Most records below put the tail
// first, so this order must not be brought in line with theirs.
struct Config::CaseOperator : Config {
    AnnotatedString createLabel;
    AnnotatedString createOperator;
    AnnotatedString createDateTime;
    AnnotatedString updateLabel;
    AnnotatedString updateOperator;
    AnnotatedString updateDateTime;

    bool operator==(const CaseOperator&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<CaseOperator>(
            ORVANE_CONFIG_SERIAL("CaseOperator"), "CaseOperator", commonHead(),
            std::make_tuple(entry("createLabel", &CaseOperator::createLabel),
                            entry("createOperator", &CaseOperator::createOperator),
                            entry("createDateTime", &CaseOperator::createDateTime),
                            entry("updateLabel", &CaseOperator::updateLabel),
                            entry("updateOperator", &CaseOperator::updateOperator),
                            entry("updateDateTime", &CaseOperator::updateDateTime)),
            commonTail());
    }
};

// The order used by most of the records: head, tail, then own keys. "currencyISOCode" is thus 15
// and "allowDecimals" 16. The code is an annotated string, so it may be a reference to a property
// and not a literal code.
struct Config::Currency : Config {
    AnnotatedString currencyISOCode;
    bool allowDecimals = true;

    bool operator==(const Currency&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<Currency>(
            ORVANE_CONFIG_SERIAL("Currency"), "Currency", commonHead(), commonTail(),
            std::make_tuple(entry("currencyISOCode", &Currency::currencyISOCode),
                            entry("allowDecimals", &Currency::allowDecimals)));
    }
};

// Adds one flag, at position 15. Decimal has a flag of the same name and default, but declares it
// separately, so a change to one does not reach the other.
struct Config::Integer : Config {
    bool showGroupSeparators = false;

    bool operator==(const Integer&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<Integer>(
            ORVANE_CONFIG_SERIAL("Integer"), "Integer", commonHead(), commonTail(),
            std::make_tuple(entry("showGroupSeparators", &Integer::showGroupSeparators)));
    }
};

struct Config::Decimal : Config {
    // Left unset, this is different from 0: readers must test for a value before they use the
    // number.
    std::optional<std::int32_t> decimalPrecision;
    bool showGroupSeparators = false;

    bool operator==(const Decimal&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<Decimal>(
            ORVANE_CONFIG_SERIAL("Decimal"), "Decimal", commonHead(), commonTail(),
            std::make_tuple(entry("decimalPrecision", &Decimal::decimalPrecision),
                            entry("showGroupSeparators", &Decimal::showGroupSeparators)));
    }
};

// Its five settings appear again in DateTime with the same names and defaults. The two records
// share no base for them, so a change meant for both has to be made twice.
struct Config::DateOnly : Config {
    std::int32_t nextYearRange = -1;
    std::int32_t previousYearRange = -1;
    bool showWeekNumber = false;
    bool showAsFormattedText = false;
    // Unset by default, and independent of showAsFormattedText: nothing in this record ties the
    // two together.
    std::optional<std::string> formatter;

    bool operator==(const DateOnly&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<DateOnly>(
            ORVANE_CONFIG_SERIAL("DateOnly"), "DateOnly", commonHead(), commonTail(),
            std::make_tuple(entry("nextYearRange", &DateOnly::nextYearRange),
                            entry("previousYearRange", &DateOnly::previousYearRange),
                            entry("showWeekNumber", &DateOnly::showWeekNumber),
                            entry("showAsFormattedText", &DateOnly::showAsFormattedText),
                            entry("formatter", &DateOnly::formatter)));
    }
};

// These three settings also appear in DateTime, with the same defaults. They are plain numbers and
// a flag, not annotated strings, so they cannot hold a reference or an expression.
struct Config::TimeOnly : Config {
    std::int32_t clockFormat = 0;
    bool withSeconds = false;
    std::int32_t pickerInterval = 30;

    bool operator==(const TimeOnly&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<TimeOnly>(
            ORVANE_CONFIG_SERIAL("TimeOnly"), "TimeOnly", commonHead(), commonTail(),
            std::make_tuple(entry("clockFormat", &TimeOnly::clockFormat),
                            entry("withSeconds", &TimeOnly::withSeconds),
                            entry("pickerInterval", &TimeOnly::pickerInterval)));
    }
};

// Holds the settings of DateOnly and TimeOnly together. The order is not simply one list after the
// other: "formatter", the last key of DateOnly, comes here after the three clock keys, at position
// 22.
struct Config::DateTime : Config {
    std::int32_t nextYearRange = -1;
    std::int32_t previousYearRange = -1;
    bool showWeekNumber = false;
    bool showAsFormattedText = false;
    std::int32_t clockFormat = 0;
    bool withSeconds = false;
    std::int32_t pickerInterval = 30;
    std::optional<std::string> formatter;

    bool operator==(const DateTime&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<DateTime>(
            ORVANE_CONFIG_SERIAL("DateTime"), "DateTime", commonHead(), commonTail(),
            std::make_tuple(entry("nextYearRange", &DateTime::nextYearRange),
                            entry("previousYearRange", &DateTime::previousYearRange),
                            entry("showWeekNumber", &DateTime::showWeekNumber),
                            entry("showAsFormattedText", &DateTime::showAsFormattedText),
                            entry("clockFormat", &DateTime::clockFormat),
                            entry("withSeconds", &DateTime::withSeconds),
                            entry("pickerInterval", &DateTime::pickerInterval),
                            entry("formatter", &DateTime::formatter)));
    }
};

// Holds two pairs for the two states. trueText and falseText are plain strings, so a tag in them
// stays part of the text; trueLabel and falseLabel are annotated and have their tag split off.
struct Config::Checkbox : Config {
    std::string trueText;
    std::string falseText;
    AnnotatedString trueLabel;
    AnnotatedString falseLabel;
    AnnotatedString caption;
    // Text that may be an expression, like the common state keys, and not a boolean like hide.
    AnnotatedString hideLabel = DirectValue("false");

    bool operator==(const Checkbox&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<Checkbox>(
            ORVANE_CONFIG_SERIAL("Checkbox"), "Checkbox", commonHead(), commonTail(),
            std::make_tuple(
                entry("trueText", &Checkbox::trueText), entry("falseText", &Checkbox::falseText),
                entry("trueLabel", &Checkbox::trueLabel),
                entry("falseLabel", &Checkbox::falseLabel), entry("caption", &Checkbox::caption),
                entry("hideLabel", &Checkbox::hideLabel)));
    }
};

// "coordinates" is marked Required and "showMap" is not. A freshly built record has a default
// direct value as its coordinates, so code that builds one by hand has to set them itself.
struct Config::Location : Config {
    AnnotatedString coordinates;
    bool showMap = false;

    bool operator==(const Location&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<Location>(
            ORVANE_CONFIG_SERIAL("Location"), "Location", commonHead(), commonTail(),
            std::make_tuple(entry("coordinates", &Location::coordinates, Required),
                            entry("showMap", &Location::showMap)));
    }
};

struct Config::Phone : Config {
    // A type of its own and not views::DataSource: it has only the object form, and its mapping
    // has a single property, "value". Both of its keys are marked Required, while the datasource
    // as a whole is optional.
    struct Datasource {
        struct Fields {
            AnnotatedString value;
            bool operator==(const Fields&) const = default;
            static constexpr auto describe() {
                using namespace meta;
                return rec::record<Fields>(ORVANE_CONFIG_SERIAL("Phone.Datasource.Fields"),
                                           "Fields", entry("value", &Fields::value, Required));
            }
        };
        AnnotatedString source;
        Fields fields;
        bool operator==(const Datasource&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<Datasource>(ORVANE_CONFIG_SERIAL("Phone.Datasource"), "Datasource",
                                           entry("source", &Datasource::source, Required),
                                           entry("fields", &Datasource::fields, Required));
        }
    };

    std::optional<Datasource> datasource;
    // On by default, unlike most flags in these records.
    bool showCountryCode = true;

    bool operator==(const Phone&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<Phone>(ORVANE_CONFIG_SERIAL("Phone"), "Phone", commonHead(), commonTail(),
                               std::make_tuple(entry("datasource", &Phone::datasource),
                                               entry("showCountryCode", &Phone::showCountryCode)));
    }
};

struct Config::WithOption : Config {
    // No key of a column is marked Required, not even "value".
    struct Column {
        AnnotatedString value;
        std::optional<AnnotatedString> setProperty;
        // These four are optionals that hold false, not unset ones. Testing the optional itself,
        // as in "if (column.key)", is therefore true for a default column; read the flag with
        // value_or(false) or compare it with true. Unset and false are also unequal under ==.
        std::optional<bool> key = false;
        std::optional<bool> display = false;
        std::optional<bool> useForSearch = false;
        std::optional<bool> primary = false;

        bool operator==(const Column&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<Column>(
                ORVANE_CONFIG_SERIAL("WithOption.Column"), "Column", entry("value", &Column::value),
                entry("setProperty", &Column::setProperty), entry("key", &Column::key),
                entry("display", &Column::display), entry("useForSearch", &Column::useForSearch),
                entry("primary", &Column::primary));
        }
    };

    // The general DataSource, so a bare string and an object with a mapping are both accepted
    // here, in contrast to Phone and UserDataReference.
    std::optional<DataSource> datasource;
    AnnotatedString primaryField;
    // Unset and an empty list are different values, so check for presence before looping.
    std::optional<std::vector<Column>> columns;

    bool operator==(const WithOption&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<WithOption>(
            ORVANE_CONFIG_SERIAL("WithOption"), "WithOption", commonHead(), commonTail(),
            std::make_tuple(entry("datasource", &WithOption::datasource),
                            entry("primaryField", &WithOption::primaryField),
                            entry("columns", &WithOption::columns)));
    }
};

// Has own keys on both sides of the common tail: "renderMode" to "template" are 13 to 17, the tail
// is 18 and 19, and "selectionKey" to "referenceType" are 20 to 25. SimpleTableSelect shares many
// of these names, but some have another type or are not Required there, so the two records are not
// interchangeable.
struct Config::Multiselect : Config {
    std::optional<std::string> renderMode;
    AnnotatedString referenceList;
    AnnotatedString primaryField;
    std::vector<ElementRef> detailsDisplay;
    // Its key is "template", a reserved word in C++, hence the different member name.
    std::string templateName = "SimpleTable";
    // A plain string here, so "@P .ID" would keep its tag as part of the text. In
    // SimpleTableSelect the same key is annotated and the tag is split off.
    std::string selectionKey;
    AnnotatedString readonlyContextList;
    std::string selectionList;
    AnnotatedString contextClass;
    std::string selectionMode;
    std::string referenceType;

    // Gives at most one element, computed afresh on each call. The views:: qualifier is needed
    // because this member has the same name as the free function and would hide it.
    std::vector<ElementRef> columnsFromDetailsDisplay() const {
        return views::columnsFromDetailsDisplay(detailsDisplay, primaryField);
    }

    bool operator==(const Multiselect&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<Multiselect>(
            ORVANE_CONFIG_SERIAL("Multiselect"), "Multiselect", commonHead(),
            std::make_tuple(entry("renderMode", &Multiselect::renderMode),
                            entry("referenceList", &Multiselect::referenceList, Required),
                            entry("primaryField", &Multiselect::primaryField),
                            entry("detailsDisplay", &Multiselect::detailsDisplay, Required),
                            entry("template", &Multiselect::templateName)),
            commonTail(),
            std::make_tuple(
                entry("selectionKey", &Multiselect::selectionKey, Required),
                entry("readonlyContextList", &Multiselect::readonlyContextList, Required),
                entry("selectionList", &Multiselect::selectionList, Required),
                entry("contextClass", &Multiselect::contextClass, Required),
                entry("selectionMode", &Multiselect::selectionMode, Required),
                entry("referenceType", &Multiselect::referenceType, Required)));
    }
};

// "displayAs" is marked Required here, while the key of the same name in UserReference is
// optional.
struct Config::TextContent : Config {
    std::string displayAs;
    // Separate from the inherited value, but with the same kind of default, a localised reference.
    AnnotatedString content = LocalizedReference("");

    bool operator==(const TextContent&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<TextContent>(
            ORVANE_CONFIG_SERIAL("TextContent"), "TextContent", commonHead(), commonTail(),
            std::make_tuple(entry("displayAs", &TextContent::displayAs, Required),
                            entry("content", &TextContent::content)));
    }
};

struct Config::UserDataReference : Config {
    // Like Phone's datasource this has only the object form, but its mapping needs two properties,
    // an id and a name.
    struct Datasource {
        struct Fields {
            AnnotatedString id;
            AnnotatedString name;
            bool operator==(const Fields&) const = default;
            static constexpr auto describe() {
                using namespace meta;
                // Each of these entries carries two names, such as "id" and "ID", where the other
                // entries in this header have one. Keep both when changing an entry.
                return rec::record<Fields>(
                    ORVANE_CONFIG_SERIAL("UserDataReference.Datasource.Fields"), "Fields",
                    entry("id", "ID", &Fields::id, Required),
                    entry("name", "Name", &Fields::name, Required));
            }
        };
        AnnotatedString source;
        Fields fields;
        bool operator==(const Datasource&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<Datasource>(ORVANE_CONFIG_SERIAL("UserDataReference.Datasource"),
                                           "Datasource",
                                           entry("source", &Datasource::source, Required),
                                           entry("fields", &Datasource::fields, Required));
        }
    };

    std::optional<Datasource> datasource;
    // An annotated string of its own beside the datasource; it can be set when no datasource is
    // present.
    AnnotatedString displayID;

    bool operator==(const UserDataReference&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<UserDataReference>(
            ORVANE_CONFIG_SERIAL("UserDataReference"), "UserDataReference", commonHead(),
            commonTail(),
            std::make_tuple(entry("datasource", &UserDataReference::datasource),
                            entry("displayID", &UserDataReference::displayID)));
    }
};

// Adds a single optional text. Unset is kept apart from an empty text, so readers have to handle
// both.
struct Config::UserReference : Config {
    std::optional<std::string> displayAs;

    bool operator==(const UserReference&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<UserReference>(
            ORVANE_CONFIG_SERIAL("UserReference"), "UserReference", commonHead(), commonTail(),
            std::make_tuple(entry("displayAs", &UserReference::displayAs)));
    }
};

// None of its own seven keys is marked Required, but the two nested objects each have one Required
// key. A resource object may be left out, but if it is given, it needs its key.
struct Config::SemanticLink : Config {
    struct ResourceParams {
        AnnotatedString workID;
        bool operator==(const ResourceParams&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<ResourceParams>(ORVANE_CONFIG_SERIAL("SemanticLink.ResourceParams"),
                                               "ResourceParams",
                                               entry("workID", &ResourceParams::workID, Required));
        }
    };
    struct ResourcePayload {
        std::string caseClassName;
        bool operator==(const ResourcePayload&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<ResourcePayload>(
                ORVANE_CONFIG_SERIAL("SemanticLink.ResourcePayload"), "ResourcePayload",
                entry("caseClassName", &ResourcePayload::caseClassName, Required));
        }
    };

    AnnotatedString text;
    // caseClass is plain text while caseID is annotated, so only the latter can be typed as a
    // reference to a property.
    std::optional<std::string> caseClass;
    std::optional<AnnotatedString> caseID;
    AnnotatedString previewKey;
    std::optional<AnnotatedString> referenceType;
    // resourceParams and resourcePayload are separate optionals, and nothing here makes them
    // appear together. Check each before use.
    std::optional<ResourceParams> resourceParams;
    std::optional<ResourcePayload> resourcePayload;

    bool operator==(const SemanticLink&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<SemanticLink>(
            ORVANE_CONFIG_SERIAL("SemanticLink"), "SemanticLink", commonHead(), commonTail(),
            std::make_tuple(entry("text", &SemanticLink::text),
                            entry("caseClass", &SemanticLink::caseClass),
                            entry("caseID", &SemanticLink::caseID),
                            entry("previewKey", &SemanticLink::previewKey),
                            entry("referenceType", &SemanticLink::referenceType),
                            entry("resourceParams", &SemanticLink::resourceParams),
                            entry("resourcePayload", &SemanticLink::resourcePayload)));
    }
};

// A table selection with presets and promoted filters on top of the keys it has in common with
// Multiselect. Its own keys also surround the tail: 13 to 17 come before it, and "selectionKey" to
// "promotedFilters" are 20 to 28. Of the own keys only "referenceList", "selectionKey" and
// "selectionMode" are marked Required.
struct Config::SimpleTableSelect : Config {
    struct Preset {
        using Config = PresetConfig;

        std::string name;
        std::string templateName;
        // Config means PresetConfig inside this struct, because the alias above hides the
        // enclosing Config. All keys of a preset except this one are marked Required.
        std::optional<Config> config;
        AnnotatedString label;
        std::string id;
        std::vector<ElementRef> children;

        bool operator==(const Preset&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<Preset>(
                ORVANE_CONFIG_SERIAL("SimpleTableSelect.Preset"), "Preset",
                entry("name", &Preset::name, Required),
                entry("template", &Preset::templateName, Required),
                entry("config", &Preset::config), entry("label", &Preset::label, Required),
                entry("id", &Preset::id, Required), entry("children", &Preset::children, Required));
        }
    };

    std::optional<std::string> renderMode;
    AnnotatedString referenceList;
    AnnotatedString primaryField;
    // Not marked Required, unlike in Multiselect. With an empty list columnsFromDetailsDisplay()
    // returns no column.
    std::vector<ElementRef> detailsDisplay;
    std::string templateName = "SimpleTable";
    AnnotatedString selectionKey;
    std::optional<AnnotatedString> contextPage;
    std::optional<AnnotatedString> readonlyContextList;
    // Optional here, as are readonlyContextList, contextClass and referenceType, whereas
    // Multiselect holds all four as plain members with Required keys. Code that serves both
    // records has to deal with the unset case.
    std::optional<std::string> selectionList;
    std::optional<AnnotatedString> contextClass;
    std::string selectionMode;
    std::optional<std::string> referenceType;
    std::vector<Preset> presets;
    std::vector<ElementRef> promotedFilters;

    // Applies the same column choice as Multiselect. For example, a display with two text inputs,
    // one showing the primary field and the other a link, gives one linked column for the primary
    // field.
    std::vector<ElementRef> columnsFromDetailsDisplay() const {
        return views::columnsFromDetailsDisplay(detailsDisplay, primaryField);
    }

    bool operator==(const SimpleTableSelect&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        using S = SimpleTableSelect;
        return recordOf<S>(
            ORVANE_CONFIG_SERIAL("SimpleTableSelect"), "SimpleTableSelect", commonHead(),
            std::make_tuple(entry("renderMode", &S::renderMode),
                            entry("referenceList", &S::referenceList, Required),
                            entry("primaryField", &S::primaryField),
                            entry("detailsDisplay", &S::detailsDisplay),
                            entry("template", &S::templateName)),
            commonTail(),
            std::make_tuple(
                entry("selectionKey", &S::selectionKey, Required),
                entry("contextPage", &S::contextPage),
                entry("readonlyContextList", &S::readonlyContextList),
                entry("selectionList", &S::selectionList), entry("contextClass", &S::contextClass),
                entry("selectionMode", &S::selectionMode, Required),
                entry("referenceType", &S::referenceType), entry("presets", &S::presets),
                entry("promotedFilters", &S::promotedFilters)));
    }
};

// Three of the four own keys are marked Required; "lineConfig" is not. "addressProp" is plain
// text, while "coordinates" and "associatedView" are annotated and have their tag split off.
struct Config::Address : Config {
    AnnotatedString coordinates;
    std::string addressProp;
    AnnotatedString associatedView;
    std::optional<std::string> lineConfig;

    bool operator==(const Address&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return recordOf<Address>(
            ORVANE_CONFIG_SERIAL("Address"), "Address", commonHead(), commonTail(),
            std::make_tuple(entry("coordinates", &Address::coordinates, Required),
                            entry("addressProp", &Address::addressProp, Required),
                            entry("associatedView", &Address::associatedView, Required),
                            entry("lineConfig", &Address::lineConfig)));
    }
};

#undef ORVANE_CONFIG_SERIAL

}  // namespace orvane::views
