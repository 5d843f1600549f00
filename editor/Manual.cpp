#include "editor/Manual.h"
#include "platform/DesktopLauncher.h"
#include "platform/UserFolders.h"
#include "wav/ProductName.h"

namespace quillon
{
const char* const manualHtml =
    "<!doctype html><meta charset=\"utf-8\"><title>Quillon Manual</title>\n"
    "<style>body{font:15px system-ui;background:#1c1d20;color:#ddd;max-width:720px;margin:40px auto;padding:0 16px}\n"
    "code{background:#333;padding:1px 5px;border-radius:3px}</style>\n"
    "<h1>Quillon</h1><p>Orvane Audio. Invisible recorder: audio passes unchanged. The strip shows the whole loop;\n"
    "the record line sweeps left to right and wraps, overwriting the oldest audio.</p>\n"
    "<h2>Mouse</h2><ul>\n"
    "<li>Drag: select a region</li><li>Drag the selection: drop a WAV into your DAW or Explorer</li>\n"
    "<li><code>Ctrl</code>+click: pause / resume capture</li><li><code>Alt</code>+hold: preview from that point while held</li>\n"
    "<li><code>Ctrl+Shift</code>+click: zoom in (right-click: zoom out), <code>Ctrl</code>+wheel: zoom</li>\n"
    "<li>Middle drag: scroll when zoomed</li><li>Right-click: menu</li>\n"
    "<li><code>H</code> (or \"Recording History\" in the menu): switch the strip between the loop and the history</li></ul>\n"
    "<h2>History</h2><p>The history shows the auto-save folder as one timeline ending now, clock times along the bottom:\n"
    "each stretch of recording joined, gaps left empty. Select, drag out and <code>Alt</code>-preview as in the loop;\n"
    "a selection over a gap takes the first recording it reaches into. The overview of older files is read in the background.</p>\n"
    "<h2>Auto-save folder</h2><p>30-second WAV files are written in the background. Files older than \"Keep files\"\n"
    "are deleted. Only files starting with <code>Quillon</code> are touched.</p>\n"
    "<h2>Auto Trim</h2><p>Removes silence (below -60 dBFS) at both ends of a dragged clip.</p>";

const char* const socialPageUrl = "https://www.instagram.com/orvaneaudio/";

juce::File manualFile()
{
    // A child of an empty folder would be the file system's root folder: with no temporary
    // folder there is no manual file.
    const auto folder = platform::userTempFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (juce::String (productName) + "_Manual.html");
}

void openManual()
{
    const auto file = manualFile();
    if (file == juce::File())
        return;
    // The framework writes CR LF for every line feed, into a temporary file beside the target
    // that then replaces it, so a copy the user edited or deleted is restored.
    file.replaceWithText (manualHtml);
    platform::openInDesktop (juce::URL (file).toString (false));
}

void openSocialPage()
{
    platform::openInDesktop (socialPageUrl);
}
} // namespace quillon
