// Drawing into bitmap images (fills through the transform and a mask, text rasterised from a real
// font file), images read from PNG files, touches found by hit testing, hidden-flag observers,
// and a button's title label.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGraphicsImageContext.h"

namespace {

// The channels are red, green, blue, alpha. Comparing with this value also requires the colour
// channels to be zero, not just the alpha.
const UIImagePixel clear{0, 0, 0, 0};
const UIImagePixel red{255, 0, 0, 255};

// The first and last column in the row whose alpha is above half, if any.
std::optional<std::pair<std::size_t, std::size_t>> coveredColumns(const UIImageBitmap& bitmap,
                                                                  std::size_t row) {
    // Both ends are inclusive, so a width is second + 1 - first. A row without a covered pixel
    // gives nullopt.
    std::optional<std::pair<std::size_t, std::size_t>> span;
    for (std::size_t x = 0; x < bitmap.width; ++x) {
        // An alpha of 128 counts and 127 does not, which leaves out faint edge pixels.
        if (bitmap.at(x, row).alpha <= 127)
            continue;
        // The first hit sets both ends and later hits move only the second. Gaps are not noticed:
        // covered columns 4, 5 and 9 give {4, 9}.
        if (!span)
            span.emplace(x, x);
        span->second = x;
    }
    return span;
}

TEST(UIGraphicsImageContext, FillsGoThroughTheTransformAndTheMaskAtTheScale) {
    // A canvas without width or a scale of zero yields no context at all.
    EXPECT_FALSE(UIGraphicsImageContext::begin({0, 10}, false, 2));
    EXPECT_FALSE(UIGraphicsImageContext::begin({10, 10}, false, 0));

    auto context = UIGraphicsImageContext::begin({10, 5}, false, 2);
    ASSERT_TRUE(context);
    // Moving by 5 points at scale 2 puts the 5-point square on pixel columns 10 to 19 and rows 0
    // to 9. Column 9 is therefore the last clear one, and (19, 9) is the far corner of the 20 by
    // 10 bitmap.
    context->translateBy(5, 0);
    context->fill(CGRect::make(0, 0, 5, 5), UIColor::rgba(1, 0, 0));
    auto image = context->image();
    EXPECT_EQ(image->size(), (CGSize{10, 5}));
    EXPECT_EQ(image->scale(), 2);
    ASSERT_TRUE(image->bitmap());
    ASSERT_EQ(image->bitmap()->width, 20u);
    EXPECT_EQ(image->bitmap()->at(9, 4), clear);
    EXPECT_EQ(image->bitmap()->at(10, 4), red);
    EXPECT_EQ(image->bitmap()->at(19, 9), red);

    // With that image as mask, half-transparent blue lands only where the red was.
    auto masked = UIGraphicsImageContext::begin({10, 5}, false, 2);
    masked->clipToMask(CGRect::make(0, 0, 10, 5), *image);
    // Pixel (15, 5) lies in the red half and takes the fill: 0.5 * 255 rounds to an alpha of 128.
    // Blue stays at 255, so the stored colour is not multiplied by its alpha.
    masked->fill(CGRect::make(0, 0, 10, 5), UIColor::rgba(0, 0, 1, 0.5));
    auto blended = masked->image()->bitmap();
    EXPECT_EQ(blended->at(0, 0), clear);
    EXPECT_EQ(blended->at(15, 5), (UIImagePixel{0, 0, 255, 128}));

    // An image without pixels masks everything out.
    masked->clipToMask(CGRect::make(0, 0, 10, 5), UIImage(CGSize{10, 5}));
    masked->fill(CGRect::make(0, 0, 10, 5), UIColor::blackColor());
    EXPECT_EQ(masked->image()->bitmap()->at(0, 0), clear);
}

TEST(UIGraphicsImageContext, TextIsRasterisedCentredFromTheFontFile) {
    auto font = UIFont::fontWithName("DejaVuSans", 20);
    // Both the font and its file are needed, because the code below dereferences the font and
    // expects real glyphs.
    ASSERT_TRUE(font && font->filePath());
    const std::string block = "\u2588";  // a full block: a rectangle of known width

    auto draw = [&](CGFloat scaleX) {
        auto context = UIGraphicsImageContext::begin({60, 30}, false, 2);
        // The origin goes to the middle of the 60 by 30 point canvas, and the text rectangle runs
        // from -30 to 30 around it. Scaling horizontally then widens the text without moving its
        // centre.
        context->translateBy(30, 15);
        context->scaleBy(scaleX, 1);
        // An EXPECT is used here because a failing ASSERT returns without a value, which does not
        // compile in a lambda that returns an image.
        EXPECT_TRUE(context->drawText(block, *font, UIColor::rgba(1, 0, 0),
                                      CGRect::make(-30, -12, 60, 30)));
        return context->image();
    };
    auto plain = draw(1);
    const auto& bitmap = *plain->bitmap();
    // At scale 2 the canvas is 120 by 60 pixels, so (60, 30) is its middle, and row 30 below cuts
    // through the block.
    EXPECT_EQ(bitmap.at(60, 30), red);
    EXPECT_EQ(bitmap.at(0, 0), clear);
    const auto columns = coveredColumns(bitmap, 30);
    ASSERT_TRUE(columns);
    // The advance is in points; times 2 makes it pixels. The block is taken to fill its advance,
    // and the tolerances below leave room for partly covered edge columns.
    const auto width = *font->advanceWidth(block) * 2;
    EXPECT_NEAR(columns->second + 1 - columns->first, width, 2);
    // Centred: as much room on the left as on the right.
    EXPECT_NEAR(static_cast<double>(columns->first), 120.0 - 1 - columns->second, 1);

    // The temporary image lives until the end of this statement, and the span holds plain indices,
    // so nothing refers to the bitmap afterwards.
    const auto wide = coveredColumns(*draw(2)->bitmap(), 30);
    ASSERT_TRUE(wide);
    EXPECT_NEAR(wide->second + 1 - wide->first, 2 * width, 3);

    // A font without a file, or a character without a glyph, draws nothing.
    auto context = UIGraphicsImageContext::begin({10, 10}, false, 1);
    // The lookup does return a font object for this name, which is dereferenced here; it is the
    // drawing that reports false.
    EXPECT_FALSE(context->drawText("A", *UIFont::fontWithName("Helvetica", 10),
                                   UIColor::blackColor(), CGRect::make(0, 0, 10, 10)));
    EXPECT_FALSE(
        context->drawText("\uE900", *font, UIColor::blackColor(), CGRect::make(0, 0, 10, 10)));
}

TEST(UIImage, PNGFilesGiveTheirPixelsAtTheScaleTheirNameSays) {
    // 2 by 2: opaque red, half-transparent green; transparent, opaque blue.
    const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00,
                                 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
                                 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24,
                                 0x00, 0x00, 0x00, 0x14, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63,
                                 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x08, 0x1B, 0x18, 0x20, 0xE0, 0xFF,
                                 0x7F, 0x00, 0x32, 0xE4, 0x05, 0x7C, 0x29, 0x6D, 0x13, 0xBB, 0x00,
                                 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const auto folder =
        std::filesystem::path(testing::TempDir()) / ("qxImages-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "qxDot@2x.png";
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the file is read back. Binary mode keeps the bytes unchanged on every platform.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);

    auto image = UIImage::contentsOfFile(path);
    ASSERT_TRUE(image && image->bitmap());
    EXPECT_EQ(image->scale(), 2);
    // The "@2x" in the file name gives scale 2, so 2 by 2 pixels make an image of 1 by 1 points.
    EXPECT_EQ(image->size(), (CGSize{1, 1}));
    const auto& bitmap = *image->bitmap();
    EXPECT_EQ(bitmap.at(0, 0), red);
    EXPECT_EQ(bitmap.at(1, 0), (UIImagePixel{0, 255, 0, 128}));
    // Only the alpha is checked, which leaves the colour of a fully transparent pixel open.
    EXPECT_EQ(bitmap.at(0, 1).alpha, 0);
    EXPECT_EQ(bitmap.at(1, 1), (UIImagePixel{0, 0, 255, 255}));

    // Not a PNG, or no file at all.
    std::ofstream(folder / "qxText.png") << "not an image";
    EXPECT_FALSE(UIImage::contentsOfFile(folder / "qxText.png"));
    EXPECT_FALSE(UIImage::contentsOfFile(folder / "qxMissing.png"));
    std::filesystem::remove_all(folder);
}

TEST(UIView, HitTestingAsksPointInsideAndSkipsHiddenViews) {
    auto root = UIView::make(CGRect::make(0, 0, 100, 100));
    auto child = UIView::make(CGRect::make(10, 10, 20, 20));
    auto above = UIView::make(CGRect::make(15, 15, 10, 10));
    root->addSubview(child);
    root->addSubview(above);
    // The point (20, 20) lies in both siblings, and the one added later is on top and wins. The
    // point (12, 12) lies only in the child, and (50, 50) falls through to the root itself.
    EXPECT_EQ(root->hitTest({20, 20}), above);
    EXPECT_EQ(root->hitTest({12, 12}), child);
    EXPECT_EQ(root->hitTest({50, 50}), root);
    EXPECT_FALSE(root->hitTest({150, 50}));
    above->setHidden(true);
    EXPECT_EQ(root->hitTest({20, 20}), child);

    // A subview outside its superview's bounds takes no touch there.
    auto outside = UIView::make(CGRect::make(0, -30, 20, 20));
    // The frame is relative to the child at (10, 10), so in root coordinates it covers x 10 to 30
    // and y -20 to 0. The point (15, -10) is inside it but outside both ancestors.
    child->addSubview(outside);
    EXPECT_EQ(root->hitTest({15, -10}), nullptr);
}

TEST(UIView, HiddenObserversHearEveryWriteUntilReleased) {
    auto view = UIView::make();
    int calls = 0;
    auto token = view->observeHidden([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    view->setHidden(true);
    // Writing the same value again still notifies; observers hear writes, not changes.
    view->setHidden(true);
    EXPECT_EQ(calls, 2);
    token.invalidate();
    view->setHidden(false);
    EXPECT_EQ(calls, 2);
}

TEST(UIButton, TheTitleLabelShowsTheTitleInItsFont) {
    auto button = UIButton::make();
    button->setTitle("qxSave");
    auto label = button->titleLabel();
    ASSERT_TRUE(label);
    // Repeated calls return the same label, which is why a font set on it below is still there
    // when the label is fetched again.
    EXPECT_EQ(label, button->titleLabel());
    EXPECT_EQ(label->superview(), button);
    EXPECT_EQ(label->text(), "qxSave");
    EXPECT_EQ(label->font()->pointSize(), UILabel::defaultFontSize);
    label->setFont(UIFont::systemFont(12));
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 12);
    // A null font means the default one, so the getter can still be dereferenced.
    label->setFont(nullptr);
    EXPECT_EQ(label->font()->pointSize(), UILabel::defaultFontSize);
}

}  // namespace
