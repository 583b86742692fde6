#include "Orvane/CaseAPI/PathElement.h"

#include "Orvane/CaseAPI/Blank.h"

namespace orvane {

const PathElement::Children& PathElement::children() const {
    static const Children none;
    return none;
}

std::shared_ptr<PathElement> PathElement::findPathLeaf(std::string_view path) const {
    path = path.substr(0, path.find('?'));
    // Elements are owned by shared_ptr; resolution hands out the elements themselves.
    auto current = std::const_pointer_cast<PathElement>(shared_from_this());
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (isBlank(segment)) {
            continue;
        }
        if (const auto* child = current->children().get(segment)) {
            current = *child;
        } else if (const auto* parametrized =
                       dynamic_cast<const ParametrizedElement*>(current.get())) {
            current = parametrized->invokeElement(std::string(segment));
        } else {
            return nullptr;
        }
        if (!current) {
            return nullptr;
        }
    }
    return current;
}

}  // namespace orvane
