/*
 * Builds the base error with a copy of the message, then keeps it.
 */
#include "VeltraOffline/Sources/Uploads/VKDDataUploadError.h"

VKDDataUploadError::VKDDataUploadError(Kind kind, std::string message)
    : Error(errorDomain, static_cast<std::int64_t>(kind), {{NSLocalizedDescriptionKey, message}}),
      message_(std::move(message)) {}
