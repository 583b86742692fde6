/*
 * Runs Bundle against a small bundle written into a temporary folder: its info dictionary,
 * resource lookup, string tables, choice of language and the process-wide list of bundles. The
 * BundleTest fixture writes the folder anew for each test and opens it last, once the files are
 * there. Tests pick the language by setting LANG through ScopedEnvironment while the same bundle_
 * stays open, so the expected answers hold only if the language is read at each lookup. The plain
 * tests call the static functions with data or folders of their own.
 */
#include "Platform/Foundation/Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "LoopbackServer/TemporaryDirectory.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnvironment {
  public:
    // A null value removes the variable for the guard's lifetime, which is how the tests stand for
    // a user without LANG.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // The old text is copied before the change, because setenv may invalidate the pointer
        // getenv returned. A variable that was not set leaves old_ empty, which differs from one
        // set to an empty text.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Removes the variable again if it was not set before. Guards of one variable may nest, since
    // they are destroyed in reverse order and each puts back what it found.
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Makes the parent folders first, as a stream does not create them, and replaces a file that is
// already there. Binary mode keeps the bytes as given, which the UTF-16 tables need.
void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Encodes text as UTF-16 with a byte order mark in front. U+00FC becomes FC 00 in little-endian
// order and 00 FC in big-endian order.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        // One of the two bytes is zero for Latin text. They are appended as single characters, so
        // a zero does not end the string.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Gives nearly every table a key that the others lack, so the answer to a lookup shows which table
// it came from.
class BundleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path root = folder_.path();
        // A fatal failure here keeps the test body from running, so no test goes on with a
        // half-written bundle.
        ASSERT_TRUE(PropertyList(PropertyList::Dictionary{
                                     {"CFBundleIdentifier", "com.example.app"},
                                     {"CFBundleDevelopmentRegion", "en"},
                                     {"CFBundleDisplayName", "Example"},
                                     {"VKTApplicationPluginClasses", PropertyList::Array{"A", "B"}},
                                 })
                        .writeFile(root / "Info.plist", PropertyList::Format::xml));
        write(root / "configuration.json", "{}");
        write(root / "scripts" / "runtime.js", "//");
        write(root / "scripts" / "console.js", "//");
        // Something for the listing of "js" files to leave out.
        write(root / "scripts" / "notes.txt", "");
        // Exists only in the German folder, so it is found only when the lookup goes through the
        // localisations.
        write(root / "de.lproj" / "Localized.png", "");
        write(root / "en.lproj" / "Localizable.strings",
              "/* English */\n\"Cancel\" = \"Cancel\";\n\"OnlyEnglish\" = \"Only in English\";\n");
        // Stored as little-endian UTF-16, so German lookups also cover decoding a table read from
        // disk.
        write(root / "de.lproj" / "Localizable.strings",
              utf16(u"\"Cancel\" = \"Abbrechen\";\n\"Umlaut\" = \"\u00fc\";\n", false));
        // A second table without "Cancel", to show that a lookup in one table does not move on to
        // another.
        write(root / "de.lproj" / "Errors.strings", "\"Failed\" = \"Fehlgeschlagen\";");
        write(root / "de.lproj" / "InfoPlist.strings", "CFBundleDisplayName = \"Beispiel\";");
        write(root / "Base.lproj" / "Localizable.strings", "\"InBase\" = \"From Base\";");
        write(root / "Localizable.strings", "\"TopLevel\" = \"At the top\";");
        // A localisation with no tables: it counts in the list of localisations, yet its lookups
        // must fall back.
        fs::create_directories(root / "fr.lproj");
        bundle_ = Bundle::make(root);
    }

    // Declared before bundle_, so the folder object outlives the fixture's reference to the bundle
    // opened on it.
    TemporaryDirectory folder_{"bundle"};
    std::shared_ptr<Bundle> bundle_;
};

}  // namespace

TEST_F(BundleTest, ReadsTheInfoDictionary) {
    ASSERT_NE(bundle_, nullptr);
    EXPECT_EQ(bundle_->bundleIdentifier(), "com.example.app");
    EXPECT_EQ(bundle_->developmentLocalization(), "en");
    EXPECT_EQ(bundle_->infoDictionary().find("VKTApplicationPluginClasses")->arrayValue()->size(),
              2u);
    // A missing key gives no value at all, not an empty one.
    EXPECT_EQ(bundle_->objectForInfoDictionaryKey("Missing"), std::nullopt);
    EXPECT_EQ(bundle_->bundleURL(), URL::fileURL(folder_.path(), true));
    // The fixture makes no such folder: the path is derived from the bundle's and does not depend
    // on the folder being there.
    EXPECT_EQ(bundle_->privateFrameworksPath(), folder_.path() / "Frameworks");
}

