// Photos as images: their orientations, the three formats, drawing them upright and smaller, and
// writing them as JPEG.

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/UIGraphicsImageContext.h"
#include "Platform/UIKit/UIImage.h"
#include "TestSupport/TestMedia.h"

namespace {

std::shared_ptr<UIImage> redrawn(const UIImage& image, CGSize size) {
    auto context = UIGraphicsImageContext::begin(size, false, 1);
    EXPECT_TRUE(context);
    context->drawImage(image, CGRect{{0, 0}, size});
    return context->image();
}

}  // namespace

TEST(PhotoImageTest, OrientationsTurnTheStoredPixelsUpright) {
    struct Case {
        UIImageOrientation orientation;
        CGSize size;
        std::string corners;  // of the upright picture, clockwise from the top left
    };
    // A 60 x 40 card: red top left, green top right, blue bottom left as stored.
    const std::vector<Case> cases{
        {UIImageOrientation::up, {60, 40}, "red green grey blue"},
        {UIImageOrientation::down, {60, 40}, "grey blue red green"},
        {UIImageOrientation::right, {40, 60}, "blue red green grey"},
        {UIImageOrientation::left, {40, 60}, "green grey blue red"},
        {UIImageOrientation::upMirrored, {60, 40}, "green red blue grey"},
        {UIImageOrientation::downMirrored, {60, 40}, "blue grey green red"},
        {UIImageOrientation::leftMirrored, {40, 60}, "red blue grey green"},
        {UIImageOrientation::rightMirrored, {40, 60}, "grey green red blue"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(static_cast<int>(entry.orientation));
        const auto data = TestMedia::jpeg(60, 40, entry.orientation);
        const auto image = UIImage::imageWithData(data);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->imageOrientation(), entry.orientation);
        EXPECT_EQ(image->size(), entry.size);
        EXPECT_EQ(image->pixelWidth(), 60u);
        const auto upright = redrawn(*image, entry.size);
        EXPECT_EQ(upright->imageOrientation(), UIImageOrientation::up);
        EXPECT_EQ(TestMedia::corners(*upright->bitmap()), entry.corners);
    }
}

TEST(PhotoImageTest, EncodedDataDecodesOnlyWhenPixelsAreAskedFor) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> data;
        ImageCodecs::Format format;
    };
    const std::vector<Case> cases{
        {"jpeg", TestMedia::jpeg(64, 48), ImageCodecs::Format::jpeg},
        {"png", TestMedia::png(64, 48), ImageCodecs::Format::png},
        {"heic", TestMedia::heic(64, 48), ImageCodecs::Format::heic},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto header = ImageCodecs::readHeader(entry.data);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->format, entry.format);
        const auto image = UIImage::imageWithEncodedData(entry.data);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), (CGSize{64, 48}));
        EXPECT_EQ(*image->encodedData(), entry.data);
        // Decoded for one caller and let go; the image keeps only its bytes.
        const auto once = image->decodedBitmap();
        ASSERT_TRUE(once);
        EXPECT_EQ(TestMedia::corners(*once), "red green grey blue");
        EXPECT_NE(image->decodedBitmap(), once);
        // Drawing keeps the pixels.
        EXPECT_EQ(image->bitmap(), image->bitmap());
    }
    EXPECT_FALSE(UIImage::imageWithEncodedData({'n', 'o', 'p', 'e'}));
    EXPECT_FALSE(UIImage::imageWithEncodedData({}));
}

TEST(PhotoImageTest, APhotoRedrawnSmallerIsUprightAndKeepsItsCorners) {
    const auto photo =
        UIImage::imageWithEncodedData(TestMedia::jpeg(4032, 3024, UIImageOrientation::right));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size(), (CGSize{3024, 4032}));
    // A JPEG may be decoded at a fraction of its size, never below what is drawn.
    const auto half = photo->decodedBitmap(std::pair<std::size_t, std::size_t>(1000, 750));
    EXPECT_EQ(half->width, 1008u);
    EXPECT_EQ(half->height, 756u);
    const auto small = redrawn(*photo, {750, 1000});
    EXPECT_EQ(small->bitmap()->width, 750u);
    EXPECT_EQ(small->bitmap()->height, 1000u);
    EXPECT_EQ(TestMedia::corners(*small->bitmap()), "blue red green grey");

    // Over a canvas that holds something already, the photo is blended in.
    auto context = UIGraphicsImageContext::begin({20, 10}, true, 1);
    context->drawImage(*UIImage::imageWithEncodedData(TestMedia::png(10, 10)), {{10, 0}, {10, 10}});
    const auto mixed = context->image();
    EXPECT_EQ(mixed->bitmap()->at(2, 5), (UIImagePixel{255, 255, 255, 255}));
    EXPECT_EQ(TestMedia::blockColour(mixed->bitmap()->at(10, 0)), "red");
}

TEST(PhotoImageTest, JPEGRepresentationKeepsTheOrientationAndFollowsTheQuality) {
    const auto image = UIImage::make(TestMedia::testCard(200, 100), 1, UIImageOrientation::left);
    const auto best = UIImageJPEGRepresentation(*image, 1);
    const auto smallest = UIImageJPEGRepresentation(*image, 0);
    ASSERT_TRUE(best && smallest);
    EXPECT_LT(smallest->size(), best->size());
    const auto header = ImageCodecs::readHeader(*best);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 200u);
    EXPECT_EQ(header->orientation, UIImageOrientation::left);
    // Qualities out of range are clamped; NaN counts as the best.
    EXPECT_EQ(UIImageJPEGRepresentation(*image, 7)->size(), best->size());
    EXPECT_EQ(UIImageJPEGRepresentation(*image, std::nan(""))->size(), best->size());
    const auto upright =
        UIImageJPEGRepresentation(*UIImage::make(TestMedia::testCard(20, 20), 1), 0.5);
    EXPECT_EQ(ImageCodecs::readHeader(*upright)->orientation, UIImageOrientation::up);
    EXPECT_FALSE(UIImageJPEGRepresentation(UIImage({10, 10}), 1));
}
