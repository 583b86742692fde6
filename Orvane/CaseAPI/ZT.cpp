#include "Orvane/CaseAPI/ZT.h"

namespace orvane {

const PathElement::Children& ZT::children() const {
    return children_.get([this] {
        return Children{{"attachments", attachments()},
                        {"assignments", assignments()},
                        {"cases", cases()},
                        {"channels", channels()},
                        {"data_views", dataViews()},
                        {"environmentInfo", environmentInfo()},
                        {"objects", objects()},
                        {"pages", pages()},
                        {"portals", portals()},
                        {"recents", recents()},
                        {"casetypes", casetypes()}};
    });
}

}  // namespace orvane
