#pragma once
// What a capture metadata output recognises in the camera's picture: machine-readable codes
// (their type, text and corners) and other objects such as faces. Coordinates are fractions of
// the picture (0 to 1, from the top left) until a preview layer transforms them into its own.
// Immutable.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"

using AVMetadataObjectType = std::string;

inline const AVMetadataObjectType AVMetadataObjectTypeAztecCode = "org.iso.Aztec";
inline const AVMetadataObjectType AVMetadataObjectTypeCode128Code = "org.iso.Code128";
inline const AVMetadataObjectType AVMetadataObjectTypeCode39Code = "org.iso.Code39";
inline const AVMetadataObjectType AVMetadataObjectTypeCode39Mod43Code = "org.iso.Code39Mod43";
inline const AVMetadataObjectType AVMetadataObjectTypeCode93Code = "com.intermec.Code93";
inline const AVMetadataObjectType AVMetadataObjectTypeDataMatrixCode = "org.iso.DataMatrix";
inline const AVMetadataObjectType AVMetadataObjectTypeEAN13Code = "org.gs1.EAN-13";
inline const AVMetadataObjectType AVMetadataObjectTypeEAN8Code = "org.gs1.EAN-8";
inline const AVMetadataObjectType AVMetadataObjectTypeInterleaved2of5Code =
    "org.ansi.Interleaved2of5";
inline const AVMetadataObjectType AVMetadataObjectTypeITF14Code = "org.gs1.ITF14";
inline const AVMetadataObjectType AVMetadataObjectTypePDF417Code = "org.iso.PDF417";
inline const AVMetadataObjectType AVMetadataObjectTypeQRCode = "org.iso.QRCode";
inline const AVMetadataObjectType AVMetadataObjectTypeUPCECode = "org.gs1.UPC-E";
inline const AVMetadataObjectType AVMetadataObjectTypeCodabarCode = "org.iso.Codabar";
inline const AVMetadataObjectType AVMetadataObjectTypeGS1DataBarCode = "org.gs1.GS1DataBar";
inline const AVMetadataObjectType AVMetadataObjectTypeFace = "face";

class AVMetadataObject {
  public:
    AVMetadataObject(AVMetadataObjectType type, CGRect bounds)
        : type_(std::move(type)), bounds_(bounds) {}
    virtual ~AVMetadataObject() = default;

    const AVMetadataObjectType& type() const { return type_; }
    const CGRect& bounds() const { return bounds_; }
    virtual std::string description() const;

  private:
    AVMetadataObjectType type_;
    CGRect bounds_;
};

class AVMetadataMachineReadableCodeObject : public AVMetadataObject {
  public:
    // The bounds are the corners' enclosing rectangle.
    AVMetadataMachineReadableCodeObject(AVMetadataObjectType type,
                                        std::optional<std::string> stringValue,
                                        std::vector<CGPoint> corners);

    // None when the code's data is not text.
    const std::optional<std::string>& stringValue() const { return stringValue_; }
    // Clockwise from the code's own top left.
    const std::vector<CGPoint>& corners() const { return corners_; }
    std::string description() const override;

  private:
    std::optional<std::string> stringValue_;
    std::vector<CGPoint> corners_;
};

class AVMetadataFaceObject : public AVMetadataObject {
  public:
    AVMetadataFaceObject(std::int64_t faceID, CGRect bounds)
        : AVMetadataObject(AVMetadataObjectTypeFace, bounds), faceID_(faceID) {}
    std::int64_t faceID() const { return faceID_; }

  private:
    std::int64_t faceID_;
};
