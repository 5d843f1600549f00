// Damaged, foreign and hostile blobs: ignored as a whole, promptly, or converted value by value.
#include "StateTestSupport.h"
#include "plugin/StateBlobScreen.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace quillon;
using namespace quillon::test;

namespace
{
// Raw pieces of the framework's stream format, for blobs its writer would never make.
struct RawBlob
{
    RawBlob& string (const char* s)
    {
        return write ([&] (auto& out) { out.writeString (s); });
    }
    RawBlob& count (int n)
    {
        return write ([&] (auto& out) { out.writeCompressedInt (n); });
    }
    RawBlob& value (const juce::var& v)
    {
        return write ([&] (auto& out) { v.writeToStream (out); });
    }
    RawBlob& bytes (std::initializer_list<int> values)
    {
        return write ([&] (auto& out) {
            for (const int b : values)
                out.writeByte ((char) b);
        });
    }

    RawBlob& raw (const char* data, size_t size)
    {
        return write ([&] (auto& out) { out.write (data, size); });
    }

    template <typename Writer>
    RawBlob& write (Writer&& writer)
    {
        writer (*out);
        return *this;
    }
    juce::MemoryBlock block() const { return out->getMemoryBlock(); }

    // Shared by copies, so that a blob can be handed on and written on.
    std::shared_ptr<juce::MemoryOutputStream> out = std::make_shared<juce::MemoryOutputStream>();
};

// A processor holding the non-default settings, with the duration applied.
struct RestoredProcessor
{
    RestoredProcessor()
    {
        restoreState (processor, blobOf (nonDefaultSettings()));
        pumpUntil ([this] { return processor.duration.load() == 120.0; });
    }
    QuillonProcessor processor;
};

juce::MemoryBlock nestedChildren (int depth)
{
    RawBlob b;
    for (int i = 0; i < depth; ++i)
        b.string (i == 0 ? "Quillon" : "c").count (0).count (1);
    return b.string ("c").count (0).count (0).block();
}

// A value of arrays nested `depth` deep, the innermost holding one void element.
RawBlob nestedArrays (RawBlob b, int depth)
{
    for (int i = 0; i < depth; ++i)
        b.count (1).bytes ({ 7 }).count (1);
    return b.count (0);
}

// The start of a real blob, with another width than nonDefaultSettings: the tree type, a property
// count and the 16 properties, written out directly. Whatever the framework's reader makes of a
// blob that starts like this changes the width.
RawBlob settingsStart (int numProperties)
{
    auto settings = nonDefaultSettings();
    settings.setProperty ("uiW", 555, nullptr);
    RawBlob b;
    b.string ("Quillon").count (numProperties);
    for (int i = 0; i < settings.getNumProperties(); ++i)
    {
        const auto name = settings.getPropertyName (i);
        b.string (name.toString().toRawUTF8()).value (settings[name]);
    }
    return b;
}

// The settings and `extra` properties more (a ValueTree would take quadratic time to collect them).
juce::MemoryBlock withExtraProperties (int extra)
{
    auto b = settingsStart (16 + extra);
    for (int i = 0; i < extra; ++i)
        b.string (("extra" + juce::String (i)).toRawUTF8()).value (i);
    return b.count (0).block();
}
} // namespace

TEST (BadBlobs, IgnoredBlobsChangeNothing)
{
    RestoredProcessor r;
    auto& p = r.processor;
    const auto before = saveState (p);

    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;
    blobs.push_back ({ "one byte", RawBlob().bytes ({ 'Q' }).block() });
    blobs.push_back ({ "unterminated type", RawBlob().bytes ({ 'Q', 'u', 'i', 'l', 'l', 'o', 'n' }).block() });
    blobs.push_back ({ "XML", juce::MemoryBlock ("<Quillon uiW=\"800\"/>", 20) });
    blobs.push_back ({ "another tree type", blobOf (juce::ValueTree ("JUCEPrivateData").setProperty ("Bypass", true, nullptr)) });
    juce::ValueTree lowerCase ("quillon");
    lowerCase.copyPropertiesFrom (nonDefaultSettings(), nullptr);
    lowerCase.setProperty ("uiW", 800, nullptr);
    blobs.push_back ({ "lower-case type", blobOf (lowerCase) });

    juce::Random random (20240607);
    for (int i = 0; i < 20; ++i)
    {
        juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 2000 }));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        blobs.push_back ({ "random " + juce::String (i), noise });
    }

    // Every truncation of a real blob: the framework would read the front part as a whole tree.
    const auto real = blobOf (juce::ValueTree ("Quillon").setProperty ("uiW", 800, nullptr).setProperty ("folder", "", nullptr));
    for (size_t n = 1; n < real.getSize(); ++n)
        blobs.push_back ({ "first " + juce::String ((int) n) + " bytes", juce::MemoryBlock (real.getData(), n) });

    for (const auto& [what, blob] : blobs)
    {
        restoreState (p, blob);
        EXPECT_EQ (saveState (p), before) << what;
    }
    p.setStateInformation (nullptr, 0);
    p.setStateInformation (before.getData(), 0);
    p.setStateInformation (before.getData(), -1);

    runPendingMessages();
    EXPECT_EQ (saveState (p), before);
    EXPECT_EQ (p.duration.load(), 120.0);
}

