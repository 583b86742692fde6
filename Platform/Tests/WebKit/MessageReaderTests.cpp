/*
 * Feeds byte streams to devtools::MessageReader and checks what it hands on: a message ends with a
 * NUL byte and either arrives through one callback as a JSON object or is counted through the
 * other as malformed. The tests compare messages as serialised text or parse that text again. Most
 * cut the input into pieces, because the result must not depend on where a cut falls. Request
 * bodies past maximumInlineBody are expected as empty strings beside their length.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>
#include <vector>

#include "Platform/WebKit/DevTools/MessageReader.h"

namespace json = boost::json;

namespace {

// Collects what a reader delivers. The callbacks capture this, so a Read must stay where it was
// made; the reader is declared last, after the members its callbacks write to.
struct Read {
    std::vector<std::string> messages;  // serialised again
    int malformed = 0;
    devtools::MessageReader reader{
        [this](const json::object& message) { messages.push_back(json::serialize(message)); },
        [this] { ++malformed; }};
};

// The pipe cuts messages anywhere: every split of a stream yields the same messages.
TEST(MessageReaderTest, MessagesCutAnywhereAreReadWhole) {
    // The NUL is added as a char: inside a literal turned into a std::string it would end the
    // text.
    const std::string stream = std::string(R"({"id":1,"result":{"v":"a\u00e9\"b","n":-2.5}})") +
                               '\0' + R"({"method":"Page.x","params":{"k":[1,true,null]}})" + '\0';
    for (std::size_t step = 1; step <= stream.size(); ++step) {
        Read read;
        for (std::size_t at = 0; at < stream.size(); at += step)
            read.reader.feed(std::string_view(stream).substr(at, step));
        ASSERT_EQ(read.messages.size(), 2u) << step;
        EXPECT_EQ(read.messages[0], R"({"id":1,"result":{"v":"aé\"b","n":-2.5E0}})");
        EXPECT_EQ(read.messages[1], R"({"method":"Page.x","params":{"k":[1,true,null]}})");
        EXPECT_EQ(read.malformed, 0);
    }
}

// A request's long body would be held twice, as text and base64: it is left out, with its
// length; a short one stays, and long strings elsewhere (a picture) stay whole.
TEST(MessageReaderTest, ALongRequestBodyIsLeftOutWithItsLength) {
    const std::size_t limit = devtools::MessageReader::maximumInlineBody;
    const std::string longText(limit + 1, 'q');
    const std::string longBase64 = std::string(limit + 2, 'A') + "==";  // 4 * k characters
    const std::string message =
        R"({"method":"Fetch.requestPaused","params":{"request":{"postData":")" + longText +
        R"(","postDataEntries":[{"bytes":"cXg="},{"bytes":")" + longBase64 + R"("}]},"picture":")" +
        longText + R"("}})";
    Read read;
    for (std::size_t at = 0; at < message.size(); at += 1000)
        read.reader.feed(std::string_view(message).substr(at, 1000));
    // The length is given because a view made from the literal alone would stop at the NUL and be
    // empty.
    read.reader.feed(std::string_view("\0", 1));
    ASSERT_EQ(read.messages.size(), 1u);
    const auto parsed = json::parse(read.messages[0]).as_object();
    const auto& request = parsed.at("params").at("request").as_object();
    EXPECT_EQ(request.at("postData").as_string(), "");
    EXPECT_EQ(request.at("postDataOmittedLength").to_number<std::uint64_t>(), limit + 1);
    const auto& entries = request.at("postDataEntries").as_array();
    EXPECT_EQ(entries[0].as_object().at("bytes").as_string(), "cXg=");
    EXPECT_FALSE(entries[0].as_object().contains("omittedLength"));
    EXPECT_EQ(entries[1].as_object().at("bytes").as_string(), "");
    // The decoded length: 65540 characters are 16385 groups of 4, each worth 3 bytes, less one
    // byte for each of the two = signs, so 49153.
    EXPECT_EQ(entries[1].as_object().at("omittedLength").to_number<std::uint64_t>(),
              longBase64.size() / 4 * 3 - 2);
    EXPECT_EQ(parsed.at("params").at("picture").as_string().size(), longText.size());
}

// A body of 64 KiB stays in its message, one a byte longer goes; read whole or in pieces.
TEST(MessageReaderTest, ABodyStaysInItsMessageUpToTheBound) {
    const std::size_t limit = devtools::MessageReader::maximumInlineBody;
    ASSERT_EQ(limit, 65536u);
    for (const std::size_t length : {limit - 1, limit, limit + 1}) {
        // The second size exceeds the whole message, which then comes in a single feed.
        for (const std::size_t piece : {std::size_t{1000}, std::size_t{1} << 20}) {
            SCOPED_TRACE(testing::Message() << length << " bytes in pieces of " << piece);
            const std::string text(length, 'q');
            const std::string base64(length, 'A');
            const std::string message =
                R"({"method":"Fetch.requestPaused","params":{"request":{"postData":")" + text +
                R"(","postDataEntries":[{"bytes":")" + base64 + R"("}]}}})";
            Read read;
            for (std::size_t at = 0; at < message.size(); at += piece)
                read.reader.feed(std::string_view(message).substr(at, piece));
            read.reader.feed(std::string_view("\0", 1));
            ASSERT_EQ(read.messages.size(), 1u);
            const auto parsed = json::parse(read.messages[0]).as_object();
            const auto& request = parsed.at("params").at("request").as_object();
            const auto& entry = request.at("postDataEntries").as_array().at(0).as_object();
            if (length <= limit) {
                EXPECT_EQ(request.at("postData").as_string(), text);
                EXPECT_FALSE(request.contains("postDataOmittedLength"));
                EXPECT_EQ(entry.at("bytes").as_string(), base64);
                EXPECT_FALSE(entry.contains("omittedLength"));
            } else {
                EXPECT_EQ(request.at("postData").as_string(), "");
                EXPECT_EQ(request.at("postDataOmittedLength").to_number<std::uint64_t>(), length);
                EXPECT_EQ(entry.at("bytes").as_string(), "");
                // The division comes first and drops the remainder: 65537 / 4 is 16384, times 3 is
                // 49152. There is no padding to take off.
                EXPECT_EQ(entry.at("omittedLength").to_number<std::uint64_t>(), length / 4 * 3);
            }
        }
    }
}

TEST(MessageReaderTest, AMalformedMessageIsReportedAndTheNextOneRead) {
    Read read;
    // Three bad messages: an object cut short by its NUL, an array where an object is due, and
    // text after a complete object. The fourth shows that none of them spoils what follows.
    read.reader.feed(std::string("{\"id\":") + '\0' + "[1,2]" + '\0' + "{} trailing" + '\0' +
                     R"({"id":2})" + '\0');
    EXPECT_EQ(read.malformed, 3);
    EXPECT_EQ(read.messages, std::vector<std::string>{R"({"id":2})"});
}

}  // namespace
