#pragma once
// A scanned barcode and its 13 formats, each matching one metadata object type of the platform's
// camera; the format's raw value is what the page receives as "format".

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/AVFoundation/AVMetadataObject.h"

enum class VKTBarcodeFormat {
    aztec,
    code128,
    code39,
    code39Mod43,
    code93,
    dataMatrix,
    ean13,
    ean8,
    interleaved2of5,
    itf14,
    pdf417,
    qr,
    upce,
};

// The case name.
std::string_view rawValue(VKTBarcodeFormat format);
// None for any text that is not a case name.
std::optional<VKTBarcodeFormat> barcodeFormat(std::string_view rawValue);
// The platform type of each format; its keys are the types a scanner asks for, in the formats'
// order.
const std::map<AVMetadataObjectType, VKTBarcodeFormat>& formatsByObjectType();
const std::vector<AVMetadataObjectType>& barcodeObjectTypes();

struct VKTBarcode {
    VKTBarcodeFormat format = VKTBarcodeFormat::qr;
    // Empty when the code carries no text.
    std::string value;

    // "VKTBarcode(format: qr, value: "...")", for the log.
    std::string description() const;
    bool operator==(const VKTBarcode&) const = default;
};
