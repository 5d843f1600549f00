#pragma once

#include <juce_core/juce_core.h>

namespace quillon::test
{
// Counts the mkdir and open calls this process makes, the framework's included, on paths inside
// one folder, while it lives: failed calls too, which no folder watcher sees. The program links
// with the linker wrapping both calls (-Wl,--wrap=mkdir,--wrap=open). One at a time.
class PathCallCounter
{
public:
    explicit PathCallCounter (const juce::File& folder);
    ~PathCallCounter();

    int mkdirCalls() const;
    int openCalls() const;

    PathCallCounter (const PathCallCounter&) = delete;
    PathCallCounter& operator= (const PathCallCounter&) = delete;
};
} // namespace quillon::test
