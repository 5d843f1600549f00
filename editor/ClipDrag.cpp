/*
 * Wraps the framework's external file drag in a callable that keeps only a reference to its source
 * component.
 */
#include "editor/ClipDrag.h"

namespace quillon
{
ClipDrag externalFileDrag (juce::Component& source)
{
    return [&source] (const juce::File& clip) {
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ clip.getFullPathName() }, false, &source);
    };
}
} // namespace quillon
