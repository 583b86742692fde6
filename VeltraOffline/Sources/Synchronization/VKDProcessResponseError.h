#pragma once
// A fault in the structure of a synchronisation response: a cut or malformed frame, a part that
// does not match its operation. Reaching the engine it becomes code 3 (serverFailure).

#include <string>

#include "Platform/Foundation/Error.h"

class VKDProcessResponseError final : public Error {
  public:
    static constexpr const char* errorDomain = "VeltraOffline.VKDProcessResponseError";

    explicit VKDProcessResponseError(const std::string& description)
        : Error(errorDomain, 0, {{NSLocalizedDescriptionKey, description}}) {}
};
