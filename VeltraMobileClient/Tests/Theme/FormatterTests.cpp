/*
 * Checks how dates, numbers and currencies become display text and model text and are read back,
 * and how OrvaneFormatter picks a formatter for a label format or an engine field state. Display
 * text follows the locale, mostly en_US against de_DE, whereas model text has one fixed form, such
 * as 2026-03-14 or 1234.5, in either locale. Many cases stand in tables walked by a loop, where
 * SCOPED_TRACE names the row that failed. Text that can't be read gives an empty optional, which
 * the label formatting replaces with the original text.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Orvane/Widgets/Model/WidgetStates.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ListFieldFormatters.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneDateFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneNumberFormatters.h"

namespace {

using Kind = OrvaneDateFormatter::Kind;
using Option = OrvaneDateFormatter::Option;
using namespace std::chrono;

class FormatterTest : public ::testing::Test {
  protected:
    // Pins the locale and zone for the formatters that follow the device, so sample shows as 21:05
    // on any host.
    FormatterTest() { DeviceLocale::setCurrent("en_US", "UTC"); }
};

// 2026-03-14 21:05:09.250 UTC
const OrvaneDateFormatter::Date sample = sys_days{year{2026} / 3 / 14} + 21h + 5min + 9s + 250ms;

struct DateCase {
    Kind kind;
    OrvaneDateFormatter::Options options;
    const char* locale;
    // Serves twice: as the expected output and, for kinds with a time, as the input that is read
    // back.
    const char* display;
};

TEST_F(FormatterTest, DatesShowInTheLocaleAndClockAsked) {
    // The space before the marker differs by source: en_US brings its own narrow no-break space,
    // while the 12-hour option on de_DE gives an ordinary one.
    const DateCase cases[] = {
        {Kind::date, {}, "en_US", "3/14/26"},
        {Kind::date, {}, "de_DE", "14.03.26"},
        {Kind::time, {}, "en_US", "9:05\u202FPM"},
        {Kind::time, {}, "de_DE", "21:05"},
        {Kind::time, Option::withSeconds, "en_US", "9:05:09\u202FPM"},
        {Kind::time, Option::withSeconds, "de_DE", "21:05:09"},
        {Kind::dateTime, {}, "en_US", "3/14/26, 9:05\u202FPM"},
        {Kind::dateTime, {}, "de_DE", "14.03.26, 21:05"},
        // 24-hour on a 12-hour locale whose marker follows a narrow no-break space.
        {Kind::dateTime, Option::twentyFourHour, "en_US", "3/14/26, 21:05"},
        {Kind::time, {Option::twentyFourHour, Option::withSeconds}, "en_US", "21:05:09"},
        // 12-hour on a 24-hour locale; it wins over 24-hour.
        {Kind::dateTime,
         {Option::twelveHour, Option::twentyFourHour},
         "de_DE",
         "14.03.26, 9:05 PM"},
        {Kind::time, {Option::twelveHour, Option::withSeconds}, "de_DE", "9:05:09 PM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        const OrvaneDateFormatter formatter(c.options, c.kind, c.locale);
        EXPECT_EQ(formatter.displayText(sample), c.display);
        if (c.kind != Kind::date) {
            // Reading back can't restore sample, since the text lacks milliseconds and often
            // seconds: "21:05" loses the 9.25 seconds. The comparison is therefore between texts,
            // not values.
            const auto back = formatter.valueFromDisplayText(c.display);
            ASSERT_TRUE(back);
            EXPECT_EQ(formatter.displayText(*back), c.display);
        }
    }
}

TEST_F(FormatterTest, ModelTextsOfEachKind) {
    const OrvaneDateFormatter dateTime({}, Kind::dateTime, "de_DE");
    // The model form is in UTC with milliseconds, so nothing of sample is lost and the next line
    // gets the same value back.
    EXPECT_EQ(dateTime.modelText(sample), "2026-03-14T21:05:09.250Z");
    EXPECT_EQ(dateTime.valueFromModelText("2026-03-14T21:05:09.250Z"), sample);
    EXPECT_EQ(dateTime.displayString("2026-03-14T21:05:09.250Z"), "14.03.26, 21:05");
    // A date without a time is not enough for this kind.
    EXPECT_EQ(dateTime.displayString("2026-03-14"), std::nullopt);

    const OrvaneDateFormatter time({}, Kind::time, "en_US");
    // Model text includes seconds even though this formatter was made without withSeconds and
    // doesn't display them.
    EXPECT_EQ(time.modelText(sample), "21:05:09");
    EXPECT_EQ(time.displayString("07:30:00"), "7:30\u202FAM");
    // An hour of 25 is refused, not carried over into the next day.
    EXPECT_EQ(time.displayString("25:30:00"), std::nullopt);

    // A plain date accepts a full date-time text as well; text neither reads gives nothing.
    const OrvaneDateFormatter date({}, Kind::date, "en_US");
    EXPECT_EQ(date.modelText(sample), "2026-03-14");
    EXPECT_EQ(date.displayString("2026-03-14"), "3/14/26");
    EXPECT_EQ(date.displayString("2026-03-14T10:00:00.000Z"), "3/14/26");
    EXPECT_EQ(date.displayString("14.03.2026"), std::nullopt);
    // The whole text has to match; a readable beginning is not enough.
    EXPECT_EQ(date.displayString("2026-03-14 trailing"), std::nullopt);
    const OrvaneDateFormatter dateWithOptions(Option::withSeconds, Kind::date, "en_US");
    // With an option set, the date formatter no longer takes the full date-time text that the one
    // without options accepts.
    EXPECT_EQ(dateWithOptions.displayString("2026-03-14T10:00:00.000Z"), std::nullopt);
}

TEST_F(FormatterTest, ChangingTheLocaleChangesOnlyThatFormatter) {
    OrvaneDateFormatter first({}, Kind::date, "en_US");
    const OrvaneDateFormatter second({}, Kind::date, "en_US");
    // The setter works on this one object, so formatters can be switched one by one and others
    // keep their locale.
    first.setLocale("de_DE");
    EXPECT_EQ(first.displayText(sample), "14.03.26");
    EXPECT_EQ(second.displayText(sample), "3/14/26");
}

struct NumberCase {
    const char* name;
    // A function and not a finished formatter, because each row is tried with two locales.
    std::function<std::unique_ptr<OrvaneNumberFormatter>(const char* locale)> make;
    const char* model;
    const char* english;
    const char* german;
};

TEST_F(FormatterTest, NumbersShowInTheLocale) {
    using Style = CurrencyDisplayStyle;
    // Precision is an upper limit on the decimals, and the excess is rounded: 1234.567 with 2
    // becomes 1,234.57, and 1234567.4 with 0 becomes 1,234,567.
    const NumberCase cases[] = {
        {"decimal",
         [](auto l) { return std::make_unique<OrvaneDecimalFormatter>(2, std::nullopt, l); },
         "1234.567", "1,234.57", "1.234,57"},
        {"decimal without grouping",
         [](auto l) {
             // Unlimited precision keeps all four decimals, and false switches the thousands
             // separator off.
             return std::make_unique<OrvaneDecimalFormatter>(
                 OrvaneDecimalFormatter::unlimitedPrecision, false, l);
         },
         "1234.5678", "1234.5678", "1234,5678"},
        {"integer", [](auto l) { return std::make_unique<OrvaneDecimalFormatter>(0, true, l); },
         "1234567.4", "1,234,567", "1.234.567"},
        {"percentage",
         [](auto l) {
             // The value is already in percent and isn't multiplied by 100: 12.5 shows as 12.5%.
             return std::make_unique<OrvanePercentageFormatter>(
                 OrvaneDecimalFormatter::unlimitedPrecision, std::nullopt, l);
         },
         "12.5", "12.5%", "12,5%"},
        {"currency with code",
         [](auto l) {
             // The code fixes the currency and the locale its placement: in front for en_US,
             // behind a no-break space for de_DE.
             return std::make_unique<OrvaneCurrencyFormatter>("EUR", true, Style::standard, l);
         },
         "1234.5", "\u20AC1,234.50", "1.234,50\u00A0\u20AC"},
        {"currency without decimals",
         [](auto l) {
             // 1234.5 lies halfway and goes to the even neighbour, 1234, not up to 1235.
             return std::make_unique<OrvaneCurrencyFormatter>("USD", false, Style::standard, l);
         },
         "1234.5", "$1,234", "1.234\u00A0$"},
        {"currency without code",
         [](auto l) {
             // Without a code the standard style shows no symbol but keeps two decimals.
             return std::make_unique<OrvaneCurrencyFormatter>("", true, Style::standard, l);
         },
         "1234.5", "1,234.50", "1.234,50"},
        {"currency in the locale's own symbol",
         [](auto l) {
             // The same empty code, but this style takes the currency from the locale, so the
             // symbol changes with it: dollar for en_US, euro for de_DE.
             return std::make_unique<OrvaneCurrencyFormatter>("", true, Style::defaultSymbol, l);
         },
         "1234.5", "$1,234.50", "1.234,50\u00A0\u20AC"},
        {"currency as plain number",
         [](auto l) {
             // This style drops the symbol and the padding to two decimals, so 1234.5 keeps its
             // single one.
             return std::make_unique<OrvaneCurrencyFormatter>("EUR", true, Style::plainNumber, l);
         },
         "1234.5", "1,234.5", "1.234,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make("en_US")->displayTextFromModelText(c.model), c.english);
        EXPECT_EQ(c.make("de_DE")->displayTextFromModelText(c.model), c.german);
    }
}

TEST_F(FormatterTest, NumberModelAndDisplayTexts) {
    OrvaneDecimalFormatter decimal(OrvaneDecimalFormatter::unlimitedPrecision, std::nullopt,
                                   "de_DE");
    EXPECT_EQ(decimal.modelText(1234.5), "1234.5");
    // The shortest text that stands for the value, without the digits of its binary approximation.
    EXPECT_EQ(decimal.modelText(0.1), "0.1");
    EXPECT_EQ(decimal.valueFromDisplayText("1.234,5"), 1234.5);
    // Text that is only partly a number is refused as a whole, not read as 12.
    EXPECT_EQ(decimal.valueFromDisplayText("12abc"), std::nullopt);
    // Model text takes a dot even in a German formatter, so the comma that display text needs is
    // refused here.
    EXPECT_EQ(decimal.valueFromModelText("1,5"), std::nullopt);
    EXPECT_EQ(decimal.valueFromModelText(""), std::nullopt);
    OrvanePercentageFormatter percentage(2, std::nullopt, "en_US");
    // The percent sign that this formatter shows is not accepted when reading display text.
    EXPECT_EQ(percentage.valueFromDisplayText("12.5%"), std::nullopt);
    // Overflowing and negative precisions are clamped, never passed on.
    EXPECT_EQ(OrvaneDecimalFormatter(-5, std::nullopt, "en_US").displayText(2.5), "2");
    // The huge limit neither fails nor pads with zeros: 0.125 keeps its three decimals.
    EXPECT_EQ(OrvaneDecimalFormatter(INT_MAX, std::nullopt, "en_US").displayText(0.125), "0.125");
}

TEST_F(FormatterTest, CurrencyUnitSample) {
    // The sample is the number one with its symbol and no decimals, even for the plain-number
    // style, whose amounts carry no symbol.
    EXPECT_EQ(OrvaneCurrencyFormatter("EUR", true, CurrencyDisplayStyle::plainNumber, "de_DE")
                  .unitSample(),
              "1\u00A0\u20AC");
    EXPECT_EQ(OrvaneCurrencyFormatter("USD", true, CurrencyDisplayStyle::plainNumber, "en_US")
                  .unitSample(),
              "$1");
}

// Typing one character after another into a field, each edit seeing the previous result.
struct Keystrokes {
    const char* name;
    std::function<std::unique_ptr<InputTextFormatter>()> make;
    // An empty second value means the edit leaves the field empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> steps;  // field text, shown
};

TEST_F(FormatterTest, KeystrokeTable) {
    const auto twoDigits = [] {
        return std::make_unique<OrvaneDecimalFormatter>(2, true, "en_US");
    };
    // Typing is left as it stands while it fits: "1,234." keeps its separator and "1,234.50" its
    // zero. A third decimal goes over the limit, so the number is rounded and written anew, and
    // "1,234.505" becomes "1,234.5". Of several separators the first one after a digit stays and
    // the rest go, which joins "1.2.3" to "1.23".
    const Keystrokes tables[] = {
        {"grouping while typing",
         twoDigits,
         {{"1", "1"},
          {"12", "12"},
          {"123", "123"},
          {"1234", "1,234"},
          {"1,234.", "1,234."},
          {"1,234.5", "1,234.5"},
          {"1,234.50", "1,234.50"},
          {"1,234.505", "1,234.5"}}},
        {"second separator dropped", twoDigits, {{"1.2.3", "1.23"}}},
        {"separators around the digits kept once", twoDigits, {{"..12", "12"}, {"12..", "12."}}},
        {"separator first empties the field", twoDigits, {{".", std::nullopt}}},
        {"lone minus empties the field", twoDigits, {{"-", std::nullopt}}},
        {"integer field re-renders every edit",
         [] { return std::make_unique<OrvaneDecimalFormatter>(0, true, "en_US"); },
         {{"1", "1"}, {"10", "10"}, {"100", "100"}, {"1000", "1,000"}}},
        {"german separators",
         [] { return std::make_unique<OrvaneDecimalFormatter>(2, true, "de_DE"); },
         {{"1234", "1.234"},
          {"1.234,", "1.234,"},
          {"1.234,05", "1.234,05"},
          {"1.234,5,6", "1.234,56"}}},
        {"currency as plain number",
         [] {
             // Without decimals a typed fraction is rounded away at once: 1234.7 becomes 1,235.
             return std::make_unique<OrvaneCurrencyFormatter>(
                 "EUR", false, CurrencyDisplayStyle::plainNumber, "en_US");
         },
         {{"1234", "1,234"}, {"1234.7", "1,235"}}},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        // One formatter serves all steps of a table, as a field would use it; a fresh one for each
        // step would not show an effect of earlier edits.
        auto formatter = table.make();
        for (const auto& [typed, shown] : table.steps) {
            SCOPED_TRACE(typed);
            EXPECT_EQ(formatter->formatInput(typed), shown);
        }
    }
}

TEST_F(FormatterTest, ModelTextFromInput) {
    OrvaneDecimalFormatter decimal(2, true, "de_DE");
    // Grouping dots are removed and the comma becomes a dot, which gives the fixed model form.
    EXPECT_EQ(decimal.modelTextFromInput("1.234,5"), "1234.5");
    // A separator alone is no number, so there is no model text, not a zero.
    EXPECT_EQ(decimal.modelTextFromInput(","), std::nullopt);
}

TEST_F(FormatterTest, LabelFormatsAndTheirFallback) {
    // This manager receives no notifications, so the factory works with the pinned en_US.
    auto manager = ApplicationLocaleManager::make(std::make_shared<NotificationCenter>());
    OrvaneFormatter factory(manager);
    EXPECT_EQ(factory.formattedDisplayText("plain text", OrvaneLabelFormat::Plain), "plain text");
    // Empty text becomes two em dashes, in the plain format too.
    EXPECT_EQ(factory.formattedDisplayText("", OrvaneLabelFormat::Plain), "\u2014\u2014");
    // A value the formatter can't read is shown unchanged, so the user still sees something.
    EXPECT_EQ(factory.formattedDisplayText("not a date", OrvaneLabelFormat::Date), "not a date");
    EXPECT_EQ(factory.formattedDisplayText("2026-03-14", OrvaneLabelFormat::Date), "3/14/26");
    EXPECT_EQ(factory.formattedDisplayText("12.5", OrvaneLabelFormat::Percentage), "12.5%");
    // No currency code is passed with a label, so the standard style gives two decimals without a
    // symbol; the default-symbol style below adds the locale's.
    EXPECT_EQ(factory.formattedDisplayText("7", OrvaneLabelFormat::Currency), "7.00");
    EXPECT_EQ(factory.formattedDisplayText("7", OrvaneLabelFormat::Currency,
                                           CurrencyDisplayStyle::defaultSymbol),
              "$7.00");
    // Plain has no formatter, so callers must expect null here.
    EXPECT_EQ(factory.valueFormatter(OrvaneLabelFormat::Plain), nullptr);
    // Pointers are compared: this is the factory's shared time formatter, not an equal copy.
    EXPECT_EQ(factory.valueFormatter(OrvaneLabelFormat::Time), factory.time());
}

// Field states as the engine's widget visitor makes them.
template <class S, class Fill>
std::shared_ptr<const OrvaneWidgetState> state(Fill fill) {
    auto result = std::make_shared<S>();
    fill(*result);
    return result;
}

using Formatter = orvane::view::DateTimeFormatState::Formatter;

// A clock of 12 or 24 asks for that clock; with 0 the locale decides.
std::shared_ptr<const OrvaneWidgetState> dateTimeOf(Formatter formatter, std::int32_t clock,
                                                    bool withSeconds) {
    return state<orvane::view::DateTimeState>([&](auto& s) {
        s.formatter = formatter;
        s.clockFormat = clock;
        s.withSeconds = withSeconds;
    });
}
std::shared_ptr<const OrvaneWidgetState> timeOf(std::int32_t clock, bool withSeconds) {
    return state<orvane::view::TimeState>([&](auto& s) {
        s.clockFormat = clock;
        s.withSeconds = withSeconds;
    });
}
// S is the decimal or the percentage state, which share these two fields. An empty precision means
// no limit.
template <class S>
std::shared_ptr<const OrvaneWidgetState> decimal(bool groupSeparator,
                                                 std::optional<std::int32_t> precision) {
    return state<S>([&](auto& s) {
        s.groupSeparator = groupSeparator;
        s.precision = precision;
    });
}
std::shared_ptr<const OrvaneWidgetState> integer(bool groupSeparator) {
    return state<orvane::view::IntegerState>([&](auto& s) { s.groupSeparator = groupSeparator; });
}
std::shared_ptr<const OrvaneWidgetState> currency(std::string isoCode, bool allowDecimals) {
    return state<orvane::view::CurrencyState>([&](auto& s) {
        s.isoCode = isoCode;
        s.allowDecimals = allowDecimals;
    });
}

TEST_F(FormatterTest, EngineFieldStatesChooseTheirFormatter) {
    auto manager = ApplicationLocaleManager::make(std::make_shared<NotificationCenter>());
    OrvaneFormatter factory(manager);
    struct DateStateCase {
        std::shared_ptr<const OrvaneWidgetState> state;
        Kind kind;
        OrvaneDateFormatter::Options options;
    };
    // Several engine formatters, DEFAULT, LONG and SINCE, lead to the same date-and-time kind. The
    // two restricted ones are given a 24-hour clock on purpose, yet their options stay empty.
    const DateStateCase dates[] = {
        {dateTimeOf(Formatter::DEFAULT, 24, true),
         Kind::dateTime,
         {Option::withSeconds, Option::twentyFourHour}},
        {dateTimeOf(Formatter::LONG, 12, false), Kind::dateTime, {Option::twelveHour}},
        // Other clocks keep the locale's.
        {dateTimeOf(Formatter::SINCE, 0, false), Kind::dateTime, {}},
        // Date only and time only ignore the clock and seconds.
        {dateTimeOf(Formatter::SHORT, 24, true), Kind::date, {}},
        {dateTimeOf(Formatter::TIME_ONLY, 24, false), Kind::time, {}},
        {timeOf(24, true), Kind::time, {Option::withSeconds, Option::twentyFourHour}},
        {timeOf(0, false), Kind::time, {}},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(c.state->toString());
        // Kind and options exist only on the date formatter, hence the cast. A formatter of
        // another type gives null and stops the test at the next line.
        const auto formatter =
            std::dynamic_pointer_cast<OrvaneDateFormatter>(factory.valueFormatter(*c.state));
        ASSERT_TRUE(formatter);
        EXPECT_EQ(formatter->kind(), c.kind);
        EXPECT_EQ(formatter->options(), c.options);
        // New formatters start with the same locale as the factory's shared ones.
        EXPECT_EQ(formatter->locale(), factory.dateTime()->locale());
    }
    // A date field has nothing to configure, so it gets the shared formatter itself.
    EXPECT_EQ(factory.valueFormatter(orvane::view::DateState()), factory.date());
    EXPECT_EQ(factory.valueFormatter(orvane::view::TextState()), nullptr);

    // Hides the NumberCase above within this test; here the input is a field state and one locale
    // is enough.
    struct NumberCase {
        std::shared_ptr<const OrvaneWidgetState> state;
        const char* model;
        const char* display;
    };
    // A precision of -4 acts as 0, so 1234.5678 becomes 1235. With one decimal, 12.25 lies halfway
    // and goes to the even 12.2. A currency field without decimals turns 7.4 into $7.
    const NumberCase numbers[] = {
        {decimal<orvane::view::DecimalState>(true, 2), "1234.5678", "1,234.57"},
        {decimal<orvane::view::DecimalState>(false, std::nullopt), "1234.5678", "1234.5678"},
        {decimal<orvane::view::DecimalState>(false, -4), "1234.5678", "1235"},
        {decimal<orvane::view::PercentageState>(false, 1), "12.25", "12.2%"},
        {integer(true), "1234567", "1,234,567"},
        {integer(false), "1234567", "1234567"},
        {currency("USD", false), "7.4", "$7"},
        {currency("", true), "7", "7.00"},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.state->toString() + " " + c.model);
        const auto formatter = factory.valueFormatter(*c.state);
        ASSERT_TRUE(formatter);
        EXPECT_EQ(formatter->displayTextFromModelText(c.model), c.display);
    }
}

TEST(CoordinateDescription, ShortestTextWithFraction) {
    // Whole numbers get ".0", so both coordinates have a fraction. The dot marks decimals and the
    // comma separates the two values.
    EXPECT_EQ(coordinateDescription(48.5, 9), "48.5,9.0");
    EXPECT_EQ(coordinateDescription(-0.1, 180), "-0.1,180.0");
}

}  // namespace

namespace {

TEST(ListFieldFormatters, RawListValuesAsDisplayText) {
    // This test has no fixture, so it pins the device itself.
    DeviceLocale::setCurrent("en_US", "UTC");
    const ListDateFormatter dates("yyyyMMddHHmmss", "dd.MM.yyyy HH:mm", "Europe/Berlin");
    // The raw text is read as UTC and shown in Berlin time, one hour ahead in mid-March: 21:05
    // becomes 22:05. The seconds are read but the output pattern has no place for them.
    EXPECT_EQ(dates.format("20260314210509"), "14.03.2026 22:05");
    // The input has to follow the raw pattern, which has no hyphens and requires a time.
    EXPECT_EQ(dates.format("2026-03-14"), std::nullopt);
    const auto german = ListNumberFormatter::decimalFormatter("de_DE");
    // The raw number uses a dot, and its three decimals are kept without rounding.
    EXPECT_EQ(german->format("1234567.125"), "1.234.567,125");
    // The locale applies to the output alone; a comma in the raw value is refused even for German.
    EXPECT_EQ(german->format("1,5"), std::nullopt);
    EXPECT_EQ(german->format(""), std::nullopt);
    EXPECT_EQ(ListNumberFormatter::decimalFormatter("en_US")->format("0.1"), "0.1");
}

}  // namespace
