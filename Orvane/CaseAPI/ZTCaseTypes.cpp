#include "Orvane/CaseAPI/ZTCaseTypes.h"

#include "Orvane/CaseAPI/CommonSerializationStrategies.h"

namespace orvane {

const ZTCaseType::GetSerialization& ZTCaseType::getSerialization() const {
    return CommonSerializationStrategies::ZT_CASETYPE_RESPONSE();
}

}  // namespace orvane