TEST_F(BundleTest, InfoDictionaryTextsAreLocalised) {
    {
        // The German InfoPlist.strings overrides the name in Info.plist. The block ends this guard
        // before the next one sets LANG, and the same bundle must then answer in English, where no
        // such table exists and the plain value stands.
        ScopedEnvironment lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(bundle_->objectForInfoDictionaryKey("CFBundleDisplayName"),
                  PropertyList("Beispiel"));
    }
    ScopedEnvironment lang("LANG", "en_US.UTF-8");
    EXPECT_EQ(bundle_->objectForInfoDictionaryKey("CFBundleDisplayName"), PropertyList("Example"));
}

// A folder counts as a bundle even with no usable Info.plist; only a path that is not a folder
// gives null.
TEST_F(BundleTest, MissingOrBrokenInfoGivesAnEmptyDictionary) {
    TemporaryDirectory empty("bundle");
    EXPECT_TRUE(Bundle::make(empty.path())->infoDictionary().empty());
    // A property list whose top level is an array, so it cannot serve as the info dictionary.
    write(empty.path() / "Info.plist", "<plist><array></array></plist>");
    EXPECT_TRUE(Bundle::make(empty.path())->infoDictionary().empty());
    EXPECT_EQ(Bundle::make(empty.path() / "missing"), nullptr);
    EXPECT_EQ(Bundle::make(empty.path() / "Info.plist"), nullptr);
}

TEST_F(BundleTest, FindsResources) {
    ScopedEnvironment lang("LANG", "de_DE.UTF-8");
    const fs::path root = folder_.path();
    struct Case {
        std::string name, extension, subdirectory;
        std::optional<fs::path> expected;
    };
    // The extension may be part of the name or come separately, with or without its dot. "runtime"
    // is found with "scripts" but not without it, so subfolders are not searched unasked. An empty
    // name finds nothing, even with an extension.
    const std::vector<Case> cases{
        {"configuration", "json", "", root / "configuration.json"},
        {"configuration.json", "", "", root / "configuration.json"},
        {"configuration", ".json", "", root / "configuration.json"},
        {"runtime", "js", "scripts", root / "scripts" / "runtime.js"},
        {"Localized", "png", "", root / "de.lproj" / "Localized.png"},
        {"runtime", "js", "", std::nullopt},
        {"missing", "json", "", std::nullopt},
        {"", "json", "", std::nullopt},
        // Nothing outside the bundle.
        {"../outside", "json", "", std::nullopt},
        {"/etc/passwd", "", "", std::nullopt},
        {"Info", "plist", "..", std::nullopt},
        {"Info", "plist", "/", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.extension + " " + c.subdirectory);
        EXPECT_EQ(bundle_->pathForResource(c.name, c.extension, c.subdirectory), c.expected);
        const auto url = bundle_->urlForResource(c.name, c.extension, c.subdirectory);
        // Fatal on purpose: past this line a URL implies an expected path, so reading c.expected
        // below cannot hit an empty optional.
        ASSERT_EQ(url.has_value(), c.expected.has_value());
        if (url) {
            EXPECT_EQ(url->path(), c.expected->string());
        }
    }

    // The list comes in name order, although the fixture wrote runtime.js first, and notes.txt is
    // left out for its extension.
    const auto scripts = bundle_->urlsForResources("js", "scripts");
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0].lastPathComponent(), "console.js");
    EXPECT_EQ(scripts[1].lastPathComponent(), "runtime.js");
    EXPECT_TRUE(bundle_->urlsForResources("js", "../..").empty());
}

TEST_F(BundleTest, LocalisedStrings) {
    struct Case {
        const char* lang;
        std::string key, value, table;
        std::string expected;
    };
    // A German lookup of "OnlyEnglish" misses in de.lproj and is answered by en.lproj; "InBase"
    // and "TopLevel" are answered by Base.lproj and the bundle's top folder. When no table has the
    // key, the value is returned, or the key itself if the value is empty. "Cancel" in "Errors"
    // therefore gives "Cancel", not the "Abbrechen" of the default table.
    const std::vector<Case> cases{
        {"de_DE.UTF-8", "Cancel", "", "", "Abbrechen"},
        {"de_DE.UTF-8", "Umlaut", "", "", "ü"},
        {"de_DE.UTF-8", "OnlyEnglish", "", "", "Only in English"},  // development language
        {"de_DE.UTF-8", "InBase", "", "", "From Base"},
        {"de_DE.UTF-8", "TopLevel", "", "", "At the top"},
        {"de_DE.UTF-8", "Failed", "", "Errors", "Fehlgeschlagen"},
        {"de_DE.UTF-8", "Cancel", "", "Errors", "Cancel"},
        {"en_GB.UTF-8", "Cancel", "", "", "Cancel"},
        {"C", "Cancel", "", "", "Cancel"},
        {nullptr, "Cancel", "", "", "Cancel"},
        {"fr_FR.UTF-8", "Cancel", "", "", "Cancel"},  // fr.lproj has no table
        {"de_DE.UTF-8", "Missing %@", "", "", "Missing %@"},
        {"de_DE.UTF-8", "Missing", "Fallback", "", "Fallback"},
        {"de_DE.UTF-8", "Cancel", "", "../Localizable", "Cancel"},
    };
    for (const Case& c : cases) {
        // The language changes between rows while the bundle stays the same, so a table read for
        // German must not answer the English row that follows.
        ScopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(bundle_->localizedString(c.key, c.value, c.table), c.expected)
            << (c.lang ? c.lang : "(unset)") << " " << c.key;
    }
}

