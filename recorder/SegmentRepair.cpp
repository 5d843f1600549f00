#include "recorder/SegmentRepair.h"

namespace quillon
{
namespace
{
bool hasTagAt (const juce::File& file, juce::int64 position, const char* tag)
{
    juce::FileInputStream in (file);
    char read[4] = {};
    return in.openedOk() && in.setPosition (position) && in.read (read, 4) == 4 && std::memcmp (read, tag, 4) == 0;
}
} // namespace

void keepOnlyFramesOnDisk (const juce::File& file, juce::int64 dataStart, int bytesPerFrame)
{
    const juce::int64 size = file.getSize();
    const juce::int64 frames = bytesPerFrame > 0 && size > dataStart ? (size - dataStart) / bytesPerFrame : 0;
    if (frames == 0)
    {
        file.deleteFile();
        return;
    }

    // Only the plain RIFF layout is patched; anything else is left as the writer made it.
    if (! hasTagAt (file, 0, "RIFF") || ! hasTagAt (file, dataStart - 8, "data"))
        return;

    const juce::int64 dataBytes = frames * bytesPerFrame;
    if (dataBytes > 0xffffffffLL - dataStart)
        return;

    juce::FileOutputStream out (file);
    if (out.failedToOpen())
        return;
    out.setPosition (dataStart + dataBytes);
    out.truncate();
    out.setPosition (4);
    out.writeInt ((int) (juce::uint32) (dataStart - 8 + dataBytes));
    out.setPosition (dataStart - 4);
    out.writeInt ((int) (juce::uint32) dataBytes);
    out.flush();
}
} // namespace quillon
