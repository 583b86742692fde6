#pragma once
// Digests by which the offline data views name what they store for given parameters.

#include <string>
#include <string_view>

namespace orvane {

class DataIntegrityUtil {
  public:
    static const DataIntegrityUtil& shared();

    // The SHA-512 of the text's UTF-8 bytes as 128 lower-case hexadecimal digits.
    std::string sha512(std::string_view text) const;
};

}  // namespace orvane
