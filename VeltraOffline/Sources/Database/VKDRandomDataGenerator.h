#pragma once
// Random texts over a-z, A-Z and 0-9 from the platform's secure random bytes.

#include <cstddef>
#include <string>

class VKDRandomDataGenerator {
  public:
    static std::string randomString(std::size_t length);
};
