/*
 * Runs one LV2 plug-in in-process and keeps all that it is handed in a single Impl. Constructing
 * an Impl loads the bundles, describes the plug-in, then instantiates it, connects its ports to
 * buffers inside the Impl and activates it. From then on data moves through those buffers: callers
 * fill the inputs, run processes a block in place and the outputs are read back. State and editor
 * calls reach the same running instance, and they share one URI map, so a number means the same
 * thing to each of them. The public methods mostly forward to the Impl and, apart from isValid,
 * info and the editor calls, count on an instance that was created.
 */
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace quillon::test
{
namespace
{
// URIs and their numbers for the host and the plug-in; urid n is uris[n - 1].
class UridMap
{
public:
    // Both features carry this object's address as their handle, so the map has to stay where it
    // was built. The lambdas capture nothing, which lets them convert to the plain C function
    // pointers that LV2 expects.
    UridMap()
    {
        mapFeature = { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
        unmapFeature = { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMap*> (h)->unmap (urid); } };
    }

    // Looks the URI up before adding it, so the same URI gets the same number each time. Numbers
    // start at 1 because LV2 keeps 0 for "no URID": the first URI is stored at index 0 and
    // returned as 1.
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto it = std::find (uris.begin(), uris.end(), uri);
        if (it != uris.end())
            return (LV2_URID) (it - uris.begin()) + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID urid)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The range check covers 0 as well as numbers not handed out yet. With three URIs stored,
        // 3 gives uris[2], while 0 and 4 give null.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    std::mutex lock;
    std::deque<std::string> uris; // a deque keeps the strings that unmap handed out in place
};

// For nodes that lilv hands over to the caller: the text is copied before the node is freed. A
// null node, such as the name of an author the bundle does not give, becomes an empty string.
std::string takeString (LilvNode* node)
{
    std::string s = node != nullptr ? lilv_node_as_string (node) : "";
    lilv_node_free (node);
    return s;
}

// Copies each string out and then frees the whole collection, so the result does not depend on
// lilv's memory.
std::vector<std::string> takeStrings (LilvNodes* nodes)
{
    std::vector<std::string> result;
    LILV_FOREACH (nodes, i, nodes)
    result.emplace_back (lilv_node_as_string (lilv_nodes_get (nodes, i)));
    lilv_nodes_free (nodes);
    return result;
}

// The size of each event buffer, also announced to the plug-in as the sequence size. As a multiple
// of 8 it divides evenly into 2048 64-bit words.
constexpr size_t eventBufferBytes = 16384;
} // namespace

struct Lv2Instance::Impl
{
    UridMap urids;
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    Lv2PluginInfo info;

    // The options hold the addresses of these three values, not copies, so they must live as long
    // as the instance.
    int32_t maxBlock = 0, minBlock = 1, sequenceSize = (int32_t) eventBufferBytes;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStore;
    // Pointers into featureStore with a null at the end, the form LV2 takes. The state calls pass
    // the same array again, so neither vector may change after instantiate has filled them.
    std::vector<const LV2_Feature*> features;

    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<uint64_t> eventsIn, eventsOut; // 8-byte aligned atom sequences
    std::vector<int> eventInPorts, eventOutPorts;
    // Connected straight to the ports with those symbols. Latency starts at -1, so a reported 0
    // shows that the plug-in wrote it.
    float latency = -1.0f, freeWheeling = 0.0f, enabled = 1.0f;
    std::vector<float> otherControls;

    // Mapped once before the instance exists, so that run can compare numbers without taking the
    // map's lock.
    LV2_URID sequenceUrid = 0, chunkUrid = 0, objectUrid = 0, stateChangedUrid = 0;
    int stateChanges = 0;

    // The editor: the host's window, the UI library and the UI instance inside the window.
    Display* display = nullptr;
    Window window = 0;
    void* uiLibrary = nullptr;
    const LV2UI_Descriptor* uiDescriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* uiIdle = nullptr;

    Impl (const std::string& lv2Path, const std::string& pluginUri, double sampleRate, int maxBlockSize)
    {
        maxBlock = maxBlockSize;
        auto* pathNode = lilv_new_string (world, lv2Path.c_str());
        // The search path has to be set before lilv_world_load_all, which is what reads it.
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, pathNode);
        lilv_node_free (pathNode);
        lilv_world_load_all (world);

