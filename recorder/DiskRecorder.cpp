#include "recorder/DiskRecorder.h"

DiskRecorder::DiskRecorder()
    : juce::Thread ("Quillon disk")
{
    fifoBuffer.setSize (2, queueCapacity);
    fifoBuffer.clear();
    startThread (juce::Thread::Priority::low);
}

DiskRecorder::~DiskRecorder()
{
    stopThread (3000);
    closeFile();
}

void DiskRecorder::push (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || fifo.getFreeSpace() < numSamples)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    // The queue storage is written only in its free region, which the disk thread does not read.
    auto* const* channels = fifoBuffer.getArrayOfWritePointers();
    juce::FloatVectorOperations::copy (channels[0] + start1, left, size1);
    juce::FloatVectorOperations::copy (channels[1] + start1, right, size1);
    if (size2 > 0)
    {
        juce::FloatVectorOperations::copy (channels[0] + start2, left + size1, size2);
        juce::FloatVectorOperations::copy (channels[1] + start2, right + size1, size2);
    }
    fifo.finishedWrite (size1 + size2);
}

void DiskRecorder::setFolder (const juce::File& folder)
{
    {
        const juce::ScopedLock sl (folderLock);
        pendingFolder = folder;
    }
    reopenRequested.store (true);
}

juce::File DiskRecorder::getFolder() const
{
    const juce::ScopedLock sl (folderLock);
    return pendingFolder;
}

void DiskRecorder::setSampleRate (double newRate)
{
    if (! (newRate > 0.0))
        return;
    if (newRate != sampleRate.load())
    {
        sampleRate.store (newRate);
        reopenRequested.store (true);
    }
}

void DiskRecorder::closeFile()
{
    writer.reset();
    samplesInFile = 0;
}

void DiskRecorder::openNewFile()
{
    closeFile();
}

void DiskRecorder::pruneOldFiles()
{
}

void DiskRecorder::run()
{
    // Until segment files are written, the queue is drained so that it never fills.
    while (! threadShouldExit())
    {
        if (reopenRequested.exchange (false))
        {
            closeFile();
            const juce::ScopedLock sl (folderLock);
            currentFolder = pendingFolder;
        }

        const int ready = fifo.getNumReady();
        if (ready == 0)
        {
            wait (50);
            continue;
        }
        fifo.finishedRead (juce::jmin (ready, 8192));
    }
}
