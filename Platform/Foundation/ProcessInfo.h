#pragma once
// What the process was started with: its arguments, unchanged, as the kernel holds them.

#include <string>
#include <string_view>
#include <vector>

class ProcessInfo {
  public:
    // The program's name first; read once.
    static const std::vector<std::string>& arguments();
    // True when one argument is exactly `argument`.
    static bool hasArgument(std::string_view argument);
};
