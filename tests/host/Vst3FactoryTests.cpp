// The module's VST3 factory, read directly through its exported entry point.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pluginterfaces/base/ipluginbase.h>

TEST (Vst3Factory, OneAudioModuleClassBesideTheControllerFromOrvaneAudio)
{
    const auto library = quillon::test::builtBundle().getChildFile ("Contents/x86_64-linux/Quillon.so");
    // RTLD_NOW resolves every undefined function at load, so a missing one fails here and not in a
    // later call; RTLD_LOCAL keeps the module's symbols out of the test program's global lookup.
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using ModuleEntry = bool (*) (void*);
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto moduleEntry = reinterpret_cast<ModuleEntry> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (getFactory, nullptr);
    // On Linux a VST3 module is initialised with its own dlopen handle before its factory is asked
    // for.
    ASSERT_TRUE (moduleEntry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Orvane Audio");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // Compared for equality, so an additional flag fails as well.
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    // Classes of other categories are neither counted nor rejected.
    int audioModules = 0, controllers = 0;
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo classInfo;
        ASSERT_EQ (factory->getClassInfo (i, &classInfo), Steinberg::kResultOk);
        const std::string category (classInfo.category);
        if (category == "Audio Module Class")
        {
            ++audioModules;
            EXPECT_STREQ (classInfo.name, "Quillon");
        }
        else if (category == "Component Controller Class")
            ++controllers;
    }
    EXPECT_EQ (audioModules, 1);
    EXPECT_EQ (controllers, 1);

    // The reference is given up while the module is still initialised and mapped, since release()
    // runs code inside the library; ModuleExit and then dlclose follow for the same reason.
    factory->release();
    if (auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
        moduleExit();
    dlclose (handle);
}
