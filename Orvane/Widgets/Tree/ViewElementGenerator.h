#pragma once
// View metadata made from a field definition, for list columns the server sent without any: the
// element kind follows the field's type and display ("Text:qxPhone" is a phone field).

#include <optional>
#include <string_view>

#include "Orvane/Metadata/ViewElement.h"
#include "Orvane/Widgets/Tree/VisitorData.h"

namespace orvane::widgets {

class ViewElementGenerator {
  public:
    explicit ViewElementGenerator(const VisitorData& data) : data_(data) {}

    // The element for the property `name` of the case content's class; nothing when the class
    // defines no such field or the made metadata does not decode (logged). Without case content
    // IllegalArgumentException "Required value was null.".
    std::optional<views::ElementRef> generate(std::string_view name) const;

  private:
    const VisitorData& data_;
};

}  // namespace orvane::widgets
