#pragma once
// Random (version 4) UUIDs in their standard text form: 36 characters, upper-case hexadecimal in
// groups of 8-4-4-4-12, as the platform's UUID gives them.

#include <string>

std::string UUIDString();
