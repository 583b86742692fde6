/*
 * Pins the text hash to h = 31 * h + unit, starting at zero and wrapped to a signed 32-bit result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Orvane/DataKernel/UnifiedHashCode.h"

namespace orvane {
namespace {

TEST(UnifiedHashCode, IsTheBase31PolynomialOfUtf16Units) {
    EXPECT_EQ(unifiedHashCode(""), 0);
    EXPECT_EQ(unifiedHashCode("a"), 97);
    // 97 * 31 + 98 = 3105, then 3105 * 31 + 99 = 96354.
    EXPECT_EQ(unifiedHashCode("abc"), 96354);
    EXPECT_EQ(unifiedHashCode("é"), 0xE9);
    // U+1F600 is the surrogate pair D83D DE00.
    EXPECT_EQ(unifiedHashCode("\U0001F600"), 0xD83D * 31 + 0xDE00);
}

TEST(UnifiedHashCode, WrapsLikeTheLow32BitsOf64BitArithmetic) {
    std::string text = "The quick brown fox jumps over the lazy dog, again and again";
    std::uint64_t h = 0;
    for (char c : text) {
        // The text is ASCII, so each byte equals its UTF-16 unit.
        h = 31 * h + static_cast<unsigned char>(c);
    }
    EXPECT_EQ(unifiedHashCode(text), static_cast<std::int32_t>(static_cast<std::uint32_t>(h)));
}

}  // namespace
}  // namespace orvane
