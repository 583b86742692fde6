/*
 * Reads codes out of pictures and draws them into pictures, with ZXing decoding and encoding.
 * read() hands a bitmap to ZXing and turns the result into a metadata object whose corners are
 * fractions of the picture; picture() goes the other way, from a type and a text to a scene
 * holding the code. ZXing's formats and the platform's types do not match one to one, so
 * platformType() tells some apart by their check characters. code39Mod43Check() serves both
 * directions: picture() appends the character that read() strips again.
 */
#include "Platform/AVFoundation/MachineReadableCodes.h"

// Must come before the ZXing headers: it makes a result's text a UTF-8 std::string, which
// platformType() takes.
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <string_view>

#include "Platform/Foundation/ASCII.h"
#include "Platform/UIKit/UIImage.h"

namespace MachineReadableCodes {

namespace {

// A character's position is its value in the check sum: 0 is 0, A is 10 and % is 42. Reordering
// the string would change the checks.
constexpr std::string_view code39Characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

struct Printable {
    const AVMetadataObjectType* type;
    ZXing::BarcodeFormat format;
};

// The types ZXing prints; Code 39 mod 43 prints as Code 39 with its check, ITF-14 as ITF.
const Printable printable[] = {
    {&AVMetadataObjectTypeAztecCode, ZXing::BarcodeFormat::Aztec},
    {&AVMetadataObjectTypeCode128Code, ZXing::BarcodeFormat::Code128},
    {&AVMetadataObjectTypeCode39Code, ZXing::BarcodeFormat::Code39},
    {&AVMetadataObjectTypeCode39Mod43Code, ZXing::BarcodeFormat::Code39},
    {&AVMetadataObjectTypeCode93Code, ZXing::BarcodeFormat::Code93},
    {&AVMetadataObjectTypeDataMatrixCode, ZXing::BarcodeFormat::DataMatrix},
    {&AVMetadataObjectTypeEAN13Code, ZXing::BarcodeFormat::EAN13},
    {&AVMetadataObjectTypeEAN8Code, ZXing::BarcodeFormat::EAN8},
    {&AVMetadataObjectTypeInterleaved2of5Code, ZXing::BarcodeFormat::ITF},
    {&AVMetadataObjectTypeITF14Code, ZXing::BarcodeFormat::ITF},
    {&AVMetadataObjectTypePDF417Code, ZXing::BarcodeFormat::PDF417},
    {&AVMetadataObjectTypeQRCode, ZXing::BarcodeFormat::QRCode},
    {&AVMetadataObjectTypeUPCECode, ZXing::BarcodeFormat::UPCE},
    {&AVMetadataObjectTypeCodabarCode, ZXing::BarcodeFormat::Codabar},
};

// Tells whether the last digit is the check of those before it; text that is too short or not all
// digits fails. For 96385074 the weighted sum is 21 + 0 + 15 + 8 + 9 + 6 + 27 = 86, and 10 - 6
// gives the final 4.
bool hasValidGTINCheck(std::string_view digits) {
    if (digits.size() < 2 || !std::all_of(digits.begin(), digits.end(), isASCIIDigit))
        return false;
    // From the right, excluding the check digit: weights 3, 1, 3, ...
    int sum = 0;
    for (std::size_t i = 0; i + 1 < digits.size(); ++i) {
        const int digit = digits[digits.size() - 2 - i] - '0';
        sum += i % 2 == 0 ? 3 * digit : digit;
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    return (10 - sum % 10) % 10 == digits.back() - '0';
}

struct Recognised {
    AVMetadataObjectType type;
    std::string text;
};

// Picks the platform's type for a ZXing format and adjusts the text where the two differ; none for
// a format without a counterpart.
std::optional<Recognised> platformType(ZXing::BarcodeFormat format, std::string text) {
    using F = ZXing::BarcodeFormat;
    switch (format) {
        case F::Aztec:
            return Recognised{AVMetadataObjectTypeAztecCode, std::move(text)};
        case F::Code128:
            return Recognised{AVMetadataObjectTypeCode128Code, std::move(text)};
        case F::Code39: {
            // Two characters at least, so that data remains once the check is taken off.
            if (text.size() >= 2) {
                const std::string data = text.substr(0, text.size() - 1);
                // Any text ending in its own check counts as mod 43 and loses that character: "AA"
                // becomes "A", since A has the value 10. Data with a character outside the set has
                // no check, compares unequal and stays plain Code 39.
                if (code39Mod43Check(data) == text.back())
                    return Recognised{AVMetadataObjectTypeCode39Mod43Code, data};
            }
            return Recognised{AVMetadataObjectTypeCode39Code, std::move(text)};
        }
        case F::Code93:
            return Recognised{AVMetadataObjectTypeCode93Code, std::move(text)};
        case F::DataMatrix:
            return Recognised{AVMetadataObjectTypeDataMatrixCode, std::move(text)};
        case F::EAN13:
            return Recognised{AVMetadataObjectTypeEAN13Code, std::move(text)};
        case F::UPCA:
            // The platform has no UPC-A type: the twelve digits are an EAN-13 with a leading zero,
            // which leaves the check digit valid.
            return Recognised{AVMetadataObjectTypeEAN13Code, "0" + text};
        case F::EAN8:
            return Recognised{AVMetadataObjectTypeEAN8Code, std::move(text)};
        case F::ITF:
            // The format is the same for both types, so fourteen digits with a valid check decide
            // for ITF-14.
            if (text.size() == 14 && hasValidGTINCheck(text))
                return Recognised{AVMetadataObjectTypeITF14Code, std::move(text)};
            return Recognised{AVMetadataObjectTypeInterleaved2of5Code, std::move(text)};
        case F::PDF417:
            return Recognised{AVMetadataObjectTypePDF417Code, std::move(text)};
        case F::QRCode:
            return Recognised{AVMetadataObjectTypeQRCode, std::move(text)};
        case F::UPCE:
            return Recognised{AVMetadataObjectTypeUPCECode, std::move(text)};
        case F::Codabar:
            return Recognised{AVMetadataObjectTypeCodabarCode, std::move(text)};
        case F::DataBar:
        case F::DataBarExpanded:
            return Recognised{AVMetadataObjectTypeGS1DataBarCode, std::move(text)};
        default:
            return std::nullopt;
    }
}

}  // namespace

// Adds up the characters' values and takes the remainder by 43. "CODE39" gives 12 + 24 + 13 + 14 +
// 3 + 9 = 75, remainder 32, so W. Lower-case letters and others outside the set give none; an
// empty text gives 0.
std::optional<char> code39Mod43Check(const std::string& text) {
    int sum = 0;
    for (const char c : text) {
        const auto at = code39Characters.find(c);
        if (at == std::string_view::npos)
            return std::nullopt;
        sum += static_cast<int>(at);
    }
    return code39Characters[static_cast<std::size_t>(sum % 43)];
}

std::vector<std::shared_ptr<const AVMetadataObject>> read(const UIImage& picture) {
    const auto& bitmap = picture.bitmap();
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0)
        return {};
    // The view refers to the bitmap's pixels without copying them, so the picture must outlive the
    // decoding. The fourth byte of a pixel is ignored.
    const ZXing::ImageView image(reinterpret_cast<const std::uint8_t*>(bitmap->pixels.data()),
                                 static_cast<int>(bitmap->width), static_cast<int>(bitmap->height),
                                 ZXing::ImageFormat::RGBX);
    // Tries every format and turned codes too, and keeps Codabar's start and stop characters in
    // the text. With the limit of one symbol, a picture yields one object at most.
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::Any)
                           .setTryHarder(true)
                           .setTryRotate(true)
                           .setReturnCodabarStartEnd(true)
                           // More would compare linear results in a way ZXing 1.4 asserts on.
                           .setMaxNumberOfSymbols(1);
    std::vector<std::shared_ptr<const AVMetadataObject>> objects;
    // Pixel positions are divided by these to give the fractions that metadata objects use: x 320
    // in a picture 640 wide is 0.5.
    const double width = static_cast<double>(bitmap->width);
    const double height = static_cast<double>(bitmap->height);
    for (const auto& result : ZXing::ReadBarcodes(image, hints)) {
        if (!result.isValid())
            continue;
        auto recognised = platformType(result.format(), result.text());
        if (!recognised)
            continue;
        std::vector<CGPoint> corners;
        for (const auto& point : result.position())
            corners.push_back({point.x / width, point.y / height});
        // A linear code is found along one line: its outline is the code's own height.
        const auto bounds = enclosingRect(corners);
        // A flat outline is widened by a tenth of its width on both sides: a line from x 0.2 to
        // 0.7 at y 0.5 gets corners from y 0.45 to 0.55, clockwise from the top left. A linear
        // code read at a slant has some height and keeps its own corners.
        if (bounds.size.height < 1e-6 &&
            ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(result.format())) {
            const double half = 0.1 * bounds.size.width;
            corners = {{bounds.origin.x, bounds.origin.y - half},
                       {bounds.origin.x + bounds.size.width, bounds.origin.y - half},
                       {bounds.origin.x + bounds.size.width, bounds.origin.y + half},
                       {bounds.origin.x, bounds.origin.y + half}};
        }
        objects.push_back(std::make_shared<AVMetadataMachineReadableCodeObject>(
            recognised->type, std::move(recognised->text), std::move(corners)));
    }
    return objects;
}

