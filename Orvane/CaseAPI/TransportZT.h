#pragma once
// An implementation of the whole case API tree that sends every operation through an
// ApiTransport: each node knows its path, each operation builds its request from the leaf's
// descriptor (query from the URL parameters, headers, JSON body) and reads the answer back
// (value, typed response headers, HttpFailure for a failure status, InternalFailure for anything
// else that goes wrong; a cancellation is thrown again). Ids are percent-encoded as one segment,
// so an id holding "/", "?" or ".." cannot change the path.

#include <memory>
#include <string>
#include <string_view>

#include "Orvane/CaseAPI/ApiTransport.h"
#include "Orvane/CaseAPI/ZT.h"

namespace orvane {

std::shared_ptr<ZT> makeTransportZT(std::shared_ptr<ApiTransport> transport);

// One id as a path segment: characters outside a segment's allowed set percent-encoded, escapes
// already present kept, "." and ".." encoded so that they are no dot-segments.
std::string encodePathSegment(std::string_view id);

}  // namespace orvane
