// The editor on a real window of the X server, rendered through Mesa's OpenGL.
#include "EditorFixture.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

// The framework's GLX context never frees the visual that glXGetVisualFromFBConfig hands it
// (640 bytes per attachment); the leak checker is told so for this program. Matched by the
// library that allocated it, so it holds without a symbolizer.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libX11.so\n";
}

using namespace quillon;
using namespace quillon::test;

namespace
{
// Counts the paints that the OpenGL context's render thread makes.
struct GLCountingEditor : QuillonEditor
{
    using QuillonEditor::QuillonEditor;
    ~GLCountingEditor() override { openGLContext.detach(); } // before this override goes away

    void paint (juce::Graphics& g) override
    {
        if (juce::OpenGLContext::getCurrentContext() != nullptr)
            glPaints.fetch_add (1);
        QuillonEditor::paint (g);
    }

    std::atomic<int> glPaints { 0 };
};
} // namespace

TEST (EditorOpenGL, AttachesOnceRendersThroughTheContextAndDetaches)
{
#if JUCE_LINUX
    // Mesa's software rasteriser without its own worker and shader-cache threads: their
    // synchronisation is invisible to ThreadSanitizer, and the frame is small anyway. Its
    // libraries stay loaded to the end, so what their globals still hold is not taken for a leak.
    setenv ("LP_NUM_THREADS", "0", 1);
    setenv ("MESA_SHADER_CACHE_DISABLE", "true", 1);
    dlopen ("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    dlopen ("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
#endif

    ProcessorHarness h (48000.0, 1.0);
    h.captureSignature (30000);
    h->openGL = true;
    h->uiW = 600;

    auto editor = std::make_unique<GLCountingEditor> (*h);
    editor->setVisible (true);
    editor->addToDesktop (0);
    ASSERT_TRUE (pumpUntil ([&] { return editor->glPaints.load() >= 2; })) << "no frame rendered through OpenGL";

    void* const native = editor->openGLContext.getRawContext();
    ASSERT_NE (native, nullptr);
    editor->updateOpenGL(); // already attached: the same native context goes on rendering
    const int painted = editor->glPaints.load();
    ASSERT_TRUE (pumpUntil ([&] { return editor->glPaints.load() > painted; }));
    EXPECT_EQ (editor->openGLContext.getRawContext(), native);

    h->openGL = false;
    editor->updateOpenGL();
    EXPECT_FALSE (editor->openGLContext.isAttached());
    EXPECT_EQ (editor->openGLContext.getTargetComponent(), nullptr);

    // On again, and the window closed while the render thread is drawing.
    h->openGL = true;
    editor->updateOpenGL();
    const int before = editor->glPaints.load();
    ASSERT_TRUE (pumpUntil ([&] { return editor->glPaints.load() > before; }));
    editor = nullptr;
    EXPECT_EQ (h->getActiveEditor(), nullptr);
}