std::shared_ptr<UIImage> picture(const AVMetadataObjectType& type, const std::string& text,
                                 CGSize size) {
    const auto found = std::find_if(std::begin(printable), std::end(printable),
                                    [&](const Printable& entry) { return *entry.type == type; });
    // At least one pixel each way; a negative size must not reach the conversion to an unsigned
    // number.
    const auto width = static_cast<std::size_t>(std::max<CGFloat>(1, size.width));
    const auto height = static_cast<std::size_t>(std::max<CGFloat>(1, size.height));
    // Types missing from the table, such as faces and GS1 DataBar, cannot be drawn.
    if (found == std::end(printable))
        return nullptr;
    std::string printed = text;
    // The table maps this type to plain Code 39, so the check is added here: "CODE39" is printed
    // as "CODE39W", and read() gives "CODE39" back.
    if (type == AVMetadataObjectTypeCode39Mod43Code) {
        const auto check = code39Mod43Check(text);
        if (!check)
            return nullptr;
        printed += *check;
    }
    const bool linear =
        ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(found->format);
    // For a picture of 400 by 300 the code is asked for at 200 by 100 when linear, and at 200 by
    // 150 otherwise.
    const int codeWidth = static_cast<int>(static_cast<double>(width) * 0.5);
    const int codeHeight =
        linear ? codeWidth / 2 : std::min(codeWidth, static_cast<int>(height) / 2);
    ZXing::BitMatrix matrix;
    // The encoder throws when the format cannot hold the text, such as letters in an EAN-13; the
    // caller then gets null.
    try {
        matrix = ZXing::MultiFormatWriter(found->format)
                     .setMargin(0)
                     .encode(printed, codeWidth, codeHeight);
    } catch (const std::exception&) {
        return nullptr;
    }
    // A grey scene with the code on a white card, as a camera sees a printed code.
    UIImageBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.assign(width * height, UIImagePixel{118, 126, 134, 255});
    // Centred by the matrix's real size, which can exceed the one asked for. The arithmetic is
    // signed because the result is negative when the code is larger than the picture.
    const int left = (static_cast<int>(width) - matrix.width()) / 2;
    const int top = (static_cast<int>(height) - matrix.height()) / 2;
    // A quiet zone of ten modules and more, as printed codes have.
    const int margin = std::max(16, std::max(matrix.width(), matrix.height()) / 5);
    // Drops points outside the picture, so the card and the code may overhang its edges without
    // writing past the pixels.
    const auto paint = [&](int x, int y, UIImagePixel pixel) {
        if (x >= 0 && y >= 0 && x < static_cast<int>(width) && y < static_cast<int>(height))
            bitmap.pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
                pixel;
    };
    // The card goes down before the modules, which would otherwise be covered. A matrix of 200 by
    // 100 gets a margin of 40 on every side.
    for (int y = top - margin; y < top + matrix.height() + margin; ++y) {
        for (int x = left - margin; x < left + matrix.width() + margin; ++x)
            paint(x, y, UIImagePixel{255, 255, 255, 255});
    }
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            if (matrix.get(x, y))
                paint(left + x, top + y, UIImagePixel{0, 0, 0, 255});
        }
    }
    return UIImage::make(std::move(bitmap), 1);
}

}  // namespace MachineReadableCodes
