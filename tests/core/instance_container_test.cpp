// The type-keyed instance container: binding under one or several types, force, unbinding, and components
// freed under it.
#include <gtest/gtest.h>

#include <string>

#include "core/singleton/InstanceContainer.h"
#include "core/singleton/ScriptableObject.h"
#include "testkit/EngineFixture.h"

namespace {

// Exercises a registry that gives each type one instance, while one instance may hold several
// types. The small classes below share interfaces so that two instances can compete for the same
// type. Tests bind, then force, unbind or destroy, and read back with Get both what should have
// changed and what should not. Several also check the log, since a refused binding gives a warning
// while calls with nothing to do stay silent.
class IAudioOut {
public:
    virtual ~IAudioOut() = default;
};
class IVolume {
public:
    virtual ~IVolume() = default;
};
// With several base classes, the address of an interface part can differ from that of the object.
// Tests therefore compare interface lookups with a static_cast pointer.
class Speaker : public engine::Component, public IAudioOut, public IVolume {};
// Shares IAudioOut with Speaker but not IVolume, which gives the two exactly one interface to
// compete for.
class Headphones : public engine::Component, public IAudioOut {};
// Not a component, so it shows that assets can be bound as well.
class MixerAsset : public ScriptableObject, public IVolume {};

class InstanceContainerTest : public testkit::EngineFixture {
protected:
    // Every speaker gets its own game object, so destroying one leaves the others alone.
    Speaker* NewSpeaker() { return engine::GameObject::Create("speaker")->AddComponent<Speaker>(); }
    Headphones* NewHeadphones() { return engine::GameObject::Create("headphones")->AddComponent<Headphones>(); }
};

TEST_F(InstanceContainerTest, BindsUnderTheConcreteTypeOnly) {
    Speaker* speaker = NewSpeaker();
    // Without a type list, only the concrete type is bound. Lookups by interface or base class
    // find nothing, even though the speaker has those types.
    InstanceContainer::Bind(speaker);
    EXPECT_EQ(InstanceContainer::Get<Speaker>(), speaker);
    EXPECT_EQ(InstanceContainer::Get<IAudioOut>(), nullptr);
    EXPECT_EQ(InstanceContainer::Get<engine::Component>(), nullptr);

    MixerAsset* mixer = ScriptableObject::CreateInstance<MixerAsset>();
    InstanceContainer::Bind(mixer);
    EXPECT_EQ(InstanceContainer::Get<MixerAsset>(), mixer);
    // The lookup by typeid returns an InstanceRef, which must refer to the same object as the
    // templated Get.
    EXPECT_TRUE(InstanceContainer::Get(typeid(MixerAsset)) == InstanceRef(mixer));
}

TEST_F(InstanceContainerTest, AnAbsentInstanceIsIgnored) {
    // The cast gives the null pointer a type, which this form of the call needs to choose what to
    // bind.
    InstanceContainer::Bind(static_cast<Speaker*>(nullptr));
    // Even with force and an explicit type, null binds nothing.
    InstanceContainer::Bind(nullptr, true, {typeid(Speaker)});
    EXPECT_FALSE(InstanceContainer::Get(typeid(Speaker)));
    EXPECT_TRUE(log.records.empty());
}

TEST_F(InstanceContainerTest, SeveralTypesAnswerWithTheSameInstance) {
    Speaker* speaker = NewSpeaker();
    InstanceContainer::Bind(speaker, false, {typeid(Speaker), typeid(IAudioOut), typeid(IVolume)});
    EXPECT_EQ(InstanceContainer::Get<Speaker>(), speaker);
    EXPECT_EQ(InstanceContainer::Get<IAudioOut>(), static_cast<IAudioOut*>(speaker));
    EXPECT_EQ(InstanceContainer::Get<IVolume>(), static_cast<IVolume*>(speaker));
}

TEST_F(InstanceContainerTest, WithoutForceTheFirstBindingStaysAndAWarningIsLogged) {
    Speaker* speaker = NewSpeaker();
    Headphones* headphones = NewHeadphones();
    InstanceContainer::Bind(speaker, false, {typeid(IAudioOut)});
    // Types in one call are handled separately: IAudioOut is refused because the speaker holds it,
    // but that does not cancel the binding for Headphones.
    InstanceContainer::Bind(headphones, false, {typeid(IAudioOut), typeid(Headphones)});
    EXPECT_EQ(InstanceContainer::Get<IAudioOut>(), static_cast<IAudioOut*>(speaker));
    EXPECT_EQ(InstanceContainer::Get<Headphones>(), headphones);  // the free type was still bound
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "InstanceContainer->Bind: can NOT bind type [IAudioOut] to instance [Headphones], "
                             "because type ALREADY bind to other instance [Speaker]"));
}

