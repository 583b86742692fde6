#pragma once
// A double as the platform's standard number-to-text conversion writes it: the shortest decimal
// text that reads back to the same value, an integral value keeping a fractional zero ("52.0").

#include <string>

std::string doubleDescription(double value);
