// 10,000 list-cell values of mixed kinds (dates, times, date-times, decimals, percentages,
// currencies) in two locales, shown through the client's shared value formatters (looked up per
// cell, as list cells do), beside the same values through ICU formatters made once by hand.

#include <benchmark/benchmark.h>

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Listing.h"
#include "SideBySide.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneDateFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneNumberFormatters.h"

namespace {

// Both benchmarks turn one fixed table of model texts into display texts and sum the lengths, so
// they differ only in how the formatters are obtained. cells() builds the table on first use.
// throughSharedFormatters() constructs a formatter object for each cell, while ByHand holds ICU
// parsers and presentation formatters that show() reuses. main() sets the locale and time zone
// before either benchmark runs, because ICU formatters take the default zone when they are
// created. It then compares the two times with a goal of 1.5.
constexpr int kCells = 10'000;
const char* const kLocales[] = {"en_US", "de_DE"};

enum class Kind { date, time, dateTime, decimal, percentage, currency };
// Must equal the number of enumerators in Kind, which run from 0 without gaps: cells() casts i %
// kKinds straight to Kind. A new kind also needs a case in cells(), in throughSharedFormatters()
// and in ByHand::show().
constexpr int kKinds = 6;

struct Cell {
    // Together with the locale index this picks the formatter; the index is valid for both
    // kLocales and ByHand::locales, so a third locale means enlarging both arrays and the fixed 2s
    // in the loops and the modulo.
    Kind kind;
    int locale;
    std::string text;
};

// The table is built once and returned by reference. Both benchmarks call this before their timed
// loop, so building it is not measured.
const std::vector<Cell>& cells() {
    static const std::vector<Cell> all = [] {
        std::vector<Cell> out;
        char buffer[64];
        for (int i = 0; i < kCells; ++i) {
            const auto kind = static_cast<Kind>(i % kKinds);
            switch (kind) {
                case Kind::date:
                    // Days stop at 28, so the date exists in every month, February included. Cell
                    // 6 gives 2016-07-07.
                    std::snprintf(buffer, sizeof buffer, "20%02d-%02d-%02d", 10 + i % 20,
                                  1 + i % 12, 1 + i % 28);
                    break;
                case Kind::time:
                    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", i % 24, i % 60,
                                  (i * 7) % 60);
                    break;
                case Kind::dateTime:
                    // Cell 2 gives 2012-03-03T02:02:14.002Z, 24 characters and the longest form
                    // here, well within the buffer.
                    std::snprintf(buffer, sizeof buffer, "20%02d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                                  10 + i % 20, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60,
                                  i % 1000);
                    break;
                case Kind::decimal:
                case Kind::percentage:
                case Kind::currency:
                    // The point is the decimal separator whichever locale the cell is shown in:
                    // cell 3 gives 111.03. The largest product, 9999 * 37 = 369963, fits an int.
                    std::snprintf(buffer, sizeof buffer, "%d.%02d", i * 37, i % 100);
                    break;
            }
            // The locale changes after each round of six kinds: cells 0 to 5 are en_US, 6 to 11
            // de_DE. With i % 2 instead, kind and locale would move in step, as six is even, and
            // every date would be en_US.
            out.push_back({kind, (i / kKinds) % 2, buffer});
        }
        return out;
    }();
    return all;
}

// The formatter is a temporary made for this one cell, so its construction is part of the measured
// time. A formatter that returns no text yields an empty string, which adds nothing to the byte
// count.
std::string throughSharedFormatters(const Cell& cell) {
    using Date = OrvaneDateFormatter;
    const char* locale = kLocales[cell.locale];
    std::optional<std::string> text;
    switch (cell.kind) {
        case Kind::date:
            text = Date({}, Date::Kind::date, locale).displayTextFromModelText(cell.text);
            break;
        case Kind::time:
            text = Date({}, Date::Kind::time, locale).displayTextFromModelText(cell.text);
            break;
        case Kind::dateTime:
            text = Date({}, Date::Kind::dateTime, locale).displayTextFromModelText(cell.text);
            break;
        case Kind::decimal:
            text = OrvaneDecimalFormatter(2, true, locale).displayTextFromModelText(cell.text);
            break;
        case Kind::percentage:
            text = OrvanePercentageFormatter(OrvaneDecimalFormatter::unlimitedPrecision,
                                             std::nullopt, locale)
                       .displayTextFromModelText(cell.text);
            break;
        case Kind::currency:
            text = OrvaneCurrencyFormatter("EUR", true, CurrencyDisplayStyle::standard, locale)
                       .displayTextFromModelText(cell.text);
            break;
    }
    return text.value_or(std::string());
}

// The baseline: every ICU formatter made once, outside the measured loop.
struct ByHand {
    // The models only parse the cells' texts and are shared by both locales; the formatters in
    // PerLocale only write the display text.
    std::unique_ptr<icu::SimpleDateFormat> dateModel, timeModel, dateTimeModel;
    std::unique_ptr<icu::DecimalFormat> numberModel;
    struct PerLocale {
        std::unique_ptr<icu::DateFormat> date, time, dateTime;
        std::unique_ptr<icu::NumberFormat> decimal, percentage, currency;
    } locales[2];

