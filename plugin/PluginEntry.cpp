#include "plugin/QuillonProcessor.h"

// The framework's wrappers call this once per instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new quillon::QuillonProcessor();
}
