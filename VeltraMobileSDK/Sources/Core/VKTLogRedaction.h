#pragma once
// Log text that leaves the device (device-log uploads, analytics events) keeps no credentials:
// the caller's secrets (the session's tokens) are masked wherever they appear, and so are the
// values that look like credentials whoever wrote them: bearer and basic authorisation, cookie
// and authorisation header lines, and token, code, password and secret parameters of query
// strings, forms and JSON texts.

#include <string>
#include <vector>

inline constexpr const char* VKTRedactedText = "<redacted>";

// One pass over the text per rule; empty secrets are ignored.
std::string VKTRedactLogText(std::string text, const std::vector<std::string>& secrets);