TEST (BadBlobs, CountsAndLengthsTheBlobCannotHoldAreRejectedBeforeTheFrameworkReadsThem)
{
    RestoredProcessor r;
    auto& p = r.processor;
    const auto before = saveState (p);

    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;
    // Without the screen: about 100 s of reading properties that are not there.
    blobs.push_back ({ "property count 2^31-1", RawBlob().string ("Quillon").count (std::numeric_limits<int>::max()).block() });
    blobs.push_back ({ "property count beyond the properties", settingsStart (17).block() });
    // Without the screen: read as a tree without properties, so every setting falls to its default.
    blobs.push_back ({ "negative property count", RawBlob().string ("Quillon").count (-1).count (0).block() });
    // The framework negates INT_MIN here.
    blobs.push_back ({ "count of -2^31", RawBlob().string ("Quillon").bytes ({ 0x84, 0, 0, 0, 0x80 }).count (0).block() });
    blobs.push_back ({ "count of five bytes", RawBlob().string ("Quillon").bytes ({ 5, 1, 0, 0, 0, 0 }).count (0).block() });
    // Without the screen: 12 GB reserved for children at once; a failed reservation is written to.
    blobs.push_back ({ "child count 10^9", settingsStart (16).count (1000000000).block() });
    // Without the screen: two billion array elements made up from nothing, until memory runs out.
    blobs.push_back ({ "array count 2*10^9", settingsStart (17).string ("a").count (2).bytes ({ 7 }).count (2000000000).count (0).block() });
    // Without the screen: 2 GB allocated for the value up front.
    blobs.push_back ({ "binary length 2*10^9", settingsStart (17).string ("b").count (2000000000).bytes ({ 8 }).count (0).block() });
    blobs.push_back ({ "string length beyond the blob", settingsStart (17).string ("s").count (1000).bytes ({ 5, 'x', 0 }).count (0).block() });
    blobs.push_back ({ "negative value length", settingsStart (17).string ("s").count (-5).count (0).block() });
    blobs.push_back ({ "empty property name", settingsStart (17).string ("").count (0).block() });
    // Without the screen: one level of recursion per 5 bytes; 20000 levels overflow a 1 MB stack.
    blobs.push_back ({ "children 20000 deep", nestedChildren (20000) });
    blobs.push_back ({ "children one level too deep", nestedChildren (quillon::maxStateBlobDepth + 1) });
    // Without the screen: each property is looked up among all before it; 3 s for 100000 of them.
    blobs.push_back ({ "100000 properties", withExtraProperties (100000) });
    blobs.push_back ({ "one item too many", withExtraProperties (quillon::maxStateBlobItems - 16 + 1) });
    // Without the screen: one level of recursion per 3 bytes.
    blobs.push_back ({ "arrays 20000 deep", nestedArrays (settingsStart (17).string ("a"), 20000).count (0).block() });
    blobs.push_back ({ "arrays one level too deep", nestedArrays (settingsStart (17).string ("a"), quillon::maxStateBlobDepth + 1).count (0).block() });
    auto manyElements = settingsStart (17).string ("a").count (1).bytes ({ 7 }).count (quillon::maxStateBlobItems);
    for (int i = 0; i < quillon::maxStateBlobItems; ++i)
        manyElements.count (0);
    blobs.push_back ({ "array elements beyond the item budget", manyElements.count (0).block() });
    blobs.push_back ({ "negative array count", settingsStart (17).string ("a").count (1).bytes ({ 7 }).count (-1).count (0).block() });

    for (const auto& [what, blob] : blobs)
    {
        restoreState (p, blob);
        EXPECT_EQ (saveState (p), before) << what;
    }
}

