// The module's VST3 factory, read directly through its exported entry point.
#include "BuiltModule.h"

#include <gtest/gtest.h>

#include <string>

TEST (Vst3Factory, OneAudioModuleClassBesideTheControllerFromOrvaneAudio)
{
    // Declared first so that it outlives the factory pointer, which it owns and releases; the test
    // must not release it.
    const quillon::test::BuiltModule module;
    auto* factory = module.factory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Orvane Audio");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // An exact comparison: any further flag beside kUnicode fails as well.
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    int audioModules = 0, controllers = 0;
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo classInfo;
        ASSERT_EQ (factory->getClassInfo (i, &classInfo), Steinberg::kResultOk);
        // Classes are counted by category, so their order in the factory does not matter. A class
        // of another category is passed over without a failure.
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
}
