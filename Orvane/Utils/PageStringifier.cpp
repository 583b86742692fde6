/*
 * Wraps a member map in a page and returns that page's own text through one shared instance.
 */
#include "Orvane/Utils/PageStringifier.h"

namespace orvane {

const PageStringifier& PageStringifier::shared() {
    static const PageStringifier instance;
    return instance;
}

std::string PageStringifier::stringify(const SerializablePage::Map& page) const {
    return SerializablePage(page).toString();
}

}  // namespace orvane
