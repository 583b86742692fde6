#pragma once
// The base schema of a new client-store database: every table that is not made at run time.

#include <string_view>

std::string_view ClientStoreDBSchema();
