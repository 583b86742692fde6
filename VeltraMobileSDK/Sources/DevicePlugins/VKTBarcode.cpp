#include "VeltraMobileSDK/Sources/DevicePlugins/VKTBarcode.h"

#include "Platform/Foundation/NoDestructor.h"

#include <array>
#include <utility>
#include <vector>

namespace {

struct FormatEntry {
    VKTBarcodeFormat format;
    std::string_view name;
    const AVMetadataObjectType* type;
};

constexpr std::array<FormatEntry, 13> formats{{
    {VKTBarcodeFormat::aztec, "aztec", &AVMetadataObjectTypeAztecCode},
    {VKTBarcodeFormat::code128, "code128", &AVMetadataObjectTypeCode128Code},
    {VKTBarcodeFormat::code39, "code39", &AVMetadataObjectTypeCode39Code},
    {VKTBarcodeFormat::code39Mod43, "code39Mod43", &AVMetadataObjectTypeCode39Mod43Code},
    {VKTBarcodeFormat::code93, "code93", &AVMetadataObjectTypeCode93Code},
    {VKTBarcodeFormat::dataMatrix, "dataMatrix", &AVMetadataObjectTypeDataMatrixCode},
    {VKTBarcodeFormat::ean13, "ean13", &AVMetadataObjectTypeEAN13Code},
    {VKTBarcodeFormat::ean8, "ean8", &AVMetadataObjectTypeEAN8Code},
    {VKTBarcodeFormat::interleaved2of5, "interleaved2of5",
     &AVMetadataObjectTypeInterleaved2of5Code},
    {VKTBarcodeFormat::itf14, "itf14", &AVMetadataObjectTypeITF14Code},
    {VKTBarcodeFormat::pdf417, "pdf417", &AVMetadataObjectTypePDF417Code},
    {VKTBarcodeFormat::qr, "qr", &AVMetadataObjectTypeQRCode},
    {VKTBarcodeFormat::upce, "upce", &AVMetadataObjectTypeUPCECode},
}};

}  // namespace

std::string_view rawValue(VKTBarcodeFormat format) {
    return formats[static_cast<std::size_t>(format)].name;
}

std::optional<VKTBarcodeFormat> barcodeFormat(std::string_view rawValue) {
    for (const auto& entry : formats) {
        if (entry.name == rawValue)
            return entry.format;
    }
    return std::nullopt;
}

const std::map<AVMetadataObjectType, VKTBarcodeFormat>& formatsByObjectType() {
    // Never destroyed, as the list below: the camera's queue may still read them while the
    // process exits.
    static const NoDestructor<std::map<AVMetadataObjectType, VKTBarcodeFormat>> table([] {
        std::map<AVMetadataObjectType, VKTBarcodeFormat> made;
        for (const auto& entry : formats)
            made.emplace(*entry.type, entry.format);
        return made;
    }());
    return *table;
}

const std::vector<AVMetadataObjectType>& barcodeObjectTypes() {
    static const NoDestructor<std::vector<AVMetadataObjectType>> types([] {
        std::vector<AVMetadataObjectType> made;
        for (const auto& entry : formats)
            made.push_back(*entry.type);
        return made;
    }());
    return *types;
}

std::string VKTBarcode::description() const {
    return "VKTBarcode(format: " + std::string(rawValue(format)) + ", value: \"" + value + "\")";
}
