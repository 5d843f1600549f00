// The program list that the module's edit controller publishes, read through the VST3 interfaces
// the way a host's preset browser or the SDK's validator reads it.
#include "BuiltModule.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cstring>
#include <string>

using namespace Steinberg;

namespace
{
// Builds a processing component and its edit controller straight from the module's factory, joins
// them through their connection points and reads the program list off the controller. queried
// hands back a counted reference, or null when the object is null or lacks the interface, so the
// test pairs each successful call with a release. Teardown runs backwards: disconnect, release the
// queried interfaces, then terminate and release the controller before the component.
template <typename Interface>
Interface* queried (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

// The array parameter is really a pointer, so the length comes from the terminating zero, which
// the text must hold.
std::u16string asU16 (const Vst::String128 text)
{
    return std::u16string (reinterpret_cast<const char16_t*> (text));
}
} // namespace

TEST (Vst3Programs, TheProgramListHoldsOneNamedProgram)
{
    const quillon::test::BuiltModule module;
    auto* factory = module.factory();
    ASSERT_NE (factory, nullptr);

    TUID componentClass {};
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info;
        // Classes of other categories are passed over; if several match, the last one's id is
        // kept.
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            std::memcpy (componentClass, info.cid, sizeof (TUID));
    }

    Vst::IComponent* component = nullptr;
    ASSERT_EQ (factory->createInstance (componentClass, Vst::IComponent::iid, reinterpret_cast<void**> (&component)), kResultOk);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    // The component itself names its controller's class, so the factory need not be searched a
    // second time.
    TUID controllerClass {};
    ASSERT_EQ (component->getControllerClassId (controllerClass), kResultOk);

    Vst::IEditController* controller = nullptr;
    ASSERT_EQ (factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)), kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    // Connected as a host connects them: the controller learns of the processor through this.
    auto* componentPoint = queried<Vst::IConnectionPoint> (component);
    auto* controllerPoint = queried<Vst::IConnectionPoint> (controller);
    ASSERT_NE (componentPoint, nullptr);
    ASSERT_NE (controllerPoint, nullptr);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    auto* units = queried<Vst::IUnitInfo> (controller);
    ASSERT_NE (units, nullptr);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (list.programCount, 1);
    Vst::String128 name {};
    // Programs are addressed by the list's id, not by its index, so the list info has to be read
    // first. With a count of 1, index 0 is the only program.
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultTrue);
    EXPECT_FALSE (asU16 (name).empty());

    units->release();
    controllerPoint->disconnect (componentPoint);
    componentPoint->disconnect (controllerPoint);
    controllerPoint->release();
    componentPoint->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
}
