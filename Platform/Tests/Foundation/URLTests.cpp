#include "Platform/Foundation/URL.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>
#include <unordered_set>

namespace {

using OptString = std::optional<std::string>;

struct ParseCase {
    std::string text;
    OptString scheme;
    OptString host;
    std::optional<int> port;
    std::string path;
    OptString query;
    OptString fragment;
};

}  // namespace

// A thread that reads URLs at its very end, in a thread-specific key's destructor (as a
// library's per-thread clean-up may), leaves no parse behind, whether that is its first read or
// one after the thread's own parses went: the sanitizer build's checks report a parse left or
// read after it went.
TEST(URL, AThreadThatReadsURLsAtItsEndLeavesNoParseBehind) {
    // Made after the URL's own key (the first read makes that), so that in each round of
    // destructors this one runs after the one that lets the thread's parses go.
    EXPECT_EQ(URL::make("https://qx.example/first")->host(), "qx.example");
    static pthread_key_t key;
    static const bool made =
        ::pthread_key_create(&key, [](void*) {
            EXPECT_EQ(URL::make("https://qx.example/at/the/end/of/a/thread")->host(), "qx.example");
        }) == 0;
    ASSERT_TRUE(made);
    std::thread([] { ::pthread_setspecific(key, &key); }).join();
    std::thread([] {
        EXPECT_EQ(URL::make("https://qx.example/during/the/thread")->path(), "/during/the/thread");
        ::pthread_setspecific(key, &key);
    }).join();
}