// The names come sorted, with "Base" among them and "fr" although its folder is empty. A region
// without a folder of its own falls back to its language, de_AT to "de", and a language the bundle
// lacks falls back to the development language.
TEST_F(BundleTest, Localizations) {
    EXPECT_EQ(bundle_->localizations(), (std::vector<std::string>{"Base", "de", "en", "fr"}));
    {
        ScopedEnvironment lang("LANG", "de_AT.UTF-8");
        EXPECT_EQ(bundle_->preferredLocalizations(), (std::vector<std::string>{"de"}));
    }
    ScopedEnvironment lang("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(bundle_->preferredLocalizations(), (std::vector<std::string>{"en"}));
}

TEST(Bundle, PreferredLanguagesComeFromLANG) {
    // The encoding after the dot and the modifier after the at sign are dropped and the underscore
    // becomes a hyphen, so "pt_BR@euro" gives "pt-BR". "C.UTF-8" must be treated like plain "C",
    // so the encoding may not hide the name.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"de_DE.UTF-8", "de-DE"},
        {"pt_BR@euro", "pt-BR"},
        {"fr", "fr"},
        {"C", "en"},
        {"POSIX", "en"},
        {"", "en"},
        {nullptr, "en"},
        {"C.UTF-8", "en"},
    };
    for (const auto& [value, expected] : cases) {
        ScopedEnvironment lang("LANG", value);
        EXPECT_EQ(Bundle::preferredLanguages(), std::vector<std::string>{expected})
            << (value ? value : "(unset)");
    }
}

TEST(Bundle, MatchesLocalizationsToPreferences) {
    using List = std::vector<std::string>;
    struct Case {
        List available, preferences, expected;
    };
    // The exact region comes first and the bare language after it: "de-AT" gives "de-AT", then
    // "de". Case and the kind of separator do not matter for a match, but the result keeps the
    // spelling of the available list, as in "de_AT". With only another region at hand, "pt-PT"
    // takes "pt-BR". A preference without a match is passed over, and an empty list of
    // localisations stays empty.
    const std::vector<Case> cases{
        {{"en", "de", "de-AT"}, {"de-AT"}, {"de-AT", "de"}},
        {{"en", "de", "de_AT"}, {"de-at"}, {"de_AT", "de"}},
        {{"en", "de"}, {"de-CH"}, {"de"}},
        {{"en", "pt-BR"}, {"pt-PT"}, {"pt-BR"}},
        {{"en", "de"}, {"fr", "de"}, {"de"}},
        {{"en", "de"}, {"ja"}, {"en"}},
        {{}, {"ja"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bundle::preferredLocalizations(c.available, c.preferences), c.expected);
    }
}

TEST(Bundle, ParsesStringsTables) {
    using Table = std::map<std::string, std::string>;
    // No value means the text is malformed; an empty text or a lone comment is a valid table with
    // no entries. In the escapes, \U00fc is four hexadecimal digits and \101 is octal for "A".
    // \UD83D\UDE00 is a surrogate pair that makes one character, so its first half alone is
    // refused, as is \U12 with too few digits. A key alone stands for itself, and the last of two
    // equal keys wins.
    const std::vector<std::pair<std::string, std::optional<Table>>> cases{
        {"\"a\" = \"b\";", Table{{"a", "b"}}},
        {"/* c */ \"a\" /* d */ = // e\n \"b\" ; // f", Table{{"a", "b"}}},
        {R"("q" = "say \"hi\"\\\n\t\U00fc\101";)", Table{{"q", "say \"hi\"\\\n\tüA"}}},
        {R"("emoji" = "\UD83D\UDE00";)", Table{{"emoji", "😀"}}},
        {"unquoted_key.1 = value-2;", Table{{"unquoted_key.1", "value-2"}}},
        {"\"alone\";", Table{{"alone", "alone"}}},
        {"\xEF\xBB\xBF\"bom\" = \"x\";", Table{{"bom", "x"}}},
        {"\"dup\" = \"1\"; \"dup\" = \"2\";", Table{{"dup", "2"}}},
        {"", Table{}},
        {"/* only a comment */", Table{}},
        {utf16(u"\"k\" = \"\u00e9\";", false), Table{{"k", "é"}}},
        {utf16(u"\"k\" = \"\u00e9\";", true), Table{{"k", "é"}}},
        {"\"a\" = \"b\"", std::nullopt},
        {"\"a\" = \"b", std::nullopt},
        {"\"a\" = ;", std::nullopt},
        {"= \"b\";", std::nullopt},
        {R"("a" = "\UD83D";)", std::nullopt},
        {R"("a" = "\U12";)", std::nullopt},
        {std::string("\xFF\xFE\x00", 3), std::nullopt},  // half a UTF-16 unit
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Bundle::parseStringsTable(text), expected) << text;
    }

    // A table may also be a property list, binary here, as long as its values are texts; the
    // number below makes the whole table invalid.
    auto plist =
        PropertyList(PropertyList::Dictionary{{"k", "v"}}).toBytes(PropertyList::Format::binary);
    EXPECT_EQ(Bundle::parseStringsTable(plist.value()), (Table{{"k", "v"}}));
    auto notStrings =
        PropertyList(PropertyList::Dictionary{{"k", 1}}).toBytes(PropertyList::Format::xml);
    EXPECT_EQ(Bundle::parseStringsTable(notStrings.value()), std::nullopt);
}

