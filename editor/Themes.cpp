/*
 * Holds the fixed colour schemes and turns a stored number into one of them. The table is
 * constant, so references to its rows stay valid while the program runs.
 */
#include "editor/Themes.h"

namespace quillon
{
// Moving or inserting a row changes the colours that stored indices give. The array size must
// match the rows: a missing one would have a null name.
const std::array<Theme, 10> themeTable { {
    { "Graphite", juce::Colour (0xFF1C1D20), juce::Colour (0xFFB4BCC8), juce::Colour (0xFFB4BCC8), juce::Colour (0xFFFFFFFF) },
    { "Cyan Night", juce::Colour (0xFF0F1418), juce::Colour (0xFF35D6E8), juce::Colour (0xFF35D6E8), juce::Colour (0xFFFFFFFF) },
    { "Midnight Blue", juce::Colour (0xFF0D1222), juce::Colour (0xFF5B9DFF), juce::Colour (0xFF5B9DFF), juce::Colour (0xFFFFD166) },
    { "Teal", juce::Colour (0xFF0E1A19), juce::Colour (0xFF2EE6B0), juce::Colour (0xFF2EE6B0), juce::Colour (0xFFFFFFFF) },
    { "Amber", juce::Colour (0xFF17130C), juce::Colour (0xFFFFB547), juce::Colour (0xFFFFB547), juce::Colour (0xFFFFFFFF) },
    { "Crimson", juce::Colour (0xFF170E10), juce::Colour (0xFFFF5470), juce::Colour (0xFFFF5470), juce::Colour (0xFFFFFFFF) },
    { "Violet", juce::Colour (0xFF130F1C), juce::Colour (0xFFB07CFF), juce::Colour (0xFFB07CFF), juce::Colour (0xFF7CF3FF) },
    { "Lime", juce::Colour (0xFF111509), juce::Colour (0xFFB6F23A), juce::Colour (0xFFB6F23A), juce::Colour (0xFFFFFFFF) },
    { "Mono", juce::Colour (0xFF000000), juce::Colour (0xFFE6E6E6), juce::Colour (0xFFFFFFFF), juce::Colour (0xFFFF4040) },
    { "Light Studio", juce::Colour (0xFFECEEF1), juce::Colour (0xFF2A5BD7), juce::Colour (0xFF2A5BD7), juce::Colour (0xFFE0303A) },
} };

const Theme& themeFor (int index) noexcept
{
    // Index -1 gives row 0 and index 10 gives row 9.
    return themeTable[(size_t) juce::jlimit (0, (int) themeTable.size() - 1, index)];
}

bool isLight (const Theme& theme) noexcept
{
    // Brightness follows the largest channel: about 0.95 for Light Studio, under 0.14 for the
    // other rows.
    return theme.background.getBrightness() > 0.5f;
}
} // namespace quillon
