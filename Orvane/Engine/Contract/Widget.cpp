#include "Orvane/Engine/Contract/Widget.h"

namespace orvane {

std::optional<std::string> caseIdOf(const view::Widget& widget) {
    return std::as_const(*widget.viewModel()).internalState().caseId;
}

}  // namespace orvane
