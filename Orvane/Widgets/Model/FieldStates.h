#pragma once
// The state records of the field kinds that are neither selectable nor record lists: free text,
// phone, numbers, check box, status, location, dates and times, case operator, semantic link and
// attachment. Each begins with the fourteen common field members.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Widgets/Model/WidgetState.h"

namespace orvane::view {

#define ORVANE_PLAIN_FIELD_STATE(Name, Kind)                              \
    struct Name final : StateRecord<Name, WidgetKind::Kind, FieldState> { \
        static constexpr auto describe() {                                \
            return rec::recordOf<Name>(#Name, fieldStateFields());        \
        }                                                                 \
    }

ORVANE_PLAIN_FIELD_STATE(TextState, Text);
ORVANE_PLAIN_FIELD_STATE(EmailState, Email);
ORVANE_PLAIN_FIELD_STATE(UrlState, Url);
// A case or assignment status, shown as a tag.
ORVANE_PLAIN_FIELD_STATE(StatusState, Status);

#undef ORVANE_PLAIN_FIELD_STATE

// The length limit of text areas and rich texts when the field definition names none.
inline constexpr std::int32_t kDefaultMaxLength = 256;

struct TextAreaState final : StateRecord<TextAreaState, WidgetKind::TextArea, FieldState> {
    std::int32_t maxLength = kDefaultMaxLength;
    static constexpr auto describe() {
        return rec::recordOf<TextAreaState>(
            "TextAreaState",
            std::tuple_cat(fieldStateFields(),
                           std::make_tuple(rec::field("maxLength", &TextAreaState::maxLength))));
    }
};

// The value is markup.
struct RichTextState final : StateRecord<RichTextState, WidgetKind::RichText, FieldState> {
    std::int32_t maxLength = kDefaultMaxLength;
    static constexpr auto describe() {
        return rec::recordOf<RichTextState>(
            "RichTextState",
            std::tuple_cat(fieldStateFields(),
                           std::make_tuple(rec::field("maxLength", &RichTextState::maxLength))));
    }
};

// The value is the calling code followed by the domestic number.
struct PhoneState final : StateRecord<PhoneState, WidgetKind::Phone, FieldState> {
    struct CountryCode {
        // The two-letter region of the code; empty when the table has none.
        std::string name;
        std::string code;
        bool operator==(const CountryCode&) const = default;
        static constexpr auto describe() {
            return rec::record<CountryCode>("", "CountryCode",
                                            rec::field("name", &CountryCode::name),
                                            rec::field("code", &CountryCode::code));
        }
    };

    std::string countryCode;
    std::string domesticNumber;
    bool showCountryCode = true;
    std::vector<CountryCode> countryCodes;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<PhoneState>(
            "PhoneState",
            std::tuple_cat(fieldStateFields(),
                           std::make_tuple(field("countryCode", &PhoneState::countryCode),
                                           field("domesticNumber", &PhoneState::domesticNumber),
                                           field("showCountryCode", &PhoneState::showCountryCode),
                                           field("countryCodes", &PhoneState::countryCodes))));
    }
};

struct IntegerState final : StateRecord<IntegerState, WidgetKind::Integer, FieldState> {
    bool groupSeparator = false;
    static constexpr auto describe() {
        return rec::recordOf<IntegerState>(
            "IntegerState", std::tuple_cat(fieldStateFields(),
                                           std::make_tuple(rec::field(
                                               "groupSeparator", &IntegerState::groupSeparator))));
    }
};

#define ORVANE_DECIMAL_STATE(Name, Kind)                                                        \
    struct Name final : StateRecord<Name, WidgetKind::Kind, FieldState> {                       \
        bool groupSeparator = false;                                                            \
        std::optional<std::int32_t> precision;                                                  \
        static constexpr auto describe() {                                                      \
            return rec::recordOf<Name>(                                                         \
                #Name, std::tuple_cat(                                                          \
                           fieldStateFields(),                                                  \
                           std::make_tuple(rec::field("groupSeparator", &Name::groupSeparator), \
                                           rec::field("precision", &Name::precision))));        \
        }                                                                                       \
    }

ORVANE_DECIMAL_STATE(DecimalState, Decimal);
ORVANE_DECIMAL_STATE(PercentageState, Percentage);

