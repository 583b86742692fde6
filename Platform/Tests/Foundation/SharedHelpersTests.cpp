#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cctype>
#include <cerrno>
#include <string>
#include <thread>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/BoundedQueue.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/JSONString.h"
#include "Platform/Foundation/MIMEType.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SQLIdentifier.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/Foundation/UTF8.h"

namespace {

bool isOpenDescriptor(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(ASCIICase, ChangesOnlyASCIILetters) {
    EXPECT_EQ(asciiLowercase("HTTPS://Ex-Ample.ORG/Ä"), "https://ex-ample.org/Ä");
    EXPECT_EQ(asciiLowercase(std::string_view("\xC3\x84@[`{")), "\xC3\x84@[`{");
    EXPECT_EQ(asciiUpper('q'), 'Q');
    EXPECT_TRUE(equalsIgnoringASCIICase("Content-Type", "content-TYPE"));
    EXPECT_FALSE(equalsIgnoringASCIICase("Content-Type", "Content-Typ"));
    EXPECT_FALSE(equalsIgnoringASCIICase("@", "`"));  // 0x40 and 0x60 differ by the case bit
}

TEST(ASCIIClasses, AnswerAsCTypeDoesInTheCLocaleForEveryByte) {
    struct Class {
        const char* name;
        bool (*ours)(char);
        int (*theirs)(int);
    };
    const Class classes[] = {
        {"alnum", isASCIIAlphanumeric, [](int c) { return std::isalnum(c); }},
        {"alpha", isASCIIAlpha, [](int c) { return std::isalpha(c); }},
        {"digit", isASCIIDigit, [](int c) { return std::isdigit(c); }},
        {"xdigit", isASCIIHexDigit, [](int c) { return std::isxdigit(c); }},
        {"space", isASCIISpace, [](int c) { return std::isspace(c); }},
        {"blank", isASCIIBlank, [](int c) { return std::isblank(c); }},
        {"upper", isASCIIUpper, [](int c) { return std::isupper(c); }},
        {"lower", isASCIILower, [](int c) { return std::islower(c); }},
        {"cntrl", isASCIIControl, [](int c) { return std::iscntrl(c); }},
        {"print", isASCIIPrintable, [](int c) { return std::isprint(c); }},
        {"graph", isASCIIGraphic, [](int c) { return std::isgraph(c); }},
        {"punct", isASCIIPunctuation, [](int c) { return std::ispunct(c); }},
    };
    for (const auto& c : classes) {
        for (int byte = 0; byte < 256; ++byte) {
            EXPECT_EQ(c.ours(static_cast<char>(byte)), c.theirs(byte) != 0)
                << c.name << " of " << byte;
        }
    }
    EXPECT_EQ(asciiHexDigitValue('7'), 7);
    EXPECT_EQ(asciiHexDigitValue('b'), 11);
    EXPECT_EQ(asciiHexDigitValue('F'), 15);
    EXPECT_EQ(asciiHexDigitValue('g'), -1);
    EXPECT_EQ(asciiHexDigitValue('\xB0'), -1);
}

TEST(URLOrigin, DefaultPortsAndOriginText) {
    EXPECT_EQ(defaultPort("HTTP"), 80);
    EXPECT_EQ(defaultPort("wss"), 443);
    EXPECT_EQ(defaultPort("ftp"), std::nullopt);
    struct Case {
        const char* url;
        std::optional<std::string> origin;
    };
    const Case cases[] = {
        {"HTTPS://Host.Example/path?q", "https://host.example:443"},
        {"http://host:8080/", "http://host:8080"},
        {"ws://host/", "ws://host:80"},
        {"custom://host/", "custom://host"},
        {"file:///etc/hosts", std::nullopt},
        {"about:blank", std::nullopt},
    };
    for (const auto& c : cases) {
        auto url = URL::make(c.url);
        ASSERT_TRUE(url) << c.url;
        auto origin = URLOrigin::of(*url);
        EXPECT_EQ(origin ? std::optional(origin->text()) : std::nullopt, c.origin) << c.url;
    }
    EXPECT_EQ(URLOrigin::make("https", "h", 0)->port, 443);  // 0 is "none", as pages report it
}

TEST(URLOrigin, SameOriginComparesSchemeHostAndEffectivePort) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"https://host/a", "HTTPS://HOST:443/b", true}, {"https://host/", "http://host/", false},
        {"https://host/", "https://host:8443/", false}, {"https://host/", "https://other/", false},
        {"custom://host/", "custom://host/x", true},    {"file:///a", "file:///a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSameOrigin(*URL::make(c.a), *URL::make(c.b)), c.same) << c.a << " " << c.b;
}

TEST(FileDescriptor, ClosesWithItsOwnerAndMovesOwnership) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int readEnd = fds[0];
    {
        FileDescriptor owner(readEnd);
        FileDescriptor moved = std::move(owner);
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved.get(), readEnd);
        EXPECT_TRUE(isOpenDescriptor(readEnd));
    }
    EXPECT_FALSE(isOpenDescriptor(readEnd));

    FileDescriptor writeEnd(fds[1]);
    const int released = writeEnd.release();
    EXPECT_FALSE(writeEnd.isOpen());
    EXPECT_TRUE(isOpenDescriptor(released));
    FileDescriptor again(released);
    EXPECT_TRUE(again.close());
    EXPECT_FALSE(isOpenDescriptor(released));
}