TEST(URL, ParsesComponents) {
    const std::vector<ParseCase> cases{
        {"https://user:pw@example.com:8443/a/b%20c/?q=1&r#frag", "https", "example.com", 8443,
         "/a/b c", "q=1&r", "frag"},
        {"http://[::1]:8080/", "http", "::1", 8080, "/", {}, {}},
        {"http://a:/p", "http", "a", {}, "/p", {}, {}},
        {"HTTP://Example.COM", "HTTP", "Example.COM", {}, "", {}, {}},
        {"foo/bar?x", {}, {}, {}, "foo/bar", "x", {}},
        {"/only/path/", {}, {}, {}, "/only/path", {}, {}},
        {"mailto:someone@example.com", "mailto", {}, {}, "someone@example.com", {}, {}},
        {"http://a/?", "http", "a", {}, "/", "", {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL::make(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
    auto withUser = URL::make("ftp://us%40er:p%3Ass@h/");
    EXPECT_EQ(withUser->user(), "us@er");
    EXPECT_EQ(withUser->password(), "p:ss");
    EXPECT_EQ(URL::make("http://h/")->user(), std::nullopt);
}

TEST(URL, RejectsInvalidText) {
    for (std::string text : {"", "http://exa mple.com/", "http://a:99999/", "http://a:-1/",
                             "http://a/%zz", "http://a/b c", "ht tp://a", "http://a/\x01"}) {
        EXPECT_FALSE(URL::make(text)) << text;
    }
}

TEST(URL, ResolvesReferencesAgainstABase) {
    const URL base = *URL::make("http://a/b/c/d;p?q");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"../g", "http://a/b/g"},
        {"../../../g", "http://a/g"},
        {"", "http://a/b/c/d;p?q"},
        {"https://other/x", "https://other/x"},
    };
    for (const auto& [reference, expected] : cases) {
        auto resolved = URL::make(reference, base);
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->absoluteString(), expected) << reference;
    }
    EXPECT_FALSE(URL::make("g", *URL::make("relative/base")));
    EXPECT_FALSE(URL::make("bad ref", base));
}

TEST(URL, FileURLs) {
    const URL file = URL::fileURL("/tmp/a b/c%d.txt");
    EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b/c%25d.txt");
    EXPECT_TRUE(file.isFileURL());
    EXPECT_EQ(file.path(), "/tmp/a b/c%d.txt");
    EXPECT_EQ(file.lastPathComponent(), "c%d.txt");
    EXPECT_EQ(file.pathExtension(), "txt");
    EXPECT_FALSE(file.hasDirectoryPath());

    const URL directory = URL::fileURL("/tmp/dir", true);
    EXPECT_EQ(directory.absoluteString(), "file:///tmp/dir/");
    EXPECT_EQ(directory.path(), "/tmp/dir");
    EXPECT_TRUE(directory.hasDirectoryPath());

    EXPECT_EQ(file.host(), std::nullopt);
    // Paths are bytes: names that are not UTF-8 survive.
    const URL latin1 = URL::fileURL("/tmp/caf\xE9");
    EXPECT_EQ(latin1.absoluteString(), "file:///tmp/caf%E9");
    EXPECT_EQ(latin1.path(), "/tmp/caf\xE9");

    const URL relative = URL::fileURL("some/file");
    EXPECT_EQ(relative.path(), (std::filesystem::current_path() / "some/file").string());
    EXPECT_FALSE(URL::make("https://a/b")->isFileURL());
}

TEST(URL, PathEditing) {
    struct Case {
        std::string base;
        std::string appended;
        std::string appendedDirectory;
        std::string deleted;
    };
    const std::vector<Case> cases{
        {"http://h/a/b", "http://h/a/b/c d", "http://h/a/b/c d/", "http://h/a/"},
        {"http://h/a/b/", "http://h/a/b/c d", "http://h/a/b/c d/", "http://h/a/"},
        {"http://h", "http://h/c d", "http://h/c d/", "http://h"},
        {"http://h/", "http://h/c d", "http://h/c d/", "http://h/"},
        {"http://h/a?q=1#f", "http://h/a/c d?q=1#f", "http://h/a/c d/?q=1#f", "http://h/?q=1#f"},
    };
    auto encoded = [](std::string text) {
        for (auto pos = text.find(' '); pos != std::string::npos; pos = text.find(' ')) {
            text.replace(pos, 1, "%20");
        }
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const URL url = *URL::make(c.base);
        EXPECT_EQ(url.appendingPathComponent("c d").absoluteString(), encoded(c.appended));
        EXPECT_EQ(url.appendingPathComponent("/c d").absoluteString(), encoded(c.appended));
        EXPECT_EQ(url.appendingPathComponent("c d", true).absoluteString(),
                  encoded(c.appendedDirectory));
        EXPECT_EQ(url.deletingLastPathComponent().absoluteString(), c.deleted);
    }
    // Separators inside a component make segments; other delimiters are encoded.
    EXPECT_EQ(URL::make("http://h/a")->appendingPathComponent("x/y?z#").absoluteString(),
              "http://h/a/x/y%3Fz%23");
}

TEST(URL, PathExtensions) {
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases{
        // url, extension, with ".js" appended, extension deleted
        {"http://h/a/script.min.js", "js", "http://h/a/script.min.js.js", "http://h/a/script.min"},
        {"http://h/a/dir/", "", "http://h/a/dir.js/", "http://h/a/dir/"},
        {"http://h/.hidden", "", "http://h/.hidden.js", "http://h/.hidden"},
        {"http://h/trailing.", "", "http://h/trailing..js", "http://h/trailing."},
        {"http://h/pkg.tar/", "tar", "http://h/pkg.tar.js/", "http://h/pkg/"},
        {"http://h/", "", "http://h/", "http://h/"},
    };
    for (const auto& [text, extension, appended, deleted] : cases) {
        SCOPED_TRACE(text);
        const URL url = *URL::make(text);
        EXPECT_EQ(url.pathExtension(), extension);
        EXPECT_EQ(url.appendingPathExtension("js").absoluteString(), appended);
        EXPECT_EQ(url.deletingPathExtension().absoluteString(), deleted);
    }
}

TEST(URL, PathComponents) {
    EXPECT_EQ(URL::make("http://h/a/b%2Fc/")->pathComponents(),
              (std::vector<std::string>{"/", "a", "b/c"}));
    EXPECT_EQ(URL::make("http://h/a/b%2Fc/")->lastPathComponent(), "b/c");
    EXPECT_EQ(URL::make("http://h/")->lastPathComponent(), "/");
    EXPECT_EQ(URL::make("http://h")->lastPathComponent(), "");
    // The last of the components, whatever the path.
    for (const char* text : {"http://h/a/b%2Fc/", "http://h//", "http://h/a//b//", "rel/x", "rel",
                             "http://h/%41b", "file:///tmp/c%25d.txt"}) {
        SCOPED_TRACE(text);
        const auto url = URL::make(text);
        ASSERT_TRUE(url);
        const auto components = url->pathComponents();
        EXPECT_EQ(url->lastPathComponent(), components.empty() ? "" : components.back());
    }
    EXPECT_EQ(URL::make("rel/x")->pathComponents(), (std::vector<std::string>{"rel", "x"}));
}

TEST(URL, Standardized) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"http://h/a/./b/../c/", "http://h/a/c/"},
        {"http://h/a/b/../../x?q", "http://h/x?q"},
        {"http://h/../../x/.", "http://h/x/"},
        {"http://h/a/..", "http://h/"},
        {"http://h/%7E/./b", "http://h/%7E/b"},
        {"file:///tmp/./a/../b.txt", "file:///tmp/b.txt"},
        {"../relative/./x", "../relative/./x"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(URL::make(text)->standardized().absoluteString(), expected) << text;
    }
}

