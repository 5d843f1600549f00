#include "plugin/SettingValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace quillon
{
namespace
{
// The framework's reading of the integer at the start of a string (white space, an optional minus
// sign, decimal digits), with its wrap-around made explicit instead of overflowing.
int integerAtStartOf (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    juce::uint32 magnitude = 0;
    for (;;)
    {
        const auto c = p.getAndAdvance();
        if (c < '0' || c > '9')
            break;
        magnitude = magnitude * 10 + (juce::uint32) (c - '0');
    }
    return (int) (negative ? 0u - magnitude : magnitude);
}

// The number at the start of a string, independent of the C locale; 0 when there is none.
double numberAtStartOf (const juce::String& text)
{
    const std::string utf8 = text.trimStart().toStdString();
    const char* first = utf8.data();
    const char* const last = first + utf8.size();
    if (first != last && *first == '+')
        ++first;

    double result = 0.0;
    const auto [end, error] = std::from_chars (first, last, result);
    if (error == std::errc::result_out_of_range)
    {
        const auto exponent = std::find_if (first, end, [] (char c) { return c == 'e' || c == 'E'; });
        const bool tiny = exponent != end && exponent + 1 != end && exponent[1] == '-';
        result = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return *first == '-' ? -result : result;
    }
    return error == std::errc() ? result : 0.0;
}
} // namespace

int settingAsInt (const juce::var& value)
{
    if (value.isDouble())
    {
        const double d = value;
        if (std::isnan (d))
            return 0;
        if (d >= (double) std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        if (d <= (double) std::numeric_limits<int>::min())
            return std::numeric_limits<int>::min();
        return (int) d;
    }
    if (value.isString())
        return integerAtStartOf (value.toString());
    return (int) value;
}

bool settingAsBool (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString();
        return integerAtStartOf (text) != 0 || text.trim().equalsIgnoreCase ("true")
            || text.trim().equalsIgnoreCase ("yes");
    }
    return (bool) value;
}

double settingAsDouble (const juce::var& value)
{
    if (value.isString())
        return numberAtStartOf (value.toString());
    return (double) value;
}
} // namespace quillon
