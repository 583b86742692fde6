/*
 * Checks the URL helpers on literal inputs: clean-up of ports and paths, lenient and strict
 * parsing, query items, HTML form encoding in both directions, and what can be learnt of a file
 * URL. The tests share only the small url() helper and keep no state between them. Helpers that
 * can fail answer with an empty optional or an empty map, and the tests pin which inputs lead
 * there.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "LoopbackServer/TemporaryDirectory.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

namespace {

// Dereferences the result unchecked, so the text must be one that URL::make accepts.
URL url(std::string_view text) {
    return *URL::make(text);
}

}  // namespace

TEST(VKTURLAdditions, TrvxifiedURLDropsDefaultPortsAndDotSegments) {
    // A port goes only when it is the default of its own scheme: 443 is dropped for https, but 80
    // stays there. The upper-case row comes back wholly unchanged, port included.
    const std::vector<std::pair<std::string, std::string>> table{
        {"https://s.example:443/a/../b", "https://s.example/b"},
        {"http://s.example:80/x", "http://s.example/x"},
        {"http://s.example:8080/x", "http://s.example:8080/x"},
        {"https://s.example:80/x", "https://s.example:80/x"},
        {"HTTPS://S.example:443/", "HTTPS://S.example:443/"},
    };
    for (const auto& [given, expected] : table)
        EXPECT_EQ(trvxifiedURL(url(given)).absoluteString(), expected) << given;
}

TEST(VKTURLAdditions, EscapingAndTrimmingAcceptsSloppyText) {
    auto made = urlEscapingAndTrimming("  https://s.example/a b/c  ");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->absoluteString(), "https://s.example/a%20b/c");
    EXPECT_EQ(urlEscapingAndTrimming("\n https://s.example/ok?x=1\t")->absoluteString(),
              "https://s.example/ok?x=1");
    // The strict parser refuses the raw space that the lenient one above turns into %20.
    EXPECT_TRUE(urlFromRFC3986String("https://s.example/a"));
    EXPECT_FALSE(urlFromRFC3986String("https://s.example/a b"));
}

TEST(VKTURLAdditions, AppendsQueryItemsAfterTheOwnOnes) {
    URL base = url("https://s.example/p?a=1");
    // This form returns a new URL and leaves base alone, so the in-place call below still starts
    // from "a=1". An item without a value is written as a bare name.
    EXPECT_EQ(appendingQueryItems(base, {{"b", "2"}, {"c", std::nullopt}}).absoluteString(),
              "https://s.example/p?a=1&b=2&c");
    appendQueryItems(base, {{"x y", "&"}});
    EXPECT_EQ(base.absoluteString(), "https://s.example/p?a=1&x%20y=%26");
}

TEST(VKTURLAdditions, FormEncodingOfQueryItems) {
    URLComponents components;
    // No query at all gives no text, while an empty list of items gives an empty text.
    EXPECT_FALSE(htmlFormEncodedQuery(components));
    components.setQueryItems(std::vector<URLQueryItem>{});
    EXPECT_EQ(htmlFormEncodedQuery(components), "");
    // A space becomes "+", so a real plus must become %2B to survive decoding. An absent value
    // still gets its "=", and "ü" is escaped as its two UTF-8 bytes.
    components.setQueryItems(std::vector<URLQueryItem>{
        {"q", "a b&c"}, {"empty", std::nullopt}, {"plus", "1+1=2"}, {"keep", "-_.*~"}, {"ü", "é"}});
    EXPECT_EQ(htmlFormEncodedQuery(components),
              "q=a+b%26c&empty=&plus=1%2B1%3D2&keep=-_.*%7E&%C3%BC=%C3%A9");
}

TEST(VKTURLAdditions, FormDecodingDropsMalformedPieces) {
    URLComponents components;
    // Dropped are "b" (no "="), "e=f=g" (two of them), the empty piece and "bad%zz" (a name that
    // can't be decoded). An empty or undecodable value keeps its name without a value, as for "c="
    // and "v=%zz".
    setHTMLFormEncodedQuery(components, "a=1&b&c=&=d&e=f=g&&h=x+y%21&bad%zz=1&v=%zz");
    const auto items = components.queryItems();
    ASSERT_TRUE(items);
    const std::vector<URLQueryItem> expected{
        {"a", "1"}, {"c", std::nullopt}, {"", "d"}, {"h", "x y!"}, {"v", std::nullopt}};
    EXPECT_EQ(*items, expected);
    setHTMLFormEncodedQuery(components, std::nullopt);
    EXPECT_FALSE(components.queryItems());
}

TEST(VKTURLAdditions, FormAllowedCharacters) {
    const auto characters = htmlFormAllowedCharacters();
    // 26 + 26 letters, 10 digits and the four signs "*", "-", "." and "_" make 66.
    ASSERT_EQ(characters.size(), 66u);
    EXPECT_EQ(std::string(characters.begin(), characters.begin() + 4), "*-.0");
    EXPECT_FALSE(htmlFormAllowed().contains(' '));
    EXPECT_FALSE(htmlFormAllowed().contains('~'));
}

TEST(VKTURLAdditions, MIMETypesAndFileAttributesOfFileURLs) {
    EXPECT_EQ(mimeType(URL::fileURL("/tmp/report.PDF")), "application/pdf");
    EXPECT_EQ(mimeType(URL::fileURL("/tmp/photo.jpg")), "image/jpeg");
    EXPECT_FALSE(mimeType(URL::fileURL("/tmp/unknown.zzz")));
    EXPECT_FALSE(mimeType(url("https://s.example/a.pdf")));

    TemporaryDirectory folder("attributes");
    const auto path = folder.path() / "five.bin";
    // The unnamed stream closes at the end of this statement, so all five bytes are written before
    // the attributes are read.
    std::ofstream(path) << "12345";
    const auto attributes = fileAttributes(URL::fileURL(path));
    EXPECT_EQ(fileSize(attributes), 5u);
    EXPECT_EQ(std::any_cast<std::string>(attributes.at(NSFileType)), "NSFileTypeRegular");
    EXPECT_TRUE(attributes.contains(NSFileModificationDate));
    EXPECT_TRUE(fileAttributes(URL::fileURL(folder.path() / "missing")).empty());
    EXPECT_TRUE(fileAttributes(url("https://s.example/five.bin")).empty());
}

TEST(VKTURLAdditions, URLComponentsOfAnAbsentURL) {
    EXPECT_FALSE(urlComponents(std::nullopt));
    EXPECT_EQ(urlComponents(url("https://s.example/p"))->host(), "s.example");
}