#undef ORVANE_DECIMAL_STATE

struct CurrencyState final : StateRecord<CurrencyState, WidgetKind::Currency, FieldState> {
    // ISO 4217.
    std::string isoCode;
    bool allowDecimals = true;
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<CurrencyState>(
            "CurrencyState",
            std::tuple_cat(fieldStateFields(),
                           std::make_tuple(field("isoCode", &CurrencyState::isoCode),
                                           field("allowDecimals", &CurrencyState::allowDecimals))));
    }
};

// The value "true" selects the box; any other value clears it.
struct CheckboxState final : StateRecord<CheckboxState, WidgetKind::Checkbox, FieldState> {
    std::string caption;
    std::string trueText;
    std::string falseText;
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<CheckboxState>(
            "CheckboxState",
            std::tuple_cat(fieldStateFields(),
                           std::make_tuple(field("caption", &CheckboxState::caption),
                                           field("trueText", &CheckboxState::trueText),
                                           field("falseText", &CheckboxState::falseText))));
    }
};

// The name is the path of the embedded page, the value its address.
struct LocationState final : StateRecord<LocationState, WidgetKind::Location, FieldState> {
    bool showMap = false;
    // "latitude,longitude"; empty when none.
    std::string coordinates;
    std::string addressFieldName;
    std::string latLonFieldName;
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<LocationState>(
            "LocationState",
            std::tuple_cat(
                fieldStateFields(),
                std::make_tuple(field("showMap", &LocationState::showMap),
                                field("coordinates", &LocationState::coordinates),
                                field("addressFieldName", &LocationState::addressFieldName),
                                field("latLonFieldName", &LocationState::latLonFieldName))));
    }
};

// The display formatter of date and date-time fields.
struct DateTimeFormatState {
    enum class Formatter { DEFAULT, LONG, SHORT, SINCE, TIME_ONLY };
    Formatter formatter = Formatter::DEFAULT;
};
std::string_view toString(DateTimeFormatState::Formatter formatter);

// The picker of date and date-time fields.
struct DatePickerState {
    bool showWeekNumber = false;
    bool showAsFormattedText = false;
    // Years after and before the current one the picker offers; negative: open.
    std::int32_t nextYearRange = -1;
    std::int32_t previousYearRange = -1;
};
constexpr auto datePickerFields() {
    using rec::field;
    return std::make_tuple(field("showWeekNumber", &DatePickerState::showWeekNumber),
                           field("showAsFormattedText", &DatePickerState::showAsFormattedText),
                           field("nextYearRange", &DatePickerState::nextYearRange),
                           field("previousYearRange", &DatePickerState::previousYearRange));
}

// The clock of date-time and time fields.
struct ClockState {
    // 12 or 24; anything else follows the locale.
    std::int32_t clockFormat = 0;
    bool withSeconds = false;
    std::int32_t pickerInterval = 30;
};
constexpr auto clockFields() {
    using rec::field;
    return std::make_tuple(field("clockFormat", &ClockState::clockFormat),
                           field("withSeconds", &ClockState::withSeconds),
                           field("pickerInterval", &ClockState::pickerInterval));
}

struct DateState final
    : StateRecord<DateState, WidgetKind::Date, FieldState, DateTimeFormatState, DatePickerState> {
    static constexpr auto describe() {
        return rec::recordOf<DateState>(
            "DateState",
            std::tuple_cat(fieldStateFields(),
                           std::make_tuple(rec::field("formatter", &DateState::formatter)),
                           datePickerFields()));
    }
};

struct DateTimeState final : StateRecord<DateTimeState, WidgetKind::DateTime, FieldState,
                                         DateTimeFormatState, ClockState, DatePickerState> {
    static constexpr auto describe() {
        return rec::recordOf<DateTimeState>(
            "DateTimeState",
            std::tuple_cat(fieldStateFields(),
                           std::make_tuple(rec::field("formatter", &DateTimeState::formatter)),
                           clockFields(), datePickerFields()));
    }
};

struct TimeState final : StateRecord<TimeState, WidgetKind::Time, FieldState, ClockState> {
    static constexpr auto describe() {
        return rec::recordOf<TimeState>("TimeState",
                                        std::tuple_cat(fieldStateFields(), clockFields()));
    }
};

