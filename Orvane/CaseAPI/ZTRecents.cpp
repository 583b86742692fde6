/*
 * Takes the recents GET's serialization from the common strategies instead of building its own.
 */
#include "Orvane/CaseAPI/ZTRecents.h"

#include "Orvane/CaseAPI/CommonSerializationStrategies.h"

namespace orvane {

const ZTRecents::GetSerialization& ZTRecents::getSerialization() const {
    return CommonSerializationStrategies::ZT_RECENT_RESPONSE();
}

}  // namespace orvane