TEST(URL, EqualityAndHashing) {
    const URL a = *URL::make("http://h/a");
    EXPECT_EQ(a, *URL::make("http://h/a"));
    EXPECT_NE(a, *URL::make("http://h/a/"));
    std::unordered_set<URL> set{a, *URL::make("http://h/a"), *URL::make("http://h/b")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains(*URL::make("http://h/b")));
}

TEST(URL, PercentEncoding) {
    EXPECT_EQ(addingPercentEncoding("a b&c/ü?", URLCharacterSet::urlQueryAllowed()),
              "a%20b&c/%C3%BC?");
    EXPECT_EQ(addingPercentEncoding("a b&c/;?", URLCharacterSet::urlPathAllowed()),
              "a%20b&c/%3B%3F");
    EXPECT_EQ(addingPercentEncoding("[::1]:80", URLCharacterSet::urlHostAllowed()), "[::1]:80");
    EXPECT_EQ(addingPercentEncoding("u:s@r", URLCharacterSet::urlUserAllowed()), "u%3As%40r");
    EXPECT_EQ(addingPercentEncoding("abc", URLCharacterSet("b")), "%61b%63");

    const std::vector<std::pair<std::string, std::optional<std::string>>> decodings{
        {"%C3%BC%20x", "ü x"},
        {"plain+text", "plain+text"},
        {"%", std::nullopt},
        {"%2", std::nullopt},
        {"%zz", std::nullopt},
        {"%+1", std::nullopt},
        {"%-1", std::nullopt},
        {"%4", std::nullopt},
        {"%FF", std::nullopt},
        {"%ED%A0%80", std::nullopt},  // a UTF-16 surrogate
        {"", ""},
    };
    for (const auto& [text, expected] : decodings) {
        EXPECT_EQ(removingPercentEncoding(text), expected) << text;
    }
}

TEST(URLComponents, ReadsQueryItems) {
    auto components = URLComponents::make("https://h/p?a=1&b&c=&d=x%20y&e=f=g&&");
    ASSERT_TRUE(components);
    const std::vector<URLQueryItem> expected{
        {"a", "1"},   {"b", std::nullopt}, {"c", ""},         {"d", "x y"},
        {"e", "f=g"}, {"", std::nullopt},  {"", std::nullopt}};
    EXPECT_EQ(components->queryItems(), expected);
    EXPECT_EQ(components->percentEncodedQueryItems()->at(3).value, "x%20y");

    EXPECT_EQ(URLComponents::make("https://h/p")->queryItems(), std::nullopt);
    EXPECT_EQ(URLComponents::make("https://h/p?")->queryItems(), std::vector<URLQueryItem>{});
}