// The profile of an operator, fetched on request.
struct OperatorDetails {
    std::string userName = {};
    std::string emailAddress = {};
    std::optional<std::string> title = {};
    std::optional<std::string> position = {};
    std::optional<std::string> organization = {};
    std::optional<std::string> reportToUserName = {};
    std::optional<std::string> telephone = {};

    bool operator==(const OperatorDetails&) const = default;
    static constexpr auto describe() {
        using rec::field;
        return rec::record<OperatorDetails>(
            "", "OperatorDetails", field("userName", &OperatorDetails::userName),
            field("emailAddress", &OperatorDetails::emailAddress),
            field("title", &OperatorDetails::title), field("position", &OperatorDetails::position),
            field("organization", &OperatorDetails::organization),
            field("reportToUserName", &OperatorDetails::reportToUserName),
            field("telephone", &OperatorDetails::telephone));
    }
};

// The fields that show an operator (every one is also a field state).
struct OperatorFieldState {
    using OperatorDetails = view::OperatorDetails;
    // Absent until fetched.
    std::optional<OperatorDetails> details;
};

// The label is the create or update label, the value the operator's name.
struct CaseOperatorState final
    : StateRecord<CaseOperatorState, WidgetKind::CaseOperator, FieldState, OperatorFieldState> {
    std::string dateTime;
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<CaseOperatorState>(
            "CaseOperatorState",
            std::tuple_cat(fieldStateFields(),
                           std::make_tuple(field("details", &CaseOperatorState::details),
                                           field("dateTime", &CaseOperatorState::dateTime))));
    }
};

// The value is the link's target; `text` what is shown.
struct SemanticLinkState final
    : StateRecord<SemanticLinkState, WidgetKind::SemanticLink, FieldState> {
    std::string text;
    static constexpr auto describe() {
        return rec::recordOf<SemanticLinkState>(
            "SemanticLinkState",
            std::tuple_cat(fieldStateFields(),
                           std::make_tuple(rec::field("text", &SemanticLinkState::text))));
    }
};

// The value is the attached file's display name.
struct AttachmentState final : StateRecord<AttachmentState, WidgetKind::Attachment, FieldState> {
    // No transfer running: the file is at `filePath`, or only on the server when it is empty.
    struct Ready {
        enum class AttachmentType { UNKNOWN, FILE, URL };
        std::string filePath;
        // Derived from the path.
        AttachmentType type() const;
        bool operator==(const Ready&) const = default;
        static constexpr auto describe() {
            return rec::record<Ready>("", "Ready", rec::field("filePath", &Ready::filePath));
        }
    };
    // Completion in percent, 0 to 100.
    struct Uploading {
        double progress = 0;
        bool operator==(const Uploading&) const = default;
        static constexpr auto describe() {
            return rec::record<Uploading>("", "Uploading",
                                          rec::field("progress", &Uploading::progress));
        }
    };
    struct Downloading {
        double progress = 0;
        bool operator==(const Downloading&) const = default;
        static constexpr auto describe() {
            return rec::record<Downloading>("", "Downloading",
                                            rec::field("progress", &Downloading::progress));
        }
    };
    // The last transfer failed or was cancelled: a communication error of the engine. Compared
    // and hashed by its text form.
    struct Error {
        std::shared_ptr<const OrvaneException::Communication> error;
        friend bool operator==(const Error& a, const Error& b);
        std::int32_t hashCode() const;
        // "Error(error=...)"
        std::string toString() const;
    };
    using Status = std::variant<Ready, Uploading, Downloading, Error>;

    std::string filePath;
    Status status = Ready{};
    bool uploaded = false;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<AttachmentState>(
            "AttachmentState",
            std::tuple_cat(fieldStateFields(),
                           std::make_tuple(field("filePath", &AttachmentState::filePath),
                                           field("status", &AttachmentState::status),
                                           field("uploaded", &AttachmentState::uploaded))));
    }
};
std::string_view toString(AttachmentState::Ready::AttachmentType type);
// The status of a failed transfer: a communication failure of the engine as it is, a cancellation
// as Cancelled, anything else wrapped as an internal communication failure.
AttachmentState::Error transferError(std::exception_ptr failure);

}  // namespace orvane::view
