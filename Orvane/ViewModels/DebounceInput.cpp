#include "Orvane/ViewModels/DebounceInput.h"

#include "Orvane/Runtime/Delay.h"

namespace orvane::view {

Task<void> debounceInput() {
    co_await delay(kDebounceInput);
}

}  // namespace orvane::view