TEST(URLComponents, WritesQueryItemsThatSurviveTheirSeparators) {
    URLComponents components = *URLComponents::make("https://h/p#top");
    const std::vector<URLQueryItem> items{
        {"q", "a&b=c+d #e"}, {"flag", std::nullopt}, {"k=y", "ü"}, {"empty", ""}};
    components.setQueryItems(items);
    EXPECT_EQ(components.percentEncodedQuery(), "q=a%26b=c%2Bd%20%23e&flag&k%3Dy=%C3%BC&empty=");
    EXPECT_EQ(components.string(), "https://h/p?q=a%26b=c%2Bd%20%23e&flag&k%3Dy=%C3%BC&empty=#top");
    EXPECT_EQ(URLComponents(*components.url()).queryItems(), items);

    components.setQueryItems(std::nullopt);
    EXPECT_EQ(components.string(), "https://h/p#top");
}

TEST(URLComponents, BuildsURLsFromParts) {
    URLComponents components;
    components.setScheme("https");
    components.setHost("example.com");
    components.setPort(8443);
    components.setPath("/a b/ü");
    components.setQuery("x=1 2");
    components.setFragment("f g");
    components.setUser("me@home");
    components.setPassword("p:w");
    EXPECT_EQ(components.string(),
              "https://me%40home:p%3Aw@example.com:8443/a%20b/%C3%BC?x=1%202#f%20g");
    const URL url = *components.url();
    EXPECT_EQ(url.path(), "/a b/ü");
    EXPECT_EQ(url.user(), "me@home");
    EXPECT_EQ(components.path(), "/a b/ü");
    EXPECT_EQ(components.query(), "x=1 2");

    URLComponents roundTrip(url);
    EXPECT_EQ(roundTrip, components);
    roundTrip.setPort(std::nullopt);
    roundTrip.setUser(std::nullopt);
    roundTrip.setPassword(std::nullopt);
    EXPECT_EQ(roundTrip.string(), "https://example.com/a%20b/%C3%BC?x=1%202#f%20g");
}

TEST(URLComponents, RefusesComponentsThatDoNotFormAURL) {
    auto base = [] { return *URLComponents::make("https://h/p?q#f"); };
    std::vector<URLComponents> invalid;
    invalid.push_back(base());
    invalid.back().setPercentEncodedPath("relative");  // path after a host must start with "/"
    invalid.push_back(base());
    invalid.back().setPercentEncodedHost("evil.com/x");
    invalid.push_back(base());
    invalid.back().setPercentEncodedQuery("a#b");
    invalid.push_back(base());
    invalid.back().setPercentEncodedPath("/%zz");
    invalid.push_back(base());
    invalid.back().setPort(70000);
    invalid.push_back(base());
    invalid.back().setScheme("ht tp");
    for (const URLComponents& components : invalid) {
        EXPECT_EQ(components.url(), std::nullopt) << components.string().value_or("(none)");
    }

    URLComponents noAuthority;
    noAuthority.setPercentEncodedPath("//looks/like/host");
    EXPECT_EQ(noAuthority.url(), std::nullopt);
    URLComponents colon;
    colon.setPath("a:b");
    EXPECT_EQ(colon.url(), std::nullopt);

    EXPECT_FALSE(URLComponents::make("http://bad host/"));
    // The decoded accessors give nothing for text that does not decode.
    URLComponents broken = base();
    broken.setPercentEncodedQuery("%zz");
    EXPECT_EQ(broken.query(), std::nullopt);
}
