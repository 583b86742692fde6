/*
 * Builds the code object's bounds from its corners and prints metadata objects as text.
 */
#include "Platform/AVFoundation/AVMetadataObject.h"

#include <fmt/format.h>

std::string AVMetadataObject::description() const {
    // Doubled braces print as single ones around the bounds.
    return fmt::format("<AVMetadataObject: type=\"{}\", bounds={{{:g},{:g} {:g}x{:g}}}>", type_,
                       bounds_.origin.x, bounds_.origin.y, bounds_.size.width, bounds_.size.height);
}

// The base is initialised first, so the corners are measured before they are moved into the
// member.
AVMetadataMachineReadableCodeObject::AVMetadataMachineReadableCodeObject(
    AVMetadataObjectType type, std::optional<std::string> stringValue, std::vector<CGPoint> corners)
    : AVMetadataObject(std::move(type), enclosingRect(corners)),
      stringValue_(std::move(stringValue)),
      corners_(std::move(corners)) {}

std::string AVMetadataMachineReadableCodeObject::description() const {
    // Gives the number of corners, not their positions, and "(null)" for a code without text.
    return fmt::format(
        "<AVMetadataMachineReadableCodeObject: type=\"{}\", corners={}, "
        "stringValue=\"{}\">",
        type(), corners_.size(), stringValue_.value_or("(null)"));
}