        auto* uriNode = lilv_new_uri (world, pluginUri.c_str());
        // The plug-in belongs to the world and must not be freed here. If the URI is not found it
        // is null, the constructor stops, and instance stays null, which isValid reports.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
        lilv_node_free (uriNode);
        if (plugin == nullptr)
            return;
        describe();
        instantiate (sampleRate);
    }

    // Tears down in order of dependence: the editor holds the instance's handle, so it goes first,
    // and the instance goes before the world its plug-in came from. The buffers are members,
    // destroyed after this body, so the ports stay connected to live memory until the instance is
    // gone.
    ~Impl()
    {
        closeEditor();
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    // Fills info from the bundle's data alone, before there is an instance. Nodes that lilv keeps
    // are read with lilv_node_as_uri or lilv_node_as_string and left alone; those it hands over go
    // through takeString or takeStrings, which free them.
    void describe()
    {
        info.uri = lilv_node_as_uri (lilv_plugin_get_uri (plugin));
        info.name = takeString (lilv_plugin_get_name (plugin));
        info.author = takeString (lilv_plugin_get_author_name (plugin));
        info.bundleUri = lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin));
        info.binaryUri = lilv_node_as_uri (lilv_plugin_get_library_uri (plugin));
        info.requiredFeatures = takeStrings (lilv_plugin_get_required_features (plugin));
        auto* uis = lilv_plugin_get_uis (plugin);
        LILV_FOREACH (uis, i, uis)
        info.uiUris.emplace_back (lilv_node_as_uri (lilv_ui_get_uri (lilv_uis_get (uis, i))));
        lilv_uis_free (uis);

        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* supports = lilv_new_uri (world, LV2_ATOM__supports);
        for (uint32_t i = 0, n = lilv_plugin_get_num_ports (plugin); i < n; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            Lv2PortInfo p;
            p.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            p.name = takeString (lilv_port_get_name (plugin, port));
            p.isInput = lilv_port_is_a (plugin, port, inputClass);
            p.isAudio = lilv_port_is_a (plugin, port, audioClass);
            p.isControl = lilv_port_is_a (plugin, port, controlClass);
            p.isAtom = lilv_port_is_a (plugin, port, atomClass);
            if (p.isAtom)
                p.supports = takeStrings (lilv_port_get_value (plugin, port, supports));
            // Ports are added in index order, so info.ports[i] is the plug-in's port i. The
            // connecting loop in instantiate relies on this.
            info.ports.push_back (p);
        }
        for (auto* node : { inputClass, audioClass, controlClass, atomClass, supports })
            lilv_node_free (node);
    }

    void instantiate (double sampleRate)
    {
        const auto intType = urids.map (LV2_ATOM__Int);
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        // The whole store is built before any pointer into it is taken, because growing it later
        // would move the features. Bounded block length is a bare promise without data: no run is
        // longer than maxBlock.
        featureStore = { { LV2_URID__map, &urids.mapFeature },
                         { LV2_URID__unmap, &urids.unmapFeature },
                         { LV2_OPTIONS__options, options.data() },
                         { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        for (auto& f : featureStore)
            features.push_back (&f);
        features.push_back (nullptr);
        sequenceUrid = urids.map (LV2_ATOM__Sequence);
        chunkUrid = urids.map (LV2_ATOM__Chunk);
        objectUrid = urids.map (LV2_ATOM__Object);
        stateChangedUrid = urids.map (LV2_STATE__StateChanged);

        // Null when the plug-in cannot be loaded or refuses to start. The buffers then stay empty
        // and nothing is activated, so a non-null instance means an activated one once
        // construction is over.
        instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
        if (instance == nullptr)
            return;

        eventsIn.assign (eventBufferBytes / 8, 0);
        eventsOut.assign (eventBufferBytes / 8, 0);
        otherControls.assign (info.ports.size(), 0.0f);
        for (uint32_t i = 0; i < info.ports.size(); ++i)
        {
            const auto& p = info.ports[i];
            // Any port not picked out below gets its own float, which starts at 0, so no port is
            // left unconnected. The vector has its final size already, and the address stays
            // valid.
            void* data = &otherControls[i];
            if (p.isAudio)
            {
                auto& buffers = p.isInput ? audioIn : audioOut;
                // Adding a channel may move the inner vectors, but a moved vector keeps its
                // storage, so pointers connected for earlier channels still hold.
                buffers.emplace_back ((size_t) maxBlock, 0.0f);
                data = buffers.back().data();
            }
            else if (p.isAtom)
                data = p.isInput ? eventsIn.data() : eventsOut.data();
            else if (p.symbol == "latency")
                data = &latency;
            else if (p.symbol == "freeWheeling")
                data = &freeWheeling;
            else if (p.symbol == "enabled")
                data = &enabled;
            lilv_instance_connect_port (instance, i, data);
        }
        lilv_instance_activate (instance);
    }

    // Expects an existing instance and at most maxBlock frames, the length of each audio buffer.
    // Both event headers are rewritten for each block because the plug-in overwrites the output's.
    void run (int numFrames)
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (eventsIn.data());
        // An atom's size leaves out its own header. Counting just the sequence body, with its unit
        // and pad, describes a sequence without events.
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->atom.type = sequenceUrid;
        in->body.unit = 0;
        in->body.pad = 0;
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (eventsOut.data());
        // Before the run the output's size tells the plug-in how much room it has: 16384 bytes
        // less the 8-byte atom header, so 16376. The chunk type marks the buffer as not yet
        // written.
        out->atom.size = (uint32_t) (eventBufferBytes - sizeof (LV2_Atom));
        out->atom.type = chunkUrid;
        lilv_instance_run (instance, (uint32_t) numFrames);

        // If the type is still the chunk set above, the plug-in wrote no sequence, and walking the
        // buffer would read leftovers of earlier blocks as events.
        if (out->atom.type != sequenceUrid)
            return;
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            // The type is checked first because only an object has an otype to read after its
            // header.
            if (event->body.type == objectUrid
                && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == stateChangedUrid)
                ++stateChanges;
        }
    }

    // Shows the first UI the bundle lists. Refuses when there is no instance, no UI, or one is
    // open already.
    bool openEditor (int width, int height)
    {
        if (instance == nullptr || ui != nullptr || info.uiUris.empty())
            return false;
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
        XMapWindow (display, window);
        // Waits until the server has handled the requests, so the window exists for the UI even if
        // it uses a connection of its own.
        XSync (display, False);

        // The UI's library, found as hosts find it, and its descriptor by the UI's URI.
        auto* uis = lilv_plugin_get_uis (plugin);
        const LilvUI* found = nullptr;
        LILV_FOREACH (uis, i, uis)
        if (info.uiUris.front() == lilv_node_as_uri (lilv_ui_get_uri (lilv_uis_get (uis, i))))
            found = lilv_uis_get (uis, i);
        std::string libraryPath, bundlePath;
        if (found != nullptr)
        {
            // The UI found belongs to the collection, and the parsed paths are lilv's allocations.
            // Both are copied into strings before anything is freed.
            char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (found)), nullptr);
            char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (found)), nullptr);
            libraryPath = path != nullptr ? path : "";
            bundlePath = bundle != nullptr ? bundle : "";
            lilv_free (path);
            lilv_free (bundle);
        }
        lilv_uis_free (uis);
        uiLibrary = libraryPath.empty() ? nullptr : dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto descriptorOf = uiLibrary != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (uiLibrary, "lv2ui_descriptor")) : nullptr;
        // Descriptors are asked for by rising index until the library returns null, as LV2 lays
        // down. Without the library or its entry point the loop does not run and uiDescriptor
        // stays null.
        for (uint32_t i = 0; descriptorOf != nullptr; ++i)
        {
            const auto* d = descriptorOf (i);
            if (d == nullptr)
                break;
            if (info.uiUris.front() == d->URI)
                uiDescriptor = d;
        }
        if (uiDescriptor == nullptr)
            return false;

        // The window's ID itself is passed in the pointer, not the address of a variable holding
        // it.
        const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (window) };
        const LV2_Feature access { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
        const LV2_Feature idle { LV2_UI__idleInterface, nullptr };
        const LV2_Feature map { LV2_URID__map, &urids.mapFeature };
        const LV2_Feature* uiFeatures[] { &parent, &access, &idle, &map, nullptr };
        LV2UI_Widget widget = nullptr;
        // The write callback is empty, so port values the UI sends through the host are dropped.
        // The bundle path lets the UI find its own resources.
        ui = uiDescriptor->instantiate (uiDescriptor, info.uri.c_str(), bundlePath.c_str(), [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, this, &widget, uiFeatures);
        if (ui == nullptr)
            return false;
        if (uiDescriptor->extension_data != nullptr)
            uiIdle = static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface));
        return true;
    }

    // Does nothing without an open editor, or when the UI offers no idle interface.
    void idleEditor()
    {
        if (ui != nullptr && uiIdle != nullptr)
            uiIdle->idle (ui);
    }

    // The UI's cleanup code lies in its library and its view sits in the host's window, so cleanup
    // runs before both are released. Each handle is tested and reset on its own: this also clears
    // up after an opening that stopped halfway, and a second call does nothing.
    void closeEditor()
    {
        if (ui != nullptr)
            uiDescriptor->cleanup (ui);
        ui = nullptr;
        uiIdle = nullptr;
        uiDescriptor = nullptr;
        if (uiLibrary != nullptr)
            dlclose (uiLibrary);
        uiLibrary = nullptr;
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
        display = nullptr;
        window = 0;
    }

    // Null when the plug-in has no state interface. The instance itself must exist, because lilv
    // reads its descriptor.
    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    // Called by lilv for control input ports while it saves a state. Only the two ports the host
    // drives give a value; null with size and type 0 keeps any other port out of the state.
    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& impl = *static_cast<Impl*> (self);
        const float* value = std::strcmp (symbol, "freeWheeling") == 0 ? &impl.freeWheeling
            : std::strcmp (symbol, "enabled") == 0                     ? &impl.enabled
                                                                       : nullptr;
        *size = value != nullptr ? sizeof (float) : 0;
        *type = value != nullptr ? impl.urids.map (LV2_ATOM__Float) : 0;
        return value;
    }

    // The counterpart of portValue when a state is loaded. A value that is not a single atom float
    // is ignored, and so is an unknown symbol, leaving the fields as they were.
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& impl = *static_cast<Impl*> (self);
        if (size != sizeof (float) || type != impl.urids.map (LV2_ATOM__Float))
            return;
        if (std::strcmp (symbol, "freeWheeling") == 0)
            std::memcpy (&impl.freeWheeling, value, sizeof (float));
        else if (std::strcmp (symbol, "enabled") == 0)
            std::memcpy (&impl.enabled, value, sizeof (float));
    }
};

