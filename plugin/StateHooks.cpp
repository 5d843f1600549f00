#include "plugin/QuillonProcessor.h"

void QuillonProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void QuillonProcessor::setStateInformation (const void*, int) {}
