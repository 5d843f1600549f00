#pragma once

#include "support/ScopedEnvironment.h"
#include "support/Waiting.h"

#include <juce_core/juce_core.h>

namespace quillon::test
{
// A stand-in for the desktop's opener: an "xdg-open" script in a folder of its own, put first on
// PATH for the lifetime of the object. Each run records its arguments and what its standard
// input, output and error are, and then waits until it is released (or a minute has passed), so a
// test can tell whether the launcher waited for it.
class FakeOpener
{
public:
    explicit FakeOpener (const juce::File& scratch)
        : folder (scratch.getChildFile ("opener-bin")), path ("PATH", folder.getFullPathName().toRawUTF8())
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        // The arguments are written NUL-separated after their count; "$@" hands each on unchanged.
        script.replaceWithText ("#!/bin/sh\n"
                                "PATH=/usr/bin:/bin\n"
                                "dir=$(dirname \"$0\")\n"
                                "streams=\"$(readlink /proc/$$/fd/0)\n$(readlink /proc/$$/fd/1)\n$(readlink /proc/$$/fd/2)\"\n"
                                "printf '%s\\n' \"$streams\" > \"$dir/streams\"\n"
                                "printf '%s\\0' \"$#\" \"$@\" > \"$dir/args.part\" && mv \"$dir/args.part\" \"$dir/args\"\n"
                                "i=0\n"
                                "while [ ! -e \"$dir/release\" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n"
                                "touch \"$dir/finished\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);
    }

    ~FakeOpener() { release(); }

    // True once a run has recorded its arguments.
    bool waitForRun() const
    {
        return waitFor ([this] { return argsFile().existsAsFile(); });
    }

    // The arguments of the last run, without the program name.
    juce::StringArray arguments() const
    {
        juce::MemoryBlock data;
        argsFile().loadFileAsData (data);
        juce::StringArray fields;
        const char* p = static_cast<const char*> (data.getData());
        for (size_t start = 0, i = 0; i < data.getSize(); ++i)
            if (p[i] == 0)
            {
                fields.add (juce::String::fromUTF8 (p + start, (int) (i - start)));
                start = i + 1;
            }
        if (fields.isEmpty() || fields[0].getIntValue() != fields.size() - 1)
            return { "<malformed record>" };
        fields.remove (0);
        return fields;
    }

    // Where the last run's standard input, output and error led (one path each, in that order).
    juce::StringArray streams() const
    {
        return juce::StringArray::fromLines (folder.getChildFile ("streams").loadFileAsString().trimEnd());
    }

    bool hasFinished() const { return folder.getChildFile ("finished").existsAsFile(); }

    // Lets a waiting run end, and forgets what it recorded.
    void release()
    {
        folder.getChildFile ("release").create();
        if (argsFile().existsAsFile())
            waitFor ([this] { return hasFinished(); });
        argsFile().deleteFile();
        folder.getChildFile ("streams").deleteFile();
        folder.getChildFile ("finished").deleteFile();
        folder.getChildFile ("release").deleteFile();
    }

private:
    juce::File argsFile() const { return folder.getChildFile ("args"); }

    juce::File folder;
    ScopedEnvironment path;
};
} // namespace quillon::test
