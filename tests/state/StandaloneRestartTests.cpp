// The real standalone application, started twice around its framework wrapper's settings file:
// once seeded with non-default settings, it plays through a JACK dummy server, is closed through
// its window as a user closes it, and must have saved every setting back.
#include "state/StateTestSupport.h"
#include "support/Subprocess.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>

using namespace quillon::test;

namespace
{
// A connection to the test's X server. It interns the window-manager atoms that the framework only
// looks up (a bare Xvfb has none, and forgets them when its last client leaves), and it is how the
// test closes the application's window the way a window manager does.
class XConnection
{
public:
    XConnection() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        // The window goes away while it is being nudged; Xlib's default handler would end the test.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
                                  "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_NAME", "_NET_WM_ICON", "_NET_WM_WINDOW_TYPE",
                                  "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "UTF8_STRING" })
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    // The top-level window titled "Quillon" that the process `pid` has mapped, or 0.
    Window windowOf (pid_t pid) const
    {
        const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                    &items, &after, &value) == Success && value != nullptr)
            {
                XWindowAttributes attributes;
                if (items == 1 && (pid_t) *reinterpret_cast<unsigned long*> (value) == pid
                    && XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable
                    && titleOf (children[i]) == "Quillon")
                    found = children[i];
                XFree (value);
            }
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    // WM_NAME, which the framework stores as UTF-8 (XFetchName reads only Latin-1 names).
    std::string titleOf (Window window) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        std::string title;
        if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &items,
                                &after, &value) == Success && value != nullptr)
        {
            if (format == 8)
                title.assign (reinterpret_cast<const char*> (value), items);
            XFree (value);
        }
        return title;
    }

    // What a window manager sends when the user clicks the close button.
    void requestClose (Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

    // Changes a property of the window. The framework reads X events only when its connection
    // has new data, so an event that Xlib had already queued (the close request, sometimes) waits
    // for the next one; on a desktop something always follows, here this does.
    void nudge (Window window) const
    {
        const long value = 1;
        XChangeProperty (display, window, XInternAtom (display, "QUILLON_TEST_NUDGE", False), XA_CARDINAL, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char*> (&value), 1);
        XFlush (display);
    }

private:
    Display* display;
};

// The standalone wrapper's own settings file and its format.
juce::PropertiesFile wrapperSettings()
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Quillon.settings");
    juce::PropertiesFile::Options options;
    options.applicationName = "Quillon";
    options.filenameSuffix = ".settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return juce::PropertiesFile (file, options);
}
} // namespace

TEST (StandaloneRestart, EverySettingIsSavedBackAndTheLoopLengthApplied)
{
    XConnection x;
    ASSERT_TRUE (x.isOpen()) << "no X display";

    // A JACK server of this test's own, which the application finds through the environment.
    JackDummyServer jack ("state");
    ASSERT_TRUE (jack.isRunning());

    // The settings, with a 15-minute loop; the audio setup picks the JACK server.
    auto tree = nonDefaultSettings();
    tree.setProperty ("duration", 900.0, nullptr);
    const auto blob = blobOf (tree);
    {
        auto settings = wrapperSettings();
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioInputDeviceName", "system");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.setAttribute ("audioDeviceBufferSize", 256);
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("filterState", blob.toBase64Encoding());
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    Process app ({ QUILLON_STANDALONE_APP });
    ASSERT_GT (app.pid(), 0);

    // The restored length, at the device's rate: 900 s of two channels of 48 kHz floats.
    EXPECT_TRUE (waitUntil ([&] { return hasMappingOfSize (app.pid(), 900ul * 48000 * 2 * sizeof (float)); }, 20000))
        << "no 15-minute loop in the running application";

    Window window = 0;
    ASSERT_TRUE (waitUntil ([&] { return (window = x.windowOf (app.pid())) != 0; }, 20000)) << "no window";
    x.requestClose (window);
    std::optional<int> exitCode;
    for (int i = 0; i < 100 && ! (exitCode = app.waitForExit (200)); ++i)
        x.nudge (window);
    ASSERT_EQ (exitCode, 0);

    auto settings = wrapperSettings();
    juce::MemoryBlock saved;
    ASSERT_TRUE (saved.fromBase64Encoding (settings.getValue ("filterState")));
    EXPECT_EQ (saved, blob);
    const auto setup = settings.getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");
}
