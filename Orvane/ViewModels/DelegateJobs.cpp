#include "Orvane/ViewModels/DelegateJobs.h"

#include "Orvane/Host/ResponseException.h"

namespace orvane::view {

FieldStateError loadingError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const ResponseException&) {
        return FieldStateError::dataLoading();
    } catch (...) {
        return FieldStateError::unexpected();
    }
}

}  // namespace orvane::view