TEST(FileDescriptor, WriteAllWritesPastThePipeBufferAndReportsRefusal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    FileDescriptor readEnd(fds[0]);
    FileDescriptor writeEnd(fds[1]);
    // Four times a pipe's default buffer, so that writes come back short and must be resumed.
    std::string payload(256 * 1024, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(readEnd.get(), buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
    });
    const bool written = writeEnd.writeAll(payload);
    writeEnd.reset();
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, payload);

    FileDescriptor readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(readOnly);
    errno = 0;
    EXPECT_FALSE(writeAll(readOnly.get(), "x"));
    EXPECT_EQ(errno, EBADF);
}

TEST(MIMEType, KnownExtensionsInAnyCase) {
    EXPECT_EQ(mimeTypeForExtension("PNG"), "image/png");
    EXPECT_EQ(mimeTypeForExtension("json"), "application/json");
    EXPECT_EQ(mimeTypeForExtension("woff2"), "font/woff2");
    EXPECT_EQ(mimeTypeForExtension("7z"), "application/x-7z-compressed");
    EXPECT_EQ(mimeTypeForExtension("zip"), "application/zip");
    EXPECT_EQ(mimeTypeForExtension("unknown"), std::nullopt);
    EXPECT_EQ(mimeTypeForExtension(""), std::nullopt);
    EXPECT_EQ(mimeTypeForExtension(".png"), std::nullopt);
}

TEST(JSONString, StandardEscapingMatchesBoostJSON) {
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte.push_back(static_cast<char>(c));
    const std::string texts[] = {"",        "plain",    "q\"b\\/", "\b\t\n\f\r\x01\x1f\x7f",
                                 "é\u2028", "\xFF\xC3", everyByte};
    for (const auto& text : texts) {
        EXPECT_EQ(jsonString(text), boost::json::serialize(boost::json::string(text)));
    }
    std::string out = "[";
    appendJSONString(out, "a");
    EXPECT_EQ(out, "[\"a\"");
}

TEST(JSONString, ScriptSafeEscapingReplacesInvalidUTF8AndLineSeparators) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"é€😀", "\"é€😀\""},
        {"a\u2028b\u2029", "\"a\\u2028b\\u2029\""},
        {"\xFF", "\"\xEF\xBF\xBD\""},
        {"\xC3", "\"\xEF\xBF\xBD\""},                                  // cut sequence
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
        {"\"\n", "\"\\\"\\n\""},
    };
    for (const auto& c : cases) {
        const std::string json = jsonString(c.text, JSONStringEscaping::scriptSafe);
        EXPECT_EQ(json, c.json) << c.text;
        boost::system::error_code error;
        boost::json::parse(json, error);
        EXPECT_FALSE(error) << json;
    }
}

TEST(UTF8, TellsWellFormedTextFromEveryKindOfBadSequence) {
    struct Case {
        std::string_view text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},  // 2-, 3- and 4-byte forms
        {"\xF4\x8F\xBF\xBF", true},                           // U+10FFFF
        {"\xC3", false},                                      // cut short
        {"\xE2\x82", false},
        {"\x80", false},              // a continuation byte alone
        {"\xC3\x28", false},          // a lead byte without its continuation
        {"\xC0\xAF", false},          // overlong "/"
        {"\xE0\x80\xAF", false},      // overlong, three bytes
        {"\xF0\x80\x80\xAF", false},  // overlong, four bytes
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUTF8(c.text), c.valid) << testing::PrintToString(std::string(c.text));
        // Well-formed text counts the same units by the short way.
        if (c.valid) {
            EXPECT_EQ(utf16LengthOfValidUTF8(c.text), utf16Length(c.text))
                << testing::PrintToString(std::string(c.text));
        }
    }
}

