#pragma once
// Text of numbers as the game shows and logs them: integers plain; floats in the general format
// with up to 7 significant digits and no trailing zeros ("1.1", "1", "127.5"); booleans "True" /
// "False". The decimal separator is always a point, whatever the machine's locale.
#include <string>

std::string toText(int value);
std::string toText(long long value);
std::string toText(float value);
std::string toText(bool value);
std::string toText(const char*) = delete;  // catches accidental pointer-to-bool conversions