Lv2Instance::Lv2Instance (const std::string& lv2Path, const std::string& pluginUri, double sampleRate, int maxBlockSize)
    : impl (std::make_unique<Impl> (lv2Path, pluginUri, sampleRate, maxBlockSize))
{
}

// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it.
Lv2Instance::~Lv2Instance() = default;

bool Lv2Instance::isValid() const { return impl->instance != nullptr; }
const Lv2PluginInfo& Lv2Instance::info() const { return impl->info; }
int Lv2Instance::numAudioInputs() const { return (int) impl->audioIn.size(); }
int Lv2Instance::numAudioOutputs() const { return (int) impl->audioOut.size(); }
// The channel is not checked: it must be from 0 to numAudioInputs() - 1, and output has the same
// rule for its own count.
float* Lv2Instance::input (int channel) { return impl->audioIn[(size_t) channel].data(); }
const float* Lv2Instance::output (int channel) const { return impl->audioOut[(size_t) channel].data(); }
// Only writes the connected float; the plug-in can see the change when it next runs.
void Lv2Instance::setFreeWheeling (bool offline) { impl->freeWheeling = offline ? 1.0f : 0.0f; }
void Lv2Instance::setEnabled (bool on) { impl->enabled = on ? 1.0f : 0.0f; }
float Lv2Instance::reportedLatency() const { return impl->latency; }
void Lv2Instance::run (int numFrames) { impl->run (numFrames); }
bool Lv2Instance::openEditor (int width, int height) { return impl->openEditor (width, height); }
void Lv2Instance::idleEditor() { impl->idleEditor(); }
void Lv2Instance::closeEditor() { impl->closeEditor(); }
int Lv2Instance::stateChangedEvents() const { return impl->stateChanges; }

