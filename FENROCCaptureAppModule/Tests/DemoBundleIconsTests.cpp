// The demo bundle's icon mapping: every icon the native screens draw resolves to a glyph of a font
// this machine has, so that tabs, carets, avatars, the floating button and the attachment rows
// show their icons in the running program.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <fstream>
#include <sstream>

#include "Platform/UIKit/UIFont.h"

namespace {

boost::json::object demoIconFonts() {
    std::ifstream file(std::string(VELTRA_DEMO_BUNDLE_SOURCE) + "/icons-mapping.json");
    std::ostringstream text;
    text << file.rdbuf();
    boost::system::error_code error;
    const auto json = boost::json::parse(text.str(), error);
    if (error || !json.is_object() || !json.as_object().contains("iconFonts"))
        return {};
    return json.as_object().at("iconFonts").as_object();
}

TEST(DemoBundleIcons, EveryIconOfTheNativeScreensIsAGlyphOfAnInstalledFont) {
    const auto fonts = demoIconFonts();
    ASSERT_FALSE(fonts.empty());
    const char* drawn[] = {"pi pi-caret-down",        // a collapsible group's caret
                           "pi pi-caret-right",       // an assignment's path
                           "pi pi-inbox-data-solid",  // a work queue's avatar
                           "pi pi-pencil-solid",      // the case's floating button
                           "pi pi-arrow-left",        // a pushed screen's back button
                           "pi pi-paper-clip",        // "Attach a file"
                           "pi pi-trash",             // an attachment's delete button
                           "pi pi-user",              // a customer's row
                           // The demo channel's tabs name bare icons.
                           "pi pi-home", "pi pi-list", "pi pi-plus", "pi pi-exit", "pi pi-chart",
                           "pi pi-users", "pi pi-cog", "pi pi-search"};
    for (const char* name : drawn) {
        SCOPED_TRACE(name);
        bool found = false;
        for (const auto& [fontName, font] : fonts) {
            const auto& icons = font.as_object().at("icons").as_object();
            const auto* icon = icons.if_contains(name);
            if (!icon)
                continue;
            found = true;
            const auto face = UIFont::fontWithName(std::string(fontName), 17);
            ASSERT_TRUE(face) << std::string(fontName) << " is not installed";
            const auto indices =
                face->glyphIndices(std::string(icon->as_object().at("code").as_string()));
            ASSERT_TRUE(indices);
            ASSERT_EQ(indices->size(), 1u);
            EXPECT_NE(indices->front(), 0u);  // 0: the font has no such glyph
        }
        EXPECT_TRUE(found);
    }
}

}  // namespace