TEST(UTF8, CharacterBoundariesKeepSequencesWholeAndMalformedBytesAlone) {
    // "aé€𝄞": a at 0, é at 1-2, € at 3-5, 𝄞 at 6-9.
    const std::string_view text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";
    const std::size_t starts[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
    for (std::size_t offset = 0; offset < std::size(starts); ++offset)
        EXPECT_EQ(utf8CharacterStart(text, offset), starts[offset]) << offset;
    EXPECT_EQ(utf8CharacterStart("a\x80\x80", 2), 2u);  // continuation bytes of nothing
    EXPECT_EQ(utf8CharacterStart("\x80\x80\x80\x80\x80", 4), 4u);

    struct Case {
        std::string_view text;
        std::size_t length;
    };
    const Case cases[] = {
        {"", 0},     {"ab", 1},       {"\xC3\xA9x", 2}, {"\xE2\x82\xAC", 3}, {text.substr(6), 4},
        {"\xC3", 1}, {"\xC0\xAF", 1}, {"\x80\x80", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8CharacterLength(c.text), c.length)
            << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(utf8CharacterCount(text), 4u);
    EXPECT_EQ(utf8CharacterCount("a\xC3\x80\x80\xF0"), 4u);  // a, À, a stray byte, a cut start
    EXPECT_EQ(utf8CharacterCount(""), 0u);
}

TEST(BoundedQueue, AFullQueueHoldsThePushBackUntilAPopAndKeepsTheOrder) {
    BoundedQueue<std::string> queue(10);
    EXPECT_TRUE(queue.push("first", 6));
    // Heavier than the bound: it waits for an empty queue, then passes alone.
    std::thread producer([&] { EXPECT_TRUE(queue.push("second", 20)); });
    EXPECT_EQ(queue.tryPopIf([](const std::string& next) { return next == "other"; }),
              std::nullopt);
    EXPECT_EQ(queue.pop(), "first");
    EXPECT_EQ(queue.pop(), "second");
    producer.join();
    EXPECT_EQ(queue.tryPopIf([](const std::string&) { return true; }), std::nullopt);
}

TEST(BoundedQueue, ClosingRefusesAWaitingPushAndDrainsWhatIsLeft) {
    BoundedQueue<int> queue(1);
    EXPECT_TRUE(queue.push(1, 1));
    std::thread producer([&] { EXPECT_FALSE(queue.push(2, 1)); });
    queue.close();
    producer.join();
    EXPECT_FALSE(queue.push(3, 0));
    EXPECT_EQ(queue.pop(), 1);
    EXPECT_EQ(queue.pop(), std::nullopt);
    EXPECT_TRUE(queue.isClosed());
}

TEST(NoDestructor, LeavesItsObjectAlive) {
    struct Flag {
        explicit Flag(bool& destroyed) : destroyed(destroyed) {}
        ~Flag() { destroyed = true; }
        bool& destroyed;
    };
    bool destroyed = false;
    {
        NoDestructor<Flag> flag(destroyed);
        EXPECT_EQ(&flag->destroyed, &destroyed);
    }
    EXPECT_FALSE(destroyed);
}

TEST(SQLIdentifier, OnlyPlainNamesPassAndQuotesAreDoubled) {
    for (const char* name : {"qxOrders", "_a", "PC0", "qy.Name-1$", "SQLITEx"})
        EXPECT_TRUE(isSafeSQLIdentifier(name)) << name;
    for (const char* name :
         {"", "1abc", "a b", "qx;DROP", "x\"y", "LEFT JOIN x; --", "sqlite_master", "Sqlite_x"})
        EXPECT_FALSE(isSafeSQLIdentifier(name)) << name;
    EXPECT_FALSE(isSafeSQLIdentifier(std::string(129, 'a')));
    EXPECT_EQ(quoteSQLIdentifier("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(quoteSQLLiteral("it's"), "'it''s'");
}

}  // namespace
