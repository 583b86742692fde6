#pragma once
// Names nobody can guess (a page's, a relayed answer's, the browser's credential), each from the
// system's random generator. Any thread.

#include <string>

namespace webpage {

enum class TokenDigits {
    hex,      // 32 hexadecimal digits: 128 bits
    decimal,  // "1" and 38 decimal digits, a number where only a number may go: 126 bits
};

std::string randomToken(TokenDigits digits = TokenDigits::hex);

}  // namespace webpage
