#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
// A restored setting converted to the type of its member the way the framework's var conversion
// does it, but with a defined result for every value a damaged blob can hold. The framework's own
// conversion is undefined for a double outside the int range or not a number (which give the
// nearest int here, and 0), for a string such as "-2147483648" whose digits overflow its int
// arithmetic (which wraps here), and for a string whose exponent overflows its number parser
// (which gives infinity here, or 0 for a negative exponent).
int settingAsInt (const juce::var& value);
bool settingAsBool (const juce::var& value);
double settingAsDouble (const juce::var& value);
} // namespace quillon
