#pragma once
// The camera's code reader and a printer for tests and device scenarios, both over ZXing. The
// reader reports what the platform's metadata output does: a UPC-A code as EAN-13 with a leading
// 0, a Code 39 whose last character is its mod-43 check as Code 39 mod 43 (the text without the
// check), a 14-digit Interleaved 2 of 5 with a valid check digit as ITF-14; Codabar and DataBar
// keep their own types, which no scanner asks for.

#include <memory>
#include <string>
#include <vector>

#include "Platform/AVFoundation/AVMetadataObject.h"
#include "Platform/UIKit/CGGeometry.h"

class UIImage;

namespace MachineReadableCodes {

// The codes in the picture, corners in fractions of it.
std::vector<std::shared_ptr<const AVMetadataObject>> read(const UIImage& picture);

// A picture of `size` pixels (by default a phone camera's, upright) of a grey scene with the code
// printed black on a white card in its middle, over half its width; null when the text cannot be
// printed in that type (or the type is not printable: DataBar, faces). A Code 39 mod 43 gets its
// check character added.
std::shared_ptr<UIImage> picture(const AVMetadataObjectType& type, const std::string& text,
                                 CGSize size = {720, 1280});

// The mod-43 check character of a Code 39 text; none when a character is not in Code 39.
std::optional<char> code39Mod43Check(const std::string& text);

}  // namespace MachineReadableCodes
