/*
 * Checks that attributed strings keep their text and runs right when attributes are shared and
 * when text is appended piece by piece. Both tests walk a table of cases and use kern values of 1
 * and 2 to tell one set of attributes from another, read back through `kernAt`. The first changes
 * a copy and then looks at everything that shared its attributes; the second builds the same text
 * by two routes and compares the results.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/UIKit/NSAttributedString.h"

namespace {

// Gives 0 where no kern is set, so a missing kern and a kern of 0 look alike; the tests therefore
// use 1 and 2. The cast throws unless the stored value is exactly a CGFloat, which is why the
// attributes are written as `CGFloat(1)` and not as a bare number.
CGFloat kernAt(const NSAttributedString& text, std::size_t index) {
    const auto& attributes = text.attributes(index);
    const auto found = attributes.find(NSKernAttributeName);
    return found == attributes.end() ? 0 : std::any_cast<CGFloat>(found->second);
}

// Runs and strings share their attributes until one changes them: the change stays with it.
TEST(AttributedString, AChangedCopyLeavesTheTextsThatSharedItsAttributesAsTheyWere) {
    const SharedTextAttributes style = TextAttributes{{NSKernAttributeName, CGFloat(1)}};
    struct Case {
        const char* name;
        std::function<void(NSAttributedString&)> change;
        CGFloat kernOfChangedAt0;
        CGFloat kernOfChangedAt4;
    };
    // The label has eight characters. Changing {0, 2} leaves index 4 at 1, and changing {4, 4}
    // leaves index 0 at 1, so reading these two places shows which side of a split took the
    // change.
    const Case cases[] = {
        {"the whole text",
         [](NSAttributedString& t) {
             t.addAttribute(NSKernAttributeName, CGFloat(2), {0, 8});
         },
         2, 2},
        {"a split run's head",
         [](NSAttributedString& t) {
             t.addAttribute(NSKernAttributeName, CGFloat(2), {0, 2});
         },
         2, 1},
        {"a split run's tail",
         [](NSAttributedString& t) {
             t.addAttribute(NSKernAttributeName, CGFloat(2), {4, 4});
         },
         1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sharing comes about in two ways here: `original` and `other` are made from one style,
        // and `changed` is a copy of `original`.
        const NSAttributedString original("qx label", style);
        const NSAttributedString other("qy label", style);
        NSAttributedString changed = original;
        c.change(changed);
        EXPECT_EQ(kernAt(changed, 0), c.kernOfChangedAt0);
        EXPECT_EQ(kernAt(changed, 4), c.kernOfChangedAt4);
        for (const NSAttributedString* untouched : {&original, &other}) {
            // Still a single run: splitting the run of the copy must not split the run it was
            // copied from.
            EXPECT_EQ(untouched->runs().size(), 1u);
            EXPECT_EQ(kernAt(*untouched, 0), 1);
            EXPECT_EQ(kernAt(*untouched, 4), 1);
        }
        EXPECT_EQ(std::any_cast<CGFloat>(style.at(NSKernAttributeName)), 1);
    }
}

// Text appended with its attributes, to an empty text or to one made with room, gives the same
// string, length and runs as appending an attributed string of it.
TEST(AttributedString, AppendingTextWithAttributesIsAppendingItsAttributedString) {
    const SharedTextAttributes label = TextAttributes{{NSKernAttributeName, CGFloat(1)}};
    const SharedTextAttributes value = TextAttributes{{NSKernAttributeName, CGFloat(2)}};
    using Pieces = std::vector<std::pair<std::string, const SharedTextAttributes*>>;
    struct Case {
        const char* name;
        // The pieces only point to the two styles above, which must outlive the table.
        Pieces pieces;
    };
    // The dot and the dashes take more than one byte in UTF-8, so the two routes agree on lengths
    // and ranges only if they count characters alike. For empty pieces no particular run is
    // demanded, only that both routes treat them the same.
    const Case cases[] = {
        {"nothing", {}},
        {"one piece", {{"City: ", &label}}},
        {"pairs with a separator",
         {{"City: ", &label}, {"Oslo", &value}, {" \u00B7 Status: ", &label}, {"Open", &value}}},
        {"an empty piece first", {{"", &label}, {"Oslo", &value}}},
        {"an empty piece between", {{"a", &label}, {"", &value}, {"\u2014\u2014", &value}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSAttributedString expected;
        for (const auto& [text, style] : c.pieces)
            expected.append(NSAttributedString(text, *style));
        // Elements of an initializer list are const, so each starting text is copied into `made`
        // before it is appended to.
        for (auto made : {NSAttributedString(), NSAttributedString::withCapacity(64, 4)}) {
            for (const auto& [text, style] : c.pieces)
                made.append(std::string_view(text), *style);
            EXPECT_EQ(made.string(), expected.string());
            EXPECT_EQ(made.length(), expected.length());
            // This has to be fatal, because the loop indexes both lists of runs with the same `i`.
            ASSERT_EQ(made.runs().size(), expected.runs().size());
            for (std::size_t i = 0; i < made.runs().size(); ++i) {
                EXPECT_EQ(made.runs()[i].range, expected.runs()[i].range) << i;
                EXPECT_EQ(kernAt(made, made.runs()[i].range.location),
                          kernAt(expected, expected.runs()[i].range.location))
                    << i;
            }
        }
    }
}

}  // namespace
