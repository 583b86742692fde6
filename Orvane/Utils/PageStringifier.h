#pragma once
// Compact JSON text of a page for the host ("OrvanePageStringifier"): members in the page's order,
// no whitespace, strings escaped as the engine's JSON writer escapes them, doubles in their text
// form.

#include <string>

#include "Orvane/Model/SerializablePage.h"

namespace orvane {

class PageStringifier {
  public:
    static const PageStringifier& shared();

    std::string stringify(const SerializablePage::Map& page) const;
};

}  // namespace orvane