TEST_F(BundleTest, BrokenTableAnswersKeys) {
    // The first entry is well formed, but the error after it discards the whole table, so the
    // lookup gives the key "a" and not "b".
    write(folder_.path() / "en.lproj" / "Broken.strings", "\"a\" = \"b\"; \"c\" = ");
    ScopedEnvironment lang("LANG", "en_US.UTF-8");
    EXPECT_EQ(bundle_->localizedString("a", "", "Broken"), "a");
}

// The variable is looked at on each call: three settings in one process give the matching bundle
// each time. While the setting stays, the same object comes back, and it is found by its
// identifier without being registered.
TEST_F(BundleTest, MainBundleFollowsTheEnvironment) {
    {
        ScopedEnvironment named("VELTRA_BUNDLE", folder_.path().c_str());
        auto main = Bundle::main();
        EXPECT_EQ(main->bundlePath(), folder_.path());
        EXPECT_EQ(main, Bundle::main());
        EXPECT_EQ(main->bundleIdentifier(), "com.example.app");
        EXPECT_EQ(Bundle::withIdentifier("com.example.app"), main);
    }
    {
        // A folder that is not there is treated like an unset variable: the bundle is then the
        // folder of the running executable. The temporary path may go after this statement,
        // because setenv copies its text.
        ScopedEnvironment named("VELTRA_BUNDLE", (folder_.path() / "missing").c_str());
        EXPECT_EQ(Bundle::main()->bundlePath(), fs::read_symlink("/proc/self/exe").parent_path());
    }
    ScopedEnvironment unset("VELTRA_BUNDLE", nullptr);
    EXPECT_EQ(Bundle::main()->bundlePath(), fs::read_symlink("/proc/self/exe").parent_path());
}

TEST(Bundle, RegisteredBundlesJoinAllBundles) {
    ScopedEnvironment unset("VELTRA_BUNDLE", nullptr);
    TemporaryDirectory folder("library-bundle");
    // Registered bundles stay for the rest of the process, so the identifier takes the temporary
    // folder's name to keep it distinct.
    const std::string identifier = "com.example." + folder.path().filename().string();
    ASSERT_TRUE(PropertyList(PropertyList::Dictionary{{"CFBundleIdentifier", identifier}})
                    .writeFile(folder.path() / "Info.plist", PropertyList::Format::binary));
    const auto library = Bundle::make(folder.path());
    // Counted first, because other tests may have registered bundles in this process; only the
    // growth by one is compared.
    const auto before = Bundle::allBundles().size();

    Bundle::registerBundle(library);
    // A different object for a folder already listed adds nothing, and the first object stays the
    // one that is found. Null is ignored.
    Bundle::registerBundle(Bundle::make(folder.path()));  // the same folder again
    Bundle::registerBundle(nullptr);
    const auto all = Bundle::allBundles();
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.front(), Bundle::main());
    EXPECT_EQ(all.back(), library);
    EXPECT_EQ(Bundle::withIdentifier(identifier), library);
    EXPECT_EQ(Bundle::withIdentifier("com.example.none"), nullptr);
}