    ByHand() {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale posix("en_US_POSIX");
        dateModel = std::make_unique<icu::SimpleDateFormat>(u"yyyy-MM-dd", posix, status);
        timeModel = std::make_unique<icu::SimpleDateFormat>(u"HH:mm:ss", posix, status);
        // T and Z are quoted, so they are matched as plain letters and Z sets no zone. The zone
        // therefore has to come from the formatter itself, which takes ownership of the GMT object
        // below.
        dateTimeModel =
            std::make_unique<icu::SimpleDateFormat>(u"yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", posix, status);
        dateTimeModel->adoptTimeZone(icu::TimeZone::createTimeZone(u"GMT"));
        // A lenient parser would roll a month 13 over into the next year; a strict one rejects it.
        for (auto* model : {dateModel.get(), timeModel.get(), dateTimeModel.get()})
            model->setLenient(false);
        // The format adopts the symbols object, so it must not be deleted here. POSIX symbols make
        // the point the decimal separator.
        numberModel = std::make_unique<icu::DecimalFormat>(
            u"0.#", new icu::DecimalFormatSymbols(posix, status), status);
        numberModel->setGroupingUsed(false);
        numberModel->setMaximumFractionDigits(340);
        for (int i = 0; i < 2; ++i) {
            const icu::Locale locale(kLocales[i]);
            auto& l = locales[i];
            l.date.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
            l.time.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
            l.dateTime.reset(icu::DateFormat::createDateTimeInstance(
                icu::DateFormat::kShort, icu::DateFormat::kShort, locale));
            l.decimal.reset(icu::NumberFormat::createInstance(locale, status));
            l.decimal->setMaximumFractionDigits(2);
            l.percentage.reset(icu::NumberFormat::createInstance(locale, status));
            l.percentage->setMaximumFractionDigits(340);
            l.currency.reset(icu::NumberFormat::createCurrencyInstance(locale, status));
            // Without this the currency would follow the locale, dollars for en_US. The digit
            // limit comes after it because setting a currency can change the fraction digits.
            l.currency->setCurrency(u"EUR", status);
            l.currency->setMaximumFractionDigits(2);
        }
    }

    std::string show(const Cell& cell) const {
        const auto input = icu::UnicodeString::fromUTF8(cell.text);
        const auto& l = locales[cell.locale];
        icu::UnicodeString out;
        icu::ParsePosition position(0);
        const auto date = [&](const icu::SimpleDateFormat& model,
                              const icu::DateFormat& presentation) {
            const UDate value = model.parse(input, position);
            // A parse that fails or stops early leaves the index short of the end, and the output
            // stays empty: a text with trailing characters is not shown in part.
            if (position.getIndex() == input.length())
                presentation.format(value, out);
        };
        const auto number = [&](const icu::NumberFormat& presentation, bool percent) {
            icu::Formattable value;
            numberModel->parse(input, value, position);
            if (position.getIndex() == input.length()) {
                presentation.format(value.getDouble(), out);
                // The sign is appended to the number as it stands, with no scaling by 100: cell 4,
                // 148.04, becomes 148.04% in en_US.
                if (percent)
                    out.append(u'%');
            }
        };
        switch (cell.kind) {
            case Kind::date:
                date(*dateModel, *l.date);
                break;
            case Kind::time:
                date(*timeModel, *l.time);
                break;
            case Kind::dateTime:
                date(*dateTimeModel, *l.dateTime);
                break;
            case Kind::decimal:
                number(*l.decimal, false);
                break;
            case Kind::percentage:
                number(*l.percentage, true);
                break;
            case Kind::currency:
                number(*l.currency, false);
                break;
        }
        std::string text;
        out.toUTF8String(text);
        return text;
    }
};

void BM_SharedFormatters(benchmark::State& state) {
    const auto& all = cells();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& cell : all)
            bytes += throughSharedFormatters(cell).size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kCells);
}
constexpr int kRepetitions = 9;

BENCHMARK(BM_SharedFormatters)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_IcuFormattersByHand(benchmark::State& state) {
    const auto& all = cells();
    // The library may call this function several times while it settles the iteration count, and
    // again for each repetition. Being static, the formatters are made on the first call only,
    // before the loop starts timing.
    static const ByHand byHand;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& cell : all)
            bytes += byHand.show(cell).size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_IcuFormattersByHand)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    DeviceLocale::setCurrent("en_US", "UTC");
    // Must precede the first ByHand, whose presentation formatters keep the default zone they find
    // at creation. In UTC a date-time parsed as GMT is shown with its own hour. ICU takes
    // ownership of the zone.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(u"UTC"));
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double shared = sidebyside::seconds(reporter, "BM_SharedFormatters");
    const double byHand = sidebyside::seconds(reporter, "BM_IcuFormattersByHand");
    if (shared > 0 && byHand > 0) {
        std::printf(
            "%d list-cell values in two locales: %s through the shared formatters, "
            "%s through ICU formatters made once by hand (medians of %d interleaved "
            "repetitions)\n",
            kCells, sidebyside::milliseconds(shared, 2).c_str(),
            sidebyside::milliseconds(byHand, 2).c_str(), kRepetitions);
    }
    sidebyside::printRatio("shared formatters against ICU formatters by hand", shared / byHand,
                           sidebyside::Goal::atMost(1.5));
    return 0;
}
