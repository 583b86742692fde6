#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "VeltraOffline/Sources/ClientStore/VKDGzip.h"

namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string gunzip(const std::vector<std::uint8_t>& compressed) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 31), Z_OK);
    std::string out(1 << 20, '\0');
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

}  // namespace

TEST(VKDGzip, RequestBodiesRoundTrip) {
    EXPECT_FALSE(VKDGzipped({}));
    std::string large;
    for (int i = 0; i < 20000; ++i)
        large += "{\"qxItem\":" + std::to_string(i * 7919 % 10007) + "},";
    for (const std::string& text : {std::string("{}"), std::string(1, 'x'), large}) {
        const auto compressed = VKDGzipped(bytes(text));
        ASSERT_TRUE(compressed);
        ASSERT_GE(compressed->size(), 18u);
        EXPECT_EQ((*compressed)[0], 0x1F);
        EXPECT_EQ((*compressed)[1], 0x8B);
        EXPECT_EQ(gunzip(*compressed), text);
    }
}

TEST(VKDUTF8StringConverter, CharactersSplitBetweenChunksStayWhole) {
    // "é" is C3 A9, "€" E2 82 AC, "𝄞" F0 9D 84 9E.
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> chunks;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"whole", {{'a', 0xC3, 0xA9}}, {"a\xC3\xA9"}},
        {"two of three bytes",
         {{'a', 0xE2, 0x82}, {0xAC, 'b'}},
         {"a",
          "\xE2\x82\xAC"
          "b"}},
        {"a lone lead byte", {{0xC3}, {0xA9}}, {"", "\xC3\xA9"}},
        {"four bytes in four chunks",
         {{0xF0}, {0x9D}, {0x84}, {0x9E}},
         {"", "", "", "\xF0\x9D\x84\x9E"}},
        {"an empty chunk", {{}, {'z'}}, {"", "z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VKDUTF8StringConverter converter;
        std::vector<std::string> texts;
        for (const auto& chunk : c.chunks)
            texts.push_back(converter.decode(chunk));
        EXPECT_EQ(texts, c.texts);
        EXPECT_TRUE(converter.buffer().empty());
    }
}

TEST(VKDUTF8StringConverter, ATailThatNoUTF8CanCompleteFailsAtOnce) {
    // Lead bytes of the five- and six-byte forms that UTF-8 dropped, and starts that no
    // continuation can make well formed, are no character cut short.
    const std::vector<std::uint8_t> tails[] = {
        {'a', 0xF8, 0x88, 0x80},  // a five-byte lead
        {'a', 0xFC, 0x84, 0x80},  // a six-byte lead
        {'a', 0xFD},
        {'a', 0xE0, 0x80},  // an overlong start
        {'a', 0xED, 0xA0},  // a surrogate's start
        {'a', 0xF4, 0x90},  // above U+10FFFF
    };
    for (const auto& tail : tails) {
        SCOPED_TRACE(::testing::PrintToString(tail));
        VKDUTF8StringConverter converter;
        EXPECT_THROW(converter.decode(tail), Error);
        EXPECT_EQ(converter.buffer(), tail);
    }
}

TEST(VKDUTF8StringConverter, BytesThatAreNotUTF8FailAndStay) {
    VKDUTF8StringConverter converter;
    const std::vector<std::uint8_t> invalid{0xC3, 0x28};
    try {
        converter.decode(invalid);
        ADD_FAILURE() << "decoded";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), VKDUTF8StringConverter::errorDomain);
        EXPECT_EQ(error.code(), 0);
        EXPECT_EQ(error.localizedDescription(),
                  "Failed parse data to string. Data is not in utf8.");
    }
    EXPECT_EQ(converter.buffer(), invalid);
    EXPECT_THROW(converter.decode({}), Error);
}
