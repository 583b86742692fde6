/*
 * Checks the mapping between string maps and typed property containers, first on small containers
 * declared here and then on the kit's ready-made ones. A container registers its properties while
 * its members are initialised; load then fills them from a map, and toMap writes the set ones back
 * under their wire names. Factories sit in front of this: they turn a URL's query into a map and
 * load a fresh container from it. The last tests cover the dictionary whose keys ignore case.
 */
#include <gtest/gtest.h>

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/CaseInsensitiveDictionary.h"
#include "Orvane/CaseAPI/URLParameters.h"

namespace orvane {
namespace {

// Containers shaped like the ones the kit is built for, to test the kit on its own.
class TwoHeaders final : public HeadersContainer {
  public:
    // load has to run in the constructor body: by then the member initialisers have registered
    // both properties. Called any earlier, it would find nothing to fill or to report as missing.
    explicit TwoHeaders(const StringMap& map) { load(map); }
    const std::string& eTag() const { return eTag_.get(); }
    const std::string& location() const { return location_.get(); }

  private:
    // Members initialise in declaration order, so this order is also the registration order that
    // the missing-properties message follows. Swapping the two lines changes the expected text.
    RequiredTypeRegister<std::string> eTag_ = required<std::string>("eTag", "ETag");
    RequiredTypeRegister<std::string> location_ = required<std::string>("location", "Location");
};

class Numbers final : public URLParameters {
  public:
    using Factory = LoadingURLParametersFactory<Numbers>;
    std::optional<std::int32_t> count() const { return count_.get(); }
    std::optional<bool> flag() const { return flag_.get(); }
    std::optional<double> ratio() const { return ratio_.get(); }
    void setCount(std::optional<std::int32_t> value) { count_.set(value); }

  private:
    OptionalTypeRegister<std::int32_t> count_ = optional<std::int32_t>("count");
    // A converter given for a built-in type is not used.
    OptionalTypeRegister<bool> flag_ =
        optional<bool>("flag", "",
                       Converter<bool>{[](const bool&) { return std::string("never"); },
                                       [](const std::string&) { return true; }});
    OptionalTypeRegister<double> ratio_ = optional<double>("ratio");
};

// The same wire name and value as Numbers' "count", in another class.
class OtherCount final : public URLParameters {
  public:
    explicit OtherCount(std::int32_t value) { count_.set(value); }