// Calls the plug-in's save directly, without lilv's state files. Gives an empty list when there is
// no state interface or the save fails.
std::vector<Lv2Instance::Property> Lv2Instance::saveProperties()
{
    std::vector<Property> saved;
    const auto* state = impl->stateInterface();
    if (state == nullptr)
        return saved;
    // The callback is a plain C function and cannot capture, so what it needs travels through the
    // handle.
    struct Sink
    {
        Impl& impl;
        std::vector<Property>& saved;
    } sink { *impl, saved };
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                           uint32_t) -> LV2_State_Status {
        auto& s = *static_cast<Sink*> (handle);
        const auto* bytes = static_cast<const uint8_t*> (value);
        // Numbers are turned back into URIs because each instance has its own map, and the same
        // URI may have another number there. The bytes are copied, since the value need not
        // outlive the callback.
        s.saved.push_back ({ s.impl.urids.unmap (key), s.impl.urids.unmap (type), { bytes, bytes + size } });
        return LV2_STATE_SUCCESS;
    };
    if (state->save (lilv_instance_get_handle (impl->instance), store, &sink,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, impl->features.data())
        != LV2_STATE_SUCCESS)
        saved.clear();
    return saved;
}

// Answers the plug-in's requests from the given list. The result is the plug-in's own status, so
// false can mean that it missed a property it needs as well as that it has no state interface.
bool Lv2Instance::restoreProperties (const std::vector<Property>& properties)
{
    const auto* state = impl->stateInterface();
    if (state == nullptr)
        return false;
    struct Source
    {
        Impl& impl;
        const std::vector<Property>& properties;
    } source { *impl, properties };
    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                              uint32_t* flags) -> const void* {
        auto& s = *static_cast<Source*> (handle);
        const std::string wanted = s.impl.urids.unmap (key);
        // The first property with the key wins if there are duplicates. The plug-in gets a pointer
        // into the caller's list, valid for the length of the restore, and null for a key that is
        // not there.
        for (const auto& p : s.properties)
            if (p.key == wanted)
            {
                *size = p.value.size();
                *type = s.impl.urids.map (p.type.c_str());
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return p.value.data();
            }
        return nullptr;
    };
    return state->restore (lilv_instance_get_handle (impl->instance), retrieve, &source,
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, impl->features.data())
        == LV2_STATE_SUCCESS;
}

