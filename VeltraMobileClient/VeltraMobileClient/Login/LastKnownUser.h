#pragma once
// Who signed in last, across launches: the "sub" claim of the last signed-in user, kept in one
// keychain item (service "__lastKnownUserToken", account "__current"). Keychain failures never
// reach the caller: a failed read gives nothing, a failed write is logged.

#include <optional>
#include <string>

std::optional<std::string> lastKnownUserToken();
// Nothing deletes the item.
void setLastKnownUserToken(const std::optional<std::string>& token);