TEST_F(InstanceContainerTest, WithForceTheOtherInstanceLosesOnlyThatType) {
    Speaker* speaker = NewSpeaker();
    Headphones* headphones = NewHeadphones();
    // Binds two types so that, after one is taken by force, the other can show that the speaker is
    // still registered.
    InstanceContainer::Bind(speaker, false, {typeid(IAudioOut), typeid(Speaker)});
    InstanceContainer::Bind(headphones, true, {typeid(IAudioOut)});
    EXPECT_EQ(InstanceContainer::Get<IAudioOut>(), static_cast<IAudioOut*>(headphones));
    EXPECT_EQ(InstanceContainer::Get<Speaker>(), speaker);
    // A forced takeover is intended by the caller, so it logs no warning.
    EXPECT_TRUE(log.records.empty());
    // The forced-away type is really gone from the speaker's set: unbinding it later leaves the new owner.
    InstanceContainer::Unbind(speaker, {typeid(IAudioOut)});
    EXPECT_EQ(InstanceContainer::Get<IAudioOut>(), static_cast<IAudioOut*>(headphones));
}

TEST_F(InstanceContainerTest, UnbindRemovesOnlyTheListedTypesOfThatInstance) {
    Speaker* speaker = NewSpeaker();
    Headphones* headphones = NewHeadphones();
    InstanceContainer::Bind(speaker, false, {typeid(Speaker), typeid(IVolume)});
    InstanceContainer::Bind(headphones, false, {typeid(IAudioOut)});
    // The list mixes a type the speaker holds with one held by the headphones. Ownership must be
    // checked for each type, or this call would remove another instance's binding.
    InstanceContainer::Unbind(speaker, {typeid(IVolume), typeid(IAudioOut)});
    EXPECT_EQ(InstanceContainer::Get<IVolume>(), nullptr);
    EXPECT_EQ(InstanceContainer::Get<Speaker>(), speaker);
    EXPECT_EQ(InstanceContainer::Get<IAudioOut>(), static_cast<IAudioOut*>(headphones));  // not the speaker's

    InstanceContainer::UnbindAll(speaker);
    EXPECT_EQ(InstanceContainer::Get<Speaker>(), nullptr);
    EXPECT_EQ(InstanceContainer::Get<IAudioOut>(), static_cast<IAudioOut*>(headphones));
}

TEST_F(InstanceContainerTest, UnbindingAnInstanceNeverBoundDoesNothing) {
    Speaker* bound = NewSpeaker();
    // The same class as the bound speaker, so unbinding must compare the instance itself. Matching
    // by type alone would remove the wrong binding.
    Speaker* stranger = NewSpeaker();
    InstanceContainer::Bind(bound);
    InstanceContainer::UnbindAll(stranger);
    InstanceContainer::Unbind(stranger, {typeid(Speaker)});
    EXPECT_EQ(InstanceContainer::Get<Speaker>(), bound);
    EXPECT_TRUE(log.records.empty());
}

TEST_F(InstanceContainerTest, AFreedComponentReadsAbsentAndItsTypesAreFreeAgain) {
    Speaker* speaker = NewSpeaker();
    InstanceContainer::Bind(speaker, false, {typeid(Speaker), typeid(IAudioOut)});
    engine::Destroy(&speaker->gameObject());
    // Runs a frame so that the destruction takes effect before the lookup.
    Step();
    EXPECT_FALSE(InstanceContainer::Get(typeid(Speaker)));
    Speaker* next = NewSpeaker();
    // Binds without force. It succeeds without a warning because a freed holder no longer counts
    // as an owner.
    InstanceContainer::Bind(next);
    EXPECT_EQ(InstanceContainer::Get<Speaker>(), next);
    // The new speaker was bound under its concrete type only, so the interface entry of the freed
    // one is not passed on to it.
    EXPECT_EQ(InstanceContainer::Get<IAudioOut>(), nullptr);
    EXPECT_TRUE(log.records.empty());
}

TEST_F(InstanceContainerTest, EachEngineHasItsOwnBindings) {
    Speaker* speaker = NewSpeaker();
    InstanceContainer::Bind(speaker);
    {
        // Becomes the current engine for this block and starts with no bindings. The outer
        // engine's binding is found again after the block ends.
        engine::Engine inner;
        EXPECT_EQ(InstanceContainer::Get<Speaker>(), nullptr);
    }
    EXPECT_EQ(InstanceContainer::Get<Speaker>(), speaker);
}

}  // namespace