// lilv gathers the plug-in's properties and the port values from portValue, then writes them to
// the folder, which also serves for any files the state copies or links. Needs a valid instance.
bool Lv2Instance::saveStateFolder (const std::string& folder)
{
    auto* state = lilv_state_new_from_instance (impl->plugin, impl->instance, &impl->urids.mapFeature, nullptr,
                                                folder.c_str(), folder.c_str(), folder.c_str(), Impl::portValue,
                                                impl.get(), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    if (state == nullptr)
        return false;
    // Without a URI of its own the state is identified by its file, which matches the null subject
    // loadStateFolder passes.
    const int result = lilv_state_save (impl->world, &impl->urids.mapFeature, &impl->urids.unmapFeature, state,
                                        nullptr, folder.c_str(), "state.ttl");
    lilv_state_free (state);
    return result == 0;
}

bool Lv2Instance::loadStateFolder (const std::string& folder)
{
    const auto path = folder + "/state.ttl";
    auto* state = lilv_state_new_from_file (impl->world, &impl->urids.mapFeature, nullptr, path.c_str());
    if (state == nullptr)
        return false;
    // Gives no result, so true means that the file was read, not that the plug-in accepted its
    // contents. Port values in the file also replace what setFreeWheeling and setEnabled had set.
    lilv_state_restore (state, impl->instance, Impl::setPortValue, impl.get(), 0, impl->features.data());
    lilv_state_free (state);
    return true;
}
} // namespace quillon::test