TEST (BadBlobs, APropertyNamedTwiceRefusesTheBlob)
{
    RestoredProcessor r;
    auto& p = r.processor;
    const auto before = saveState (p);

    // The reader keeps a name's bytes as they are, but names are compared character by character,
    // so an overlong encoding of "W" still names the same property.
    const char overlongUiW[] = "ui\xc1\x97";
    ASSERT_EQ (juce::Identifier ("uiW"), juce::Identifier (juce::String::fromUTF8 (overlongUiW, (int) sizeof (overlongUiW))));

    const juce::var emptyBinary { juce::MemoryBlock() };
    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;
    // Without the screen: the second value is compared with the first, a memcmp of two null pointers.
    blobs.push_back ({ "a property named twice, each an empty binary value",
                       RawBlob().string ("Quillon").count (2).string ("uiW").value (emptyBinary).string ("uiW").value (emptyBinary).count (0).block() });
    blobs.push_back ({ "uiW named twice", settingsStart (17).string ("uiW").value (640).count (0).block() });
    blobs.push_back ({ "uiW named twice, once overlong", settingsStart (17).raw (overlongUiW, sizeof (overlongUiW)).value (640).count (0).block() });
    blobs.push_back ({ "a child naming a property twice",
                       settingsStart (16).count (1).string ("Child").count (2).string ("k").value (1).string ("k").value (2).count (0).block() });

    for (const auto& [what, blob] : blobs)
    {
        restoreState (p, blob);
        EXPECT_EQ (saveState (p), before) << what;
    }
}

TEST (BadBlobs, KeysOfAnyTypeThatThisCodeDoesNotKnowAreIgnored)
{
    // As a later version might add them: every value type of the stream format, as an extra key
    // of the settings tree and of a child.
    const std::pair<const char*, RawBlob> values[] = {
        { "void", RawBlob().value (juce::var()) },
        { "64-bit int", RawBlob().value ((juce::int64) 1 << 40) },
        { "array", RawBlob().value (juce::Array<juce::var> { 640, "x", juce::Array<juce::var> { 1.5, juce::var() } }) },
        { "empty array", RawBlob().value (juce::Array<juce::var>()) },
        { "binary", RawBlob().value (juce::var (juce::MemoryBlock ("\x89PNG", 4))) },
        { "empty binary", RawBlob().value (juce::var (juce::MemoryBlock())) },
        { "undefined", RawBlob().value (juce::var::undefined()) },
        { "a type the reader does not know", RawBlob().count (4).bytes ({ 99, 1, 2, 3 }) },
        { "nested arrays", nestedArrays (RawBlob(), quillon::maxStateBlobDepth - 1) },
    };
    const auto expected = blobOf (nonDefaultSettings());
    for (const auto& [type, value] : values)
    {
        const auto bytes = value.block();
        const auto asBytes = [&] (RawBlob b) { return b.raw (static_cast<const char*> (bytes.getData()), bytes.getSize()); };
        const std::pair<juce::String, juce::MemoryBlock> blobs[] = {
            { juce::String ("an extra key as ") + type, asBytes (settingsStart (17).string ("futureSetting")).count (0).block() },
            { juce::String ("a child's key as ") + type,
              asBytes (settingsStart (16).count (1).string ("Child").count (1).string ("k")).count (0).block() },
        };
        for (const auto& [what, blob] : blobs)
        {
            QuillonProcessor p;
            restoreState (p, blob);
            ASSERT_TRUE (pumpUntil ([&] { return p.duration.load() == 120.0; })) << what;
            // settingsStart's width, and every other setting as saved.
            EXPECT_EQ (p.uiW.load(), 555) << what;
            p.uiW = (int) nonDefaultSettings()["uiW"];
            EXPECT_EQ (saveState (p), expected) << what;
        }
    }
}

TEST (BadBlobs, WellFormedExtrasAreReadAndIgnored)
{
    auto tree = nonDefaultSettings();
    tree.setProperty ("uiW", 777, nullptr);
    tree.setProperty ("futureSetting", "x", nullptr);
    tree.setProperty ("futureLevel", 0.5, nullptr);
    tree.appendChild (juce::ValueTree ("Child").setProperty ("k", 1, nullptr).setProperty ("uiW", false, nullptr), nullptr);

    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;
    blobs.push_back ({ "extras", blobOf (tree) });
    // The VST3 wrapper appends its own data after the tree.
    auto trailing = blobOf (tree);
    trailing.append ("\0\0\0\0\0\0\0\0JUCEPrivateData", 23);
    blobs.push_back ({ "bytes after the tree", trailing });
    blobs.push_back ({ "children as deep as allowed", nestedChildren (quillon::maxStateBlobDepth) });
    blobs.push_back ({ "as many items as allowed", withExtraProperties (quillon::maxStateBlobItems - 16) });

    for (const auto& [what, blob] : blobs)
    {
        QuillonProcessor p;
        p.uiW = 1;
        restoreState (p, blob);
        EXPECT_NE (p.uiW.load(), 1) << what;
    }
}

