#pragma once
// Texts written into multipart/form-data part headers.

#include <string>
#include <string_view>

// A name or file name for a quoted header parameter, escaped as browsers do ('"' %22, CR %0D,
// LF %0A): no text can end the parameter or add header lines or parts.
std::string escapedFormDataParameter(std::string_view text);