  private:
    OptionalTypeRegister<std::int32_t> count_ = optional<std::int32_t>("count");
};

TEST(QueryParsing, KeepsWellFormedPiecesVerbatimInOrder) {
    struct Row {
        const char* url;
        StringMap expected;
    };
    // In the second row the empty piece between the two ampersands is dropped, "y=" keeps an empty
    // value, "=z" keeps an empty key, and "k=v=w" is dropped for its second equals sign. A second
    // question mark spoils the whole query, a repeated key keeps its last value, and neither
    // percent signs nor plus signs are decoded.
    const Row rows[] = {
        {"cases/C-1", {}},
        {"a?x=1&&y=&=z&k=v=w", {{"x", "1"}, {"y", ""}, {"", "z"}}},
        {"a?b?c=1", {}},
        {"a?q=a%20b", {{"q", "a%20b"}}},
        {"a?x=1&x=2", {{"x", "2"}}},
        {"a?plus=a+b&blank= x ", {{"plus", "a+b"}, {"blank", " x "}}},
        {"a?", {}},
    };
    for (const auto& row : rows) {
        const StringMap parsed = parseQuery(row.url);
        EXPECT_EQ(parsed, row.expected) << row.url;
        // The keys are also compared as a sequence, so that order is checked even if map equality
        // pays no attention to it.
        std::vector<std::string> keys, expectedKeys;
        for (const auto& entry : parsed)
            keys.push_back(entry.first);
        for (const auto& entry : row.expected)
            expectedKeys.push_back(entry.first);
        EXPECT_EQ(keys, expectedKeys) << row.url;
    }
}

// With null, merge gives the same as fromUrl. With parameters it replaces just the names they set:
// viewType turns from page to form, while outcome=a survives from the query.
TEST(URLParametersFactory, MergeLaysGivenParametersOverTheQuery) {
    const auto& factory = OutcomeParameter::Factory::shared();
    auto fromQuery = factory.merge("x?viewType=page&outcome=a", nullptr);
    EXPECT_EQ(*fromQuery, *factory.fromUrl("x?viewType=page&outcome=a"));

    auto merged = factory.merge("x?viewType=page&outcome=a",
                                std::make_shared<ViewTypeParameter>(ZTViewType::FORM));
    EXPECT_EQ(merged->viewType(), ZTViewType::FORM);
    EXPECT_EQ(merged->outcome(), "a");
}

TEST(URLParametersFactory, WithoutQueryARequiredPropertyIsMissing) {
    class NeedsId final : public URLParameters {
        RequiredTypeRegister<std::string> id_ = required<std::string>("id");
    };
    // A URL without a question mark counts as an empty map, so the load fails on the required id
    // instead of returning a half-filled object.
    EXPECT_THROW(LoadingURLParametersFactory<NeedsId>::shared().fromUrl("cases/C-1"),
                 MissingRequiredPropertyException);
}

TEST(URLParametersFactory, EmptyFactoriesGiveTheOneInstance) {
    // Both sides are pointers, so this checks identity: the given map is ignored and no new object
    // is made.
    EXPECT_EQ(URLParameters::Empty::factory().from({{"a", "b"}}), URLParameters::Empty::shared());
    EXPECT_EQ(URLParameters::Empty::factory().fromUrl("x?viewType=form"),
              URLParameters::Empty::shared());
    EXPECT_EQ(HeadersContainer::Empty::factory().from({{"ETag", "1"}}),
              HeadersContainer::Empty::shared());
    EXPECT_TRUE(URLParameters::Empty::shared()->toMap().empty());
}

TEST(MappableContainer, HeaderNamesIgnoreCaseAndWriteLowerCase) {
    ETagContainer container(StringMap{{"ETAG", "\"v1\""}});
    EXPECT_EQ(container.ETag(), "\"v1\"");
    // The container registers the name as "ETag", yet writes it as "etag"; the value keeps its
    // quotes.
    EXPECT_EQ(container.toMap(), (StringMap{{"etag", "\"v1\""}}));
}

TEST(MappableContainer, HeadersDifferingOnlyInCaseAreMergedFirstWins) {
    // The map itself treats the two spellings as separate keys, and they meet only when the
    // container loads. The first entry wins here, unlike a repeated key in a query, where the last
    // one does.
    ETagContainer container(StringMap{{"ETag", "first"}, {"etag", "second"}});
    EXPECT_EQ(container.ETag(), "first");
}

TEST(MappableContainer, MissingRequiredPropertiesAreNamedInRegistrationOrder) {
    try {
        TwoHeaders headers(StringMap{});
        FAIL() << "loaded without required headers";
    } catch (const MissingRequiredPropertyException& e) {
        // Loading gathers the missing names before it throws, and reports the wire name "ETag",
        // not the declared name "eTag".
        EXPECT_STREQ(e.what(), "Missing required properties [ETag, Location]");
        EXPECT_EQ(e.properties(), (std::vector<std::string>{"ETag", "Location"}));
    }
    try {
        ETagContainer headers(StringMap{});
        FAIL() << "loaded without ETag";
    } catch (const MissingRequiredPropertyException& e) {
        EXPECT_STREQ(e.what(), "Missing required properties [ETag]");
    }
}

TEST(MappableContainer, ReadingAnUnsetRequiredPropertyFails) {
    class Unset final : public HeadersContainer {
      public:
        const std::string& value() const { return value_.get(); }
        RequiredTypeRegister<std::string> value_ = required<std::string>("value", "X-Value");
    };
    // Built without load, so the property is registered but holds no value. Reading it throws,
    // while toMap just leaves it out.
    Unset unset;
    try {
        unset.value();
        FAIL();
    } catch (const IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Required property was not yet initialized");
    }
    EXPECT_TRUE(unset.toMap().empty()) << "toMap does not check required properties";
}

TEST(MappableContainer, LoadingAgainOverwritesEveryProperty) {
    auto numbers = Numbers::Factory::shared().from({{"count", "3"}, {"flag", "true"}});
    // A second load does not add to the first: count and flag are absent from the new map, so they
    // go back to unset.
    numbers->load({{"ratio", "0.5"}});
    EXPECT_EQ(numbers->count(), std::nullopt);
    EXPECT_EQ(numbers->flag(), std::nullopt);
    EXPECT_EQ(numbers->ratio(), 0.5);
}

TEST(MappableContainer, BuiltInConverters) {
    struct Row {
        const char* text;
        std::optional<bool> flag;
    };
    // Text other than "true", in whatever case, reads as false instead of failing, so "1" and
    // "yes" are both false.
    for (const Row& row : {Row{"TRUE", true}, Row{"True", true}, Row{"true", true},
                           Row{"yes", false}, Row{"1", false}, Row{"", false}}) {
        EXPECT_EQ(Numbers::Factory::shared().from({{"flag", row.text}})->flag(), row.flag)
            << row.text;
    }
    EXPECT_EQ(Numbers::Factory::shared().from({{"count", "+7"}})->count(), 7);
    EXPECT_EQ(Numbers::Factory::shared().from({{"count", "-2147483648"}})->count(), INT32_MIN);
    // 2147483648 is one above the largest 32-bit value. The others show that a sign needs digits,
    // that blanks are not trimmed and that trailing characters are refused.
    for (const char* bad : {"2147483648", "1.0", "", "+", " 7", "7a"}) {
        EXPECT_THROW(Numbers::Factory::shared().from({{"count", bad}}), NumberFormatException)
            << bad;
    }
    EXPECT_THROW(Numbers::Factory::shared().from({{"ratio", "x"}}), NumberFormatException);
    EXPECT_EQ(Numbers::Factory::shared().from({{"ratio", "1e2"}})->ratio(), 100.0);
}

TEST(MappableContainer, BuiltInTypeIgnoresGivenConverterAndEmptyNameUsesDeclaredName) {
    auto numbers = Numbers::Factory::shared().from({{"flag", "TRUE"}});
    // The converter passed for flag would have written "never". The key is "flag" because the wire
    // name was given as an empty string.
    EXPECT_EQ(numbers->toMap(), (StringMap{{"flag", "true"}}));
}

TEST(MappableContainer, OtherTypesNeedAConverter) {
    struct Point {
        int x = 0;
        bool operator==(const Point&) const = default;
    };
    class Holder final : public URLParameters {
        OptionalTypeRegister<Point> point_ = optional<Point>("point");
    };
    try {
        // The exception comes from the member initialiser, so the mistake shows as soon as a
        // Holder is built, before any load.
        Holder holder;
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Serializer is required for non primitive type Point");
    }
}

TEST(MappableContainer, UnsetPropertiesStayOutOfTheMap) {
    Numbers numbers;
    EXPECT_TRUE(numbers.toMap().empty());
    numbers.setCount(4);
    EXPECT_EQ(numbers.toMap(), (StringMap{{"count", "4"}}));
}

TEST(MappableContainer, EqualityLooksAtRegisteredNamesAndValuesOnly) {
    Numbers numbers;
    numbers.setCount(4);
    OtherCount other(4);
    Numbers numbersWithRatio;
    // Both hold count=4 and the other two properties of Numbers are unset, yet they differ:
    // registered names count even without a value.
    EXPECT_FALSE(numbers == other) << "Numbers registers more properties";

    class JustCount final : public URLParameters {
      public:
        explicit JustCount(std::int32_t value) { count_.set(value); }
        OptionalTypeRegister<std::int32_t> count_ = optional<std::int32_t>("count");
    };
    JustCount same(4), different(5);
    // The classes differ but register the same name with the same value, so they are equal, and
    // equal containers must share a hash code.
    EXPECT_TRUE(same == other);
    EXPECT_EQ(same.hashCode(), other.hashCode());
    EXPECT_FALSE(different == other);
    EXPECT_EQ(other.toString(), "OtherCount{count=4}");
}

TEST(CaseInsensitiveDictionary, StoresLowerCaseKeys) {
    CaseInsensitiveDictionary<std::string> dictionary;
    // put returns the value it replaced, or nullopt for a new key. The later put with other casing
    // returns "text/plain", which shows that it hit the same entry.
    EXPECT_EQ(dictionary.put("Content-Type", "text/plain"), std::nullopt);
    EXPECT_EQ(*dictionary.get("CONTENT-TYPE"), "text/plain");
    EXPECT_EQ(dictionary.keys(), std::vector<std::string>{"content-type"});
    EXPECT_EQ(dictionary.put("content-TYPE", "a"), "text/plain");
    EXPECT_TRUE(dictionary.containsKey("Content-type"));
    EXPECT_TRUE(dictionary.containsValue("a"));
    EXPECT_TRUE(dictionary == (StringMap{{"content-type", "a"}}));
    EXPECT_EQ(dictionary.remove("CONTENT-type"), "a");
    EXPECT_TRUE(dictionary.isEmpty());

    // Lower-casing reaches beyond A to Z; a fold limited to ASCII letters would not find this key.
    dictionary.put("Ä-Header", "x");
    EXPECT_TRUE(dictionary.containsKey("ä-header"));
}

TEST(CaseInsensitiveDictionary, PutAllMergesKeysThatDifferOnlyInCase) {
    CaseInsensitiveDictionary<std::string> dictionary;
    dictionary.put("etag", "old");
    // Within the given map the first spelling wins, so "1" beats "2", but the result still
    // replaces the stored "old". Calling put for each entry in turn would end with "2".
    dictionary.putAll(StringMap{{"ETag", "1"}, {"Etag", "2"}, {"Location", "/x"}});
    EXPECT_TRUE(dictionary == (StringMap{{"etag", "1"}, {"location", "/x"}}));
}

}  // namespace
}  // namespace orvane
