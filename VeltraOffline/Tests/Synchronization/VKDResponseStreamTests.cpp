/*
 * Checks the reading side of synchronization from the outer framing inwards: whole streams through
 * apply(), then header numbers, then the commands made from headers, and last the values bound to
 * table columns. The tests are mostly tables of inputs with their expected result, run in a loop
 * that names the failing row. Sizes in the stream count UTF-16 units, and several rows exist to
 * tell these from bytes.
 */
#include <boost/json/parse.hpp>

#include "VeltraOffline/Sources/Synchronization/VKDCUDDataFactory.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationTestSupport.h"

namespace json = boost::json;

namespace {

using S = SynchronizationStream;

// Writes any size before a header, true or not, where S::part is used for the regular form.
std::string sized(const std::string& header, std::size_t size) {
    return std::to_string(size) + header;
}

}  // namespace

TEST_F(SynchronizationTest, TheStreamGrammarFramesPartsInUTF16UnitsAndRefusesEverythingElse) {
    // All characters but one are ASCII, and that one takes two bytes for a single unit. The byte
    // size is therefore one too large, and size() - 1 is the right count.
    const std::string accented = S::header(
        {{"responsePartType", "deltaSyncCommand"}, {"numberOfItems", "0"}, {"qxNote", "\xC3\xA9"}});
    // What precedes the emoji is ASCII, so its byte index is also its unit index. One more unit
    // ends the header between the two halves of the surrogate pair.
    const std::string emoji = S::header({{"qxNote", "\xF0\x9F\x98\x80"}});
    struct Case {
        const char* name;
        std::string stream;
        // 0 stands for no error. In this table 2 is a stream that ends too early, 3 an empty
        // response or a header that is not JSON, and 5 the other refusals.
        int code;
        // Compared as a prefix, so an empty text matches anything and the code alone decides. The
        // header above the cap is refused by its size alone: its stream stops after the brace, and
        // waiting for the rest would give code 2 instead.
        std::string message;
    } cases[] = {
        {"empty body", "", 3, "Server returned empty response"},
        {"size 0", "0{}", 5, "Unexpected block size: 0. Possible stream corruption. "},
        {"no digits", "x{}", 5,
         "Unexpected response part size. Expected number followed by \"{\",\ngot: \"x{}"
         " ...\" "},
        // "é" is two bytes but one unit: a byte count reads past the header.
        {"byte-counted size", sized(accented, accented.size()), 2, "Unexpected connection close."},
        {"size ending inside a surrogate pair", sized(emoji, emoji.find('\xF0') + 1), 5,
         "Invalid or not supported data encoding."},
        {"invalid UTF-8", "12{\"qx\":\"\xFF\xFE\"}", 5,
         "Failed parse data to string. Data is not in utf8. "},
        {"UTF-8 cut at the end", S().deltaSync(0).text() + "\xC3", 5,
         "Failed parse data to string. Data is not in utf8. "},
        {"trailing junk", S().deltaSync(0).text() + "junk", 5,
         "Unexpected response end. Expected number followed by \"{\",\ngot: \"junk ...\". "},
        {"endless digits", std::string(40, '7'), 5, "Unexpected response part size."},
        {"header that is no JSON object", "3{}x", 3, "Failed to parse response part header: {}x: "},
        {"unknown part type",
         S().part(S::header({{"responsePartType", "searchConfiguration"}})).text(), 5,
         "Not expected responsePartType."},
        {"header above the cap", "2000000{", 5, "Response part header size 2000000 exceeds"},
        {"a well-formed delta", S().deltaSync(0).text(), 0, ""},
        {"a size counted in units", sized(accented, accented.size() - 1), 0, ""},
    };
    for (const auto& c : cases) {
        auto result = apply(c.stream);
        EXPECT_EQ(errorCode(result), c.code) << c.name << ": " << errorText(result);
        EXPECT_EQ(errorText(result).rfind(c.message, 0), 0u) << c.name << ": " << errorText(result);
    }
}

