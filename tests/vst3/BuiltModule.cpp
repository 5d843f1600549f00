/*
 * Opens the plug-in's shared library without JUCE's hosting classes and keeps it open for the
 * object's lifetime. Each step of the constructor needs the one before and returns early on
 * failure, and the members record how far it got. The destructor reads them to undo just those
 * steps, in reverse.
 */
#include "BuiltModule.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace quillon::test
{
BuiltModule::BuiltModule()
{
    handle = dlopen (builtLibrary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        ADD_FAILURE() << dlerror();
        return;
    }

    auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"));
    if (moduleEntry == nullptr || getFactory == nullptr)
    {
        ADD_FAILURE() << "the module lacks ModuleEntry or GetPluginFactory";
        return;
    }
    entered = moduleEntry (handle);
    if (! entered)
    {
        ADD_FAILURE() << "ModuleEntry failed";
        return;
    }
    pluginFactory = getFactory();
    if (pluginFactory == nullptr)
        ADD_FAILURE() << "GetPluginFactory returned null";
}

BuiltModule::~BuiltModule()
{
    // The factory's code lives in the library, so it is released before ModuleExit and dlclose.
    if (pluginFactory != nullptr)
        pluginFactory->release();
    if (entered)
        if (auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
            moduleExit();
    if (handle != nullptr)
        dlclose (handle);
}
} // namespace quillon::test
