// The standalone window on screens of common sizes, each an X server of the test's own: a stored
// size that does not fit opens at the largest size of its proportions that does, with the title
// bar and its buttons on the screen, and stays stored for a larger screen.
#include "plugin/StateTestSupport.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace quillon::test;

namespace
{
struct Opening
{
    juce::Rectangle<int> window; // on the screen, the title bar and borders included
    int storedW = 0, storedH = 0; // what the settings file holds once it has closed
};

// Starts the standalone on a screen of the given size, waits for its window to be on the
// screen, takes a picture of the screen and closes the window as a user does.
Opening openOnScreen (int width, int height, const juce::String& pictureName)
{
    Opening opening;
    const XServer screen (width, height);
    EXPECT_TRUE (screen.isRunning()) << "no X server of " << width << " x " << height;
    if (! screen.isRunning())
        return opening;
    XConnection x;
    Standalone app;
    const auto window = app.waitForWindow (x);
    EXPECT_NE (window, 0u) << "no window";
    if (window == 0)
        return opening;

    const juce::Rectangle<int> onScreen (0, 0, width, height);
    // From the moment it is shown.
    EXPECT_TRUE (onScreen.contains (x.boundsOf (window)))
        << "the window " << x.boundsOf (window).toString() << " is not on the screen";
    // Pictures of the whole screen until the window is drawn, to its far corners.
    const juce::File picture (juce::String (QUILLON_PICTURE_DIR) + "/" + pictureName + ".png");
    const auto drawnAt = [] (const juce::Image& image, juce::Point<int> p) {
        return image.isValid() && image.getPixelAt (p.x, p.y).getBrightness() > 0.05f;
    };
    const auto bounds = x.boundsOf (window);
    EXPECT_TRUE (waitFor ([&] {
        if (! runTool ({ "import", "-window", "root", picture.getFullPathName() }))
            return false;
        const auto image = juce::ImageFileFormat::loadFrom (picture);
        return drawnAt (image, bounds.getTopLeft() + juce::Point<int> (2, 2))
            && drawnAt (image, bounds.getBottomRight() - juce::Point<int> (3, 3));
    },
                          10000))
        << "the window is not drawn to its corners in " << picture.getFullPathName();
    opening.window = x.boundsOf (window); // still the same once drawn
    std::printf ("%d x %d screen: window %s, picture %s\n", width, height, opening.window.toString().toRawUTF8(),
                 picture.getFullPathName().toRawUTF8());
    EXPECT_EQ (app.closeWindow (x), 0);

    const auto saved = treeOf (savedPluginState());
    opening.storedW = saved["uiW"];
    opening.storedH = saved["uiH"];
    return opening;
}
} // namespace

TEST (StandaloneWindowFit, TooBigForTheScreenOpensAsLargeAsFitsAndKeepsTheStoredSize)
{
    wrapperSettingsFile().deleteFile();

    // A first start at the default 1600 x 120 on a large screen: the stored size, and with it what
    // the window adds around the editor (title bar, borders, the muted input's notice).
    const auto large = openOnScreen (1920, 1080, "window-first-start-1920x1080");
    const int extraW = large.window.getWidth() - 1600, extraH = large.window.getHeight() - 120;
    ASSERT_GE (extraW, 0);
    ASSERT_LT (extraW, 100);
    ASSERT_GT (extraH, 0);
    ASSERT_LT (extraH, 200);

    struct Case
    {
        int screenW, screenH, storedW, storedH;
    };
    // The default strip on two small screens, a tall strip held back by the screen's height, and
    // the default strip again on the large screen after the small ones.
    for (const auto c : { Case { 1280, 720, 1600, 120 }, Case { 1024, 768, 1600, 120 }, Case { 1920, 1080, 1600, 120 },
                          Case { 1024, 768, 1000, 800 } })
    {
        SCOPED_TRACE (juce::String (c.screenW) + " x " + juce::String (c.screenH) + " screen, stored "
                      + juce::String (c.storedW) + " x " + juce::String (c.storedH));
        if (c.storedW != 1600)
        {
            juce::ValueTree tree ("Quillon");
            tree.setProperty ("uiW", c.storedW, nullptr).setProperty ("uiH", c.storedH, nullptr);
            auto settings = wrapperSettings();
            settings.setValue ("filterState", blobOf (tree).toBase64Encoding());
            ASSERT_TRUE (settings.saveIfNeeded());
        }
        const auto opened = openOnScreen (c.screenW, c.screenH,
                                          "window-" + juce::String (c.storedW) + "x" + juce::String (c.storedH) + "-on-"
                                              + juce::String (c.screenW) + "x" + juce::String (c.screenH));
        const int editorW = opened.window.getWidth() - extraW, editorH = opened.window.getHeight() - extraH;
        const bool fits = c.storedW + extraW <= c.screenW && c.storedH + extraH <= c.screenH;
        if (fits)
        {
            EXPECT_EQ (editorW, c.storedW);
            EXPECT_EQ (editorH, c.storedH);
        }
        else
        {
            // As large as fits: one side meets the screen's edge, and the proportions hold to a pixel.
            EXPECT_TRUE (opened.window.getWidth() == c.screenW || opened.window.getHeight() == c.screenH)
                << opened.window.toString();
            EXPECT_NEAR (editorH, (double) editorW * c.storedH / c.storedW, 1.0) << editorW << " x " << editorH;
        }
        EXPECT_EQ (opened.storedW, c.storedW);
        EXPECT_EQ (opened.storedH, c.storedH);
    }
}
