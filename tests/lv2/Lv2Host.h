#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A small LV2 host on Debian's lilv library: it finds the plug-in in a bundle folder the way hosts
// discover bundles, instantiates it with the features it requires, connects every port and runs
// it, and saves and restores its state through its state interface, as a blob or as a state
// folder of the kind hosts write.
//
// The framework carries its own copy of the LV2 and lilv headers on the include path of
// everything that links the plug-in's shared code, so this host is kept free of the framework:
// its interface uses standard types only and it is compiled on its own.
namespace quillon::test
{
struct Lv2PortInfo
{
    std::string symbol, name;
    bool isInput = false, isAudio = false, isAtom = false, isControl = false;
    std::vector<std::string> supports; // atom:supports of an event port
};

struct Lv2PluginInfo
{
    std::string uri, name, author, bundleUri, binaryUri;
    std::vector<std::string> requiredFeatures, uiUris;
    std::vector<Lv2PortInfo> ports;
};

class Lv2Instance
{
public:
    // Loads the bundles of `lv2Path` (folders joined with ':', as in LV2_PATH) and instantiates
    // the plug-in with that URI; isValid() tells whether it worked.
    Lv2Instance (const std::string& lv2Path, const std::string& pluginUri, double sampleRate, int maxBlockSize);
    ~Lv2Instance();

    bool isValid() const;
    const Lv2PluginInfo& info() const;

    int numAudioInputs() const;
    int numAudioOutputs() const;

    // The buffers connected to the audio ports, maxBlockSize frames each.
    float* input (int channel);
    const float* output (int channel) const;

    void setFreeWheeling (bool offline);
    void setEnabled (bool on);
    float reportedLatency() const;

    // One run of n frames over the connected buffers, as a host's audio thread calls it: the
    // event sequences are reset in place, nothing is allocated.
    void run (int numFrames);

    // The plug-in's whole state, through its state interface: every property it stores, keyed by
    // URI, with the value's bytes. Restoring hands the same properties back.
    struct Property
    {
        std::string key, type;
        std::vector<uint8_t> value;
    };
    std::vector<Property> saveProperties();
    bool restoreProperties (const std::vector<Property>& properties);

    // A state folder (manifest.ttl and state.ttl) written by lilv as jalv saves one, and such a
    // folder loaded back.
    bool saveStateFolder (const std::string& folder);
    bool loadStateFolder (const std::string& folder);

    // The plug-in's own editor (its X11 UI, reaching the instance through instance access) in a
    // window of the host's at the top-left corner of $DISPLAY; false when it cannot be shown. The
    // editor handles its events only in idleEditor, which a host calls from its UI thread between
    // frames. Closed with the instance, or before.
    bool openEditor (int width, int height);
    void idleEditor();
    void closeEditor();

    // How many state-changed events (the plug-in's word that the host's project is modified) the
    // plug-in has sent on its event output so far.
    int stateChangedEvents() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace quillon::test