TEST (BadBlobs, ValuesOfAnotherTypeAreConverted)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* key;
        juce::var stored;
        double expected;
        std::function<double (QuillonProcessor&)> member;
    };
    const auto uiW = [] (QuillonProcessor& p) { return (double) p.uiW.load(); };
    const auto fps = [] (QuillonProcessor& p) { return (double) p.fps.load(); };
    const auto theme = [] (QuillonProcessor& p) { return (double) p.theme.load(); };
    const auto bitDepth = [] (QuillonProcessor& p) { return (double) p.recorder.bitDepth.load(); };
    const auto mute = [] (QuillonProcessor& p) { return p.muteOutput.load() ? 1.0 : 0.0; };
    const auto trim = [] (QuillonProcessor& p) { return p.autoTrim.load() ? 1.0 : 0.0; };
    const auto keep = [] (QuillonProcessor& p) { return p.recorder.keepMinutes.load(); };
    const auto gain = [] (QuillonProcessor& p) { return (double) p.displayGain.load(); };

    const Case cases[] = {
        { "uiW", "800", 800, uiW },
        { "uiW", " -12px", -12, uiW },
        { "uiW", 1234.9, 1234, uiW },
        { "uiW", true, 1, uiW },
        // Where the framework's own conversion overflows, the result is still defined.
        { "fps", "-2147483648", std::numeric_limits<int>::min(), fps },
        { "fps", "4294967297", 1, fps },
        { "theme", 1.0e12, std::numeric_limits<int>::max(), theme },
        { "theme", -1.0e12, std::numeric_limits<int>::min(), theme },
        { "theme", std::numeric_limits<double>::quiet_NaN(), 0, theme },
        { "bitDepth", "abc", 0, bitDepth },
        { "muteOutput", 1, 1, mute },
        { "muteOutput", "yes", 1, mute },
        { "muteOutput", " TRUE ", 1, mute },
        { "muteOutput", 0.5, 1, mute },
        { "muteOutput", "-2147483648", 1, mute },
        { "autoTrim", "0", 0, trim },
        { "autoTrim", "off", 0, trim },
        { "keepMinutes", "2.5", 2.5, keep },
        { "keepMinutes", " +7.25e1min", 72.5, keep },
        { "keepMinutes", "1e99999999999", inf, keep },
        { "keepMinutes", "-1e99999999999", -inf, keep },
        { "keepMinutes", "1e-99999999999", 0.0, keep },
        { "keepMinutes", "inf", inf, keep },
        { "keepMinutes", "none", 0.0, keep },
        { "keepMinutes", 3, 3.0, keep },
        { "displayGain", "1e300", (double) std::numeric_limits<float>::infinity(), gain },
        // Types this code never writes, as the framework converts them.
        { "uiW", (juce::int64) 640, 640, uiW },
        { "uiW", juce::var(), 0, uiW },
        { "uiW", juce::Array<juce::var> { 640 }, 0, uiW },
        { "fps", juce::var (juce::MemoryBlock ("ab", 2)), 0, fps },
        { "muteOutput", (juce::int64) 1 << 40, 1, mute },
        { "muteOutput", juce::var (juce::MemoryBlock ("ab", 2)), 0, mute },
        { "autoTrim", juce::var(), 0, trim },
        { "keepMinutes", (juce::int64) 90, 90.0, keep },
        { "keepMinutes", juce::Array<juce::var> { 90.0 }, 0.0, keep },
    };

    for (const auto& c : cases)
    {
        QuillonProcessor p;
        auto tree = nonDefaultSettings();
        tree.setProperty (c.key, c.stored, nullptr);
        restoreState (p, blobOf (tree));
        EXPECT_EQ (c.member (p), c.expected) << c.key << " = " << c.stored.toString();
    }

    // The duration too, once the message thread has applied it.
    QuillonProcessor p;
    auto tree = nonDefaultSettings();
    tree.setProperty ("duration", "45", nullptr);
    restoreState (p, blobOf (tree));
    EXPECT_TRUE (pumpUntil ([&] { return p.duration.load() == 45.0; }));
}

TEST (BadBlobs, AFolderPathThatIsNotUtf8SwitchesRecordingOff)
{
    // The framework would keep the raw bytes in the folder but save only what comes before them.
    const char path[] = "/tmp/takes\x80\xdc/more";
    const auto blob = RawBlob().string ("Quillon").count (2).string ("folder").count ((int) sizeof (path) + 1).bytes ({ 5 }).raw (path, sizeof (path)).string ("uiW").value (640).count (0).block();
    QuillonProcessor p;
    restoreState (p, blob);
    EXPECT_EQ (p.uiW.load(), 640);
    EXPECT_EQ (p.recorder.getFolder(), juce::File());
}
