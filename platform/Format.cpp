#include "platform/Format.h"

#include <charconv>
#include <cmath>

std::string toText(int value) { return std::to_string(value); }
std::string toText(long long value) { return std::to_string(value); }
std::string toText(bool value) { return value ? "True" : "False"; }

std::string toText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // to_chars ignores the locale, so the separator is always a point.
    if (value == 0) return "0";  // also -0
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    // "1e+30" reads as "1E+30", the usual general format of the game's texts.
    for (char* p = buf; p != res.ptr; ++p)
        if (*p == 'e') *p = 'E';
    return std::string(buf, res.ptr);
}
