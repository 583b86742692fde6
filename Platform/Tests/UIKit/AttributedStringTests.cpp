#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>

#include "Platform/UIKit/NSAttributedString.h"

namespace {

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
        const NSAttributedString original("qx label", style);
        const NSAttributedString other("qy label", style);
        NSAttributedString changed = original;
        c.change(changed);
        EXPECT_EQ(kernAt(changed, 0), c.kernOfChangedAt0);
        EXPECT_EQ(kernAt(changed, 4), c.kernOfChangedAt4);
        for (const NSAttributedString* untouched : {&original, &other}) {
            EXPECT_EQ(untouched->runs().size(), 1u);
            EXPECT_EQ(kernAt(*untouched, 0), 1);
            EXPECT_EQ(kernAt(*untouched, 4), 1);
        }
        EXPECT_EQ(std::any_cast<CGFloat>(style.at(NSKernAttributeName)), 1);
    }
}

}  // namespace
