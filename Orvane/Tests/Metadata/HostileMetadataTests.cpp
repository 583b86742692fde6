/*
 * Feeds hostile metadata to parseViewElement: nesting far too deep, very large strings and lists,
 * wrong types, self-references and stored fuzzer inputs. An input may decode or may throw
 * something derived from Throwable; a crash or any other exception counts as a failure.
 * decodesCleanly reduces this to a boolean, and tests that need a certain result or exception call
 * parseViewElement themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "Orvane/Metadata/ViewMetadata.h"
#include "Orvane/Tests/Model/Fixtures.h"

namespace orvane::views {
namespace {

// Decodes the text at the root; true when it decoded, false when it failed cleanly.
bool decodesCleanly(std::string_view text) {
    // Just Throwable is caught. Another exception type leaves the function and fails the calling
    // test, which is what makes a false result mean an orderly failure.
    try {
        parseViewElement(text);
        return true;
    } catch (const Throwable&) {
        return false;
    }
}

// The innermost TextInput adds one level, so depth groups give depth + 1 nested elements. Each
// group opens an object and an array, so the JSON nests about twice as deep as the elements do.
std::string nestedGroups(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += R"({"type":"Group","config":{},"children":[)";
    }
    text += R"({"type":"TextInput","config":{}})";
    for (int i = 0; i < depth; ++i) {
        text += "]}";
    }
    return text;
}

// Two limits apply, one to the JSON parser and one to nested elements, and the depths are chosen
// to meet them separately. The last check stays just below the element limit, so it would fail if
// the earlier throws had left the nesting count raised.
TEST(HostileMetadata, DeepNestingFailsCleanly) {
    EXPECT_TRUE(decodesCleanly(nestedGroups(60)));
    // Within the parser's limit, beyond the element limit.
    EXPECT_THROW(parseViewElement(nestedGroups(kMaxElementNesting + 5)), JsonDecodingException);
    // Beyond the parser's limit.
    EXPECT_THROW(parseViewElement(nestedGroups(5000)), JsonDecodingException);
    std::string arrays(100000, '[');
    EXPECT_FALSE(decodesCleanly(arrays));
    // Deep checkbox lists fall back to single checkboxes level by level, in linear time.
    std::string checkboxes;
    // If the fallback decoded the inner list twice at each level, 100 levels would take 2^100
    // decodes and the test would not end.
    const int depth = 100;
    for (int i = 0; i < depth; ++i) {
        checkboxes +=
            R"({"type":"Checkbox","config":{"referenceList":"r","selectionKey":"k","detailsDisplay":[)";
    }
    // Closes the list, the config and the element of one level.
    for (int i = 0; i < depth; ++i) {
        checkboxes += "]}}";
    }
    EXPECT_EQ(dynamic_cast<const Checkbox*>(parseViewElement(checkboxes).get()) != nullptr, true);
    // The nesting count is per decode: a failed decode leaves nothing behind.
    EXPECT_TRUE(decodesCleanly(nestedGroups(kMaxElementNesting - 2)));
}

TEST(HostileMetadata, HugeStringsAndListsDecode) {
    // 8 << 20 is 8 MiB, used for both the label and the name.
    const std::string big(8 << 20, 'x');
    ElementRef element = parseViewElement(R"({"type":"TextInput","config":{"label":"@L )" + big +
                                          R"("},"name":")" + big + "\"}");
    // The sizes match because the value no longer contains the tag "@L ". A cast to a reference
    // throws when the element has another type, so no null check is needed.
    EXPECT_EQ(dynamic_cast<const TextInput&>(*element).config.label.value().size(), big.size());
    std::string many = R"({"type":"Region","name":"r","children":[)";
    for (int i = 0; i < 20000; ++i) {
        many += (i ? "," : "") + std::string(R"({"type":"Text","config":{"value":"@P .qyField)") +
                std::to_string(i) + "\"}}";
    }
    many += "]}";
    EXPECT_EQ(dynamic_cast<const Region&>(*parseViewElement(many)).children.size(), 20000u);
}

TEST(HostileMetadata, WrongTypesEverywhereFailCleanly) {
    // Some entries sit right at an edge: -2147483649 is one below the 32-bit range, "3O" ends in a
    // letter and not a zero, and the byte \xff cannot occur in UTF-8.
    const char* bad[] = {
        "",
        "null",
        "1",
        "\"View\"",
        "[]",
        "{}",
        R"({"type":[]})",
        R"({"type":"View","name":[],"config":{}})",
        R"({"type":"Integer","config":{"sortPriority":99999999999999999999}})",
        R"({"type":"Integer","config":{"sortPriority":-2147483649}})",
        R"({"type":"Time","config":{"pickerInterval":"3O"}})",
        R"({"type":"Checkbox","config":{"hideLabel":{}}})",
        R"({"type":"Dropdown","config":{"columns":[1]}})",
        R"({"type":"Phone","config":{"datasource":"@P .x"}})",
        R"({"type":"Region","name":"r","children":{"0":{"type":"Text"}}})",
        "{\"type\":\"Text\",\"config\":{\"label\":\"\xff\"}}",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(decodesCleanly(text)) << text;
    }
    // The counterpart to the list above: the lowest 32-bit value itself is still accepted.
    EXPECT_EQ(dynamic_cast<const Integer&>(
                  *parseViewElement(R"({"type":"Integer","config":{"sortPriority":-2147483648}})"))
                  .config.sortPriority,
              INT32_MIN);
}

TEST(HostileMetadata, ReferenceCyclesAreOnlyNamesWhenDecoding) {
    // A view that refers to itself, and two that refer to each other: decoding does not follow
    // references, so each decodes once.
    ElementRef self = parseViewElement(
        R"({"type":"View","name":"qyLoop","config":{},"children":[{"type":"reference","config":{"name":"qyLoop"}}]})");
    // Refers into the element that self holds, so self must stay alive as long as view is used.
    const View& view = dynamic_cast<const View&>(*self);
    EXPECT_EQ(dynamic_cast<const Reference&>(*view.children.at(0)).config.name.value(), "qyLoop");
    EXPECT_TRUE(decodesCleanly(
        R"({"type":"DeferLoad","config":{"name":"qyA","inheritedProps":[{"prop":"label","value":"@P .qyB"}]}})"));
}

TEST(HostileMetadata, FuzzerFindingsStayFixed) {
    const std::filesystem::path dir =
        test::sourceDirectory("Orvane/Tests/Metadata/fixtures/regressions");
    // Counts the files so that an empty folder fails the test at the end instead of passing
    // without having checked anything.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string text = test::readFile(entry.path());
        decodesCleanly(text);  // must not crash; either outcome is fine
        ++count;
    }
    EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace orvane::views