// Numbers are accepted as JSON strings, not as JSON numbers. The sign is optional, but a negative
// value has no place in an unsigned result: "-0" gives 0 and "-1" nothing.
TEST(VKDResponsePartTest, HeaderNumbersAreDecimalTextsWithAnOptionalSign) {
    struct Case {
        const char* json;
        // nullopt means the number reads as absent. This also goes for overflow: 2^64 - 1 is
        // returned, while 2^64 is neither wrapped nor clamped.
        std::optional<std::uint64_t> value;
    } cases[] = {
        {R"({"n": "12"})", 12},
        {R"({"n": "+12"})", 12},
        {R"({"n": "-0"})", 0},
        {R"({"n": "007"})", 7},
        {R"({"n": "18446744073709551615"})", 18446744073709551615ull},
        {R"({"n": "18446744073709551616"})", std::nullopt},
        {R"({"n": 12})", std::nullopt},
        {R"({"n": "1e3"})", std::nullopt},
        {R"({"n": " 12"})", std::nullopt},
        {R"({"n": "-1"})", std::nullopt},
        {R"({"n": ""})", std::nullopt},
        {R"({"n": "+"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VKDHeaderNumber(json::parse(c.json).as_object(), "n"), c.value) << c.json;
}

TEST(VKDResponsePartTest, TheFactoryChecksRequiredKeysAndKeepsOnlySafeExtensions) {
    // The second argument selects which header key supplies the full sync's timestamp, as checked
    // further down.
    auto part = [](const char* text, bool channel = false) {
        return VKDResponsePartFactory::responsePart(json::parse(text).as_object(), channel);
    };
    auto failure = [&](const char* text) { return thrownMessage([&] { part(text); }); };
    // The 3 is not quoted, so it reads as absent, and for a required key that is an error. An
    // optional one such as dataLength falls back to 0 instead.
    EXPECT_EQ(failure(R"({"responsePartType": "fullSyncCommand", "numberOfItems": 3})"),
              "Invalid or missing FullSyncCommand \"numberOfItems\" param");
    EXPECT_EQ(failure(R"({"responsePartType": "synchronizationItem", "operation": "move",
                          "type": "qxCase", "handle": "C-1"})"),
              "SynchronizationItem \"newHandle\" is mandatory for move operation");
    EXPECT_EQ(failure(R"({"responsePartType": "synchronizationItem", "type": "qxCase"})"),
              "Invalid or missing SynchronizationItem \"operation\" param");
    EXPECT_EQ(failure(R"({"responsePartType": "batchCUD", "tableName": "qx\";DROP", "ctip": ""})"),
              "Invalid table name: qx\";DROP");
    EXPECT_EQ(failure(R"({"responsePartType": "TruncateTable"})"),
              "Invalid or missing TruncateTable \"tableName\" param");

    const char* full = R"({"responsePartType": "fullSyncCommand", "numberOfItems": "+3",
                           "smartStamp": "7", "accessGroupVersionTimestamp": "9"})";
    // The same header gives 7 from smartStamp with the flag set and 9 from
    // accessGroupVersionTimestamp without it.
    EXPECT_EQ(std::get<VKDFullSyncCommand>(part(full, true)).timestamp, 7u);
    EXPECT_EQ(std::get<VKDFullSyncCommand>(part(full, false)).timestamp, 9u);

    // "Move" with a capital passes although newHandle is missing, since the factory asks for it
    // with the exact text "move". An unknown operation is thus not refused here but when the part
    // is applied.
    auto item = [&](const char* extension) {
        auto text = std::string(R"({"responsePartType": "synchronizationItem", "operation": "Move",
            "type": "qxFile", "handle": "F-1", "dataLength": "abc", "fileExtension": )") +
                    extension + "}";
        return std::get<VKDSynchronizationItemCommand>(part(text.c_str()));
    };
    EXPECT_EQ(item("\"pdf\"").fileExtension, "pdf");
    EXPECT_EQ(item("\"pdf\"").dataLength, 0u);
    // An extension that is not acceptable is dropped without an error, so the item itself is still
    // stored. The long one has 17 letters, and the last value is a number instead of a text.
    for (const char* unsafe : {"\"../x\"", "\"a/b\"", "\"\"", "\"abcdefghijklmnopq\"", "7"})
        EXPECT_EQ(item(unsafe).fileExtension, std::nullopt) << unsafe;
}

TEST(VKDCUDDataFactoryTest, ValuesBecomeWhatTheirColumnTypeBinds) {
    using T = VKDCUDDataType;
    // Times are milliseconds. The instant is day 19,000 at 11:00:34.567, or 1,641,600,000,000 +
    // 39,634,567. A datetime keeps the sum, a date the first part and a time the second.
    constexpr std::int64_t day = 19'000LL * 86'400'000;
    constexpr std::int64_t timeOfDay = (11 * 3600 + 34) * 1000LL + 567;
    const auto instant = std::to_string(day + timeOfDay);
    struct Case {
        T type;
        std::string text;
        // Two kinds of failure are kept apart: VKDCUDData{} is an empty value, given for empty
        // text and malformed numbers, while nullopt means that no value could be made, as for
        // malformed dates. Dates round down, not towards zero, so -1 belongs to the day starting
        // at -86,400,000.
        std::optional<VKDCUDData> value;
    } cases[] = {
        {T::text, "", VKDCUDData{}},
        {T::number, "", VKDCUDData{}},
        {T::text, "qx", VKDCUDData{std::string("qx")}},
        {T::number, "007", VKDCUDData{std::int64_t{7}}},
        {T::number, "-7", VKDCUDData{std::int64_t{-7}}},
        {T::number, "7.0", VKDCUDData{}},
        {T::number, "7e1", VKDCUDData{}},
        {T::number, "+7", VKDCUDData{}},
        {T::number, "99999999999999999999", VKDCUDData{}},
        {T::real, "3.25", VKDCUDData{3.25}},
        {T::real, ".5", VKDCUDData{0.5}},
        {T::real, "-1.5", VKDCUDData{-1.5}},
        {T::real, "1.2.3", VKDCUDData{}},
        {T::boolean, "1abc", VKDCUDData{std::int64_t{1}}},
        {T::boolean, "0", VKDCUDData{std::int64_t{0}}},
        {T::boolean, "true", VKDCUDData{}},
        {T::datetime, instant, VKDCUDData{day + timeOfDay}},
        {T::date, instant, VKDCUDData{day}},
        {T::time, instant, VKDCUDData{timeOfDay}},
        {T::date, "-1", VKDCUDData{std::int64_t{-86'400'000}}},
        {T::date, "2023-05-17", std::nullopt},
        {T::date, "12a", std::nullopt},
        {T::undefined, "x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VKDCUDDataFactory::create(c.type, c.text), c.value)
            << static_cast<int>(c.type) << " " << c.text;
}
