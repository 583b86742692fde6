/*
 * Returns the rows held, or a shared empty list without them.
 */
#include "Orvane/Model/Response/DataViewResponse.h"

namespace orvane {

const std::vector<PageRef>& ZTDataViewsResponse::data() const {
    // Static, so the returned reference outlives the call.
    static const std::vector<PageRef> kNoRows;
    return _data ? *_data : kNoRows;
}

}  // namespace orvane
