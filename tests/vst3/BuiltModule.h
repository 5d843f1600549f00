#pragma once

#include <pluginterfaces/base/ipluginbase.h>

namespace quillon::test
{
// The built bundle's shared library, opened and entered as a VST3 host does (dlopen, ModuleEntry,
// GetPluginFactory); released, exited and closed again on destruction. Test failures are recorded
// when any step fails, and factory() is then null.
class BuiltModule
{
public:
    BuiltModule();
    ~BuiltModule();

    Steinberg::IPluginFactory* factory() const noexcept { return pluginFactory; }

    BuiltModule (const BuiltModule&) = delete;
    BuiltModule& operator= (const BuiltModule&) = delete;

private:
    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
};
} // namespace quillon::test
