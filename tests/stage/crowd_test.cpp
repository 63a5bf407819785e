// Spectators: animated people and their excitement swells, material-driven audience figures, spawn grids
// and the stands built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/app/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "stage/StageTemplates.h"
#include "stage/crowd/CrowdCheerTimer.h"
#include "stage/crowd/CrowdCulling.h"
#include "stage/crowd/CrowdManager.h"
#include "stage/crowd/CrowdPeople.h"
#include "stage/crowd/CrowdPerson.h"
#include "stage/crowd/CrowdTemplates.h"
#include "stage/crowd/SpawnManager.h"
#include "stage/crowd/StageAudienceControl.h"
#include "stage/crowd/StageAudienceItem.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::MaterialPropertyBlock;
using engine::MaterialPtr;
using engine::Vector3;

// The smallest controller a CrowdPerson can write to: its four parameters and one state without
// transitions. Changing a parameter never changes the state, so the tests read back plain values.
std::shared_ptr<engine::AnimatorController> PersonController() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "CrowdPerson";
    auto param = [&](const char* name, engine::AnimatorParameterType type) {
        engine::AnimatorParameter p;
        p.name = name;
        p.type = type;
        c->parameters.push_back(p);
    };
    // The types have to match the accessors: sitting is read with GetBool, the other three with
    // GetFloat.
    param(CrowdPerson::kIsSitting, engine::AnimatorParameterType::Bool);
    param(CrowdPerson::kSpeed, engine::AnimatorParameterType::Float);
    param(CrowdPerson::kExpIdx, engine::AnimatorParameterType::Float);
    param(CrowdPerson::kExcitement, engine::AnimatorParameterType::Float);
    engine::AnimatorLayer layer;
    layer.name = "Base";
    engine::AnimatorState idle;
    idle.name = "Idle";
    layer.states.push_back(idle);
    c->layers.push_back(layer);
    return c;
}

// Each call makes a separate material, even for a name used before. The tests compare pointers, so
// the name only serves to make messages readable.
MaterialPtr Mat(const std::string& name) { return std::make_shared<engine::Material>(name); }

// Builds people by hand from bare renderers, so dressing and excitement can be tested without the
// real meshes and clips. One controller and two original materials are shared by everyone a test
// creates.
class CrowdTest : public testkit::EngineFixture {
protected:
    // The body and hair start with known materials, which lets a test tell an untouched renderer
    // from a redressed one. Without an animator, anim stays empty.
    CrowdPerson* MakePerson(const std::string& name, bool withAnimator = true) {
        GameObject* go = GameObject::Create(name);
        auto* person = go->AddComponent<CrowdPerson>();
        GameObject* bodyGo = GameObject::Create("Body", &go->transform());
        auto* body = bodyGo->AddComponent<engine::MeshRenderer>();
        body->SetSharedMaterial(original);
        person->meshRendererBody = body;
        GameObject* hairGo = GameObject::Create("Hair", &go->transform());
        auto* hair = hairGo->AddComponent<engine::SkinnedMeshRenderer>();
        hair->SetSharedMaterial(originalHair);
        person->smrBoyHairs.push_back(hair);
        if (withAnimator) {
            auto* anim = go->AddComponent<engine::Animator>();
            anim->SetController(controller);
            person->anim = anim;
        }
        return person;
    }

    // The people are separate root objects, tied to the manager only through its list. The list is
    // filled before the first frame, so Start finds it complete.
    CrowdManager* MakeManager(int count) {
        GameObject* go = GameObject::Create("Crowd");
        auto* manager = go->AddComponent<CrowdManager>();
        for (int i = 0; i < count; ++i) manager->people.push_back(MakePerson("Person" + std::to_string(i)));
        return manager;
    }

    // Counts what the log has recorded since it was last cleared, whatever the message says.
    int LogsAt(engine::LogLevel level) const {
        return static_cast<int>(std::count_if(log.records.begin(), log.records.end(),
                                              [&](const engine::LogRecord& r) { return r.level == level; }));
    }

    std::shared_ptr<engine::AnimatorController> controller = PersonController();
    MaterialPtr original = Mat("Original");
    MaterialPtr originalHair = Mat("OriginalHair");
};

// --- CrowdPerson ---------------------------------------------------------------------------------------

TEST_F(CrowdTest, PersonWithoutAnimatorReadsNothingAndIgnoresWrites) {
    CrowdPerson* person = MakePerson("Lonely", false);
    person->SetIsSitting(true);
    person->SetSpeed(2.0f);
    person->SetExpIdx(1.0f);
    person->SetExcitement(1.0f);
    // The reads must give false and -1 although real values were written just above: there is no
    // store besides the animator.
    EXPECT_FALSE(person->IsSitting());
    EXPECT_FLOAT_EQ(person->Speed(), -1.0f);
    EXPECT_FLOAT_EQ(person->ExpIdx(), -1.0f);
    EXPECT_FLOAT_EQ(person->Excitement(), -1.0f);
}

TEST_F(CrowdTest, PersonPropertiesAreTheAnimatorsParameters) {
    CrowdPerson* person = MakePerson("Fan");
    engine::Animator* anim = person->anim.get();
    // Pairs each parameter name with its setter and getter, so the value is checked both in the
    // animator and through the person.
    struct Case {
        const char* parameter;
        void (CrowdPerson::*set)(float);
        float (CrowdPerson::*get)() const;
    };
    const Case cases[] = {
        {CrowdPerson::kSpeed, &CrowdPerson::SetSpeed, &CrowdPerson::Speed},
        {CrowdPerson::kExpIdx, &CrowdPerson::SetExpIdx, &CrowdPerson::ExpIdx},
        {CrowdPerson::kExcitement, &CrowdPerson::SetExcitement, &CrowdPerson::Excitement},
    };
    // The value grows each round (0.25, 0.75, 1.25), so a setter and getter both wired to a
    // neighbour's parameter cannot pass on a leftover number.
    float value = 0.25f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        (person->*c.set)(value);
        EXPECT_FLOAT_EQ(anim->GetFloat(c.parameter), value);
        EXPECT_FLOAT_EQ((person->*c.get)(), value);
        value += 0.5f;
    }
    person->SetIsSitting(true);
    EXPECT_TRUE(anim->GetBool(CrowdPerson::kIsSitting));
    EXPECT_TRUE(person->IsSitting());
    person->SetIsSitting(false);
    EXPECT_FALSE(person->IsSitting());
}

TEST_F(CrowdTest, ChangeLookSetsOnlyTheBody) {
    CrowdPerson* person = MakePerson("Fan");
    MaterialPtr body = Mat("NewBody");
    MaterialPtr hair = Mat("NewHair");
    person->ChangeLook(body, hair, true);
    EXPECT_EQ(person->meshRendererBody->sharedMaterial(), body);
    // The new hair material was handed over as well, yet the hair must keep its own.
    EXPECT_EQ(person->smrBoyHairs[0]->sharedMaterial(), originalHair);
    MaterialPtr other = Mat("Other");
    // Takes the same arguments with the flag turned round. The body must change here too, so
    // neither value of the flag may block it.
    person->SetAvatarLook(other, hair, false);
    EXPECT_EQ(person->meshRendererBody->sharedMaterial(), other);
}

// --- CrowdManager --------------------------------------------------------------------------------------

TEST_F(CrowdTest, EmptyCrowdReadsMinusOneAndSwellsHarmlessly) {
    CrowdManager* manager = MakeManager(0);
    EXPECT_FLOAT_EQ(manager->Excitement(), -1.0f);
    EXPECT_FLOAT_EQ(manager->ExpIdx(), -1.0f);
    manager->SetExcitement(1.0f);
    manager->SetExpIdx(2.0f);
    // A swell on an empty crowd still has to run its course. The second simulated below is longer
    // than a swell, so both its steps and its ending act on an empty list.
    manager->Crowd_Cheer();
    Simulate(1.0);
    EXPECT_FLOAT_EQ(manager->Excitement(), -1.0f);
    EXPECT_FLOAT_EQ(manager->ExpIdx(), -1.0f);
}

TEST_F(CrowdTest, CrowdReadsTheFirstPersonAndWritesEveryone) {
    CrowdManager* manager = MakeManager(3);
    // The first two people differ, so an average, a maximum over other people or the last entry
    // would not be mistaken for the first person's value by accident.
    manager->people[0]->SetExcitement(0.75f);
    manager->people[1]->SetExcitement(0.1f);
    EXPECT_FLOAT_EQ(manager->Excitement(), 0.75f);

    manager->SetExcitement(1.5f);
    manager->SetExpIdx(2.0f);
    for (auto& p : manager->people) {
        EXPECT_FLOAT_EQ(p->Excitement(), 1.5f);
        EXPECT_FLOAT_EQ(p->ExpIdx(), 2.0f);
    }
    EXPECT_FLOAT_EQ(manager->ExpIdx(), 2.0f);
}

TEST_F(CrowdTest, StartDressesEachPersonFromOneBodySetAndLeavesHair) {
    CrowdManager* manager = MakeManager(40);
    manager->matBoyBody = {Mat("Boy0"), Mat("Boy1")};
    manager->matGirlBody = {Mat("Girl0"), Mat("Girl1"), Mat("Girl2")};
    manager->matHairs = {Mat("Hair0")};
    // Dressing happens in Start, which runs in this first frame, so the material sets have to be
    // filled before it.
    Step();
    std::set<std::string> used;
    for (auto& p : manager->people) {
        MaterialPtr body = p->meshRendererBody->sharedMaterial();
        ASSERT_TRUE(body);
        const auto& boys = manager->matBoyBody;
        const auto& girls = manager->matGirlBody;
        bool known = std::find(boys.begin(), boys.end(), body) != boys.end() ||
                     std::find(girls.begin(), girls.end(), body) != girls.end();
        EXPECT_TRUE(known) << body->name;
        // matHairs is not empty, so an unchanged hair material shows that the set was left alone
        // and not that there was nothing to take.
        EXPECT_EQ(p->smrBoyHairs[0]->sharedMaterial(), originalHair);
        used.insert(body->name);
    }
    // Forty draws over five looks that all came out the same would mean the draw is broken.
    EXPECT_GE(used.size(), 3u);
    // The count above could be met by the three girls' materials alone, so each set is also
    // required to appear by itself.
    EXPECT_TRUE(used.count("Boy0") + used.count("Boy1") > 0);
    EXPECT_TRUE(used.count("Girl0") + used.count("Girl1") + used.count("Girl2") > 0);
}

TEST_F(CrowdTest, AnEmptyBodySetKeepsTheTemplateLook) {
    CrowdManager* manager = MakeManager(30);
    MaterialPtr boy = Mat("Boy");
    manager->matBoyBody = {boy};
    Step();
    // Counts the people whose draw fell on the empty girls' set. They keep the material they were
    // created with instead of getting an empty one.
    int kept = 0;
    for (auto& p : manager->people) {
        MaterialPtr body = p->meshRendererBody->sharedMaterial();
        EXPECT_TRUE(body == boy || body == original);
        kept += body == original ? 1 : 0;
    }
    EXPECT_GT(kept, 0);
    // Together the two bounds require both outcomes among thirty people; all or none would mean
    // the empty set was never, or always, drawn.
    EXPECT_LT(kept, 30);
}

TEST_F(CrowdTest, DressingTheCrowdLeavesTheRaceStreamAlone) {
    // This is a copy, so drawing from it below leaves the live stream alone. If dressing had used
    // even one number of the race's stream, the two copies would give different sequences.
    engine::RandomSource before = engine::Random::Game();
    CrowdManager* manager = MakeManager(10);
    // All the sets are filled, so dressing has real choices to make and would use up numbers from
    // whichever stream it draws on.
    manager->matBoyBody = {Mat("Boy")};
    manager->matGirlBody = {Mat("Girl")};
    manager->matHairs = {Mat("Hair")};
    Step();
    engine::RandomSource after = engine::Random::Game();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(before.NextU32(), after.NextU32());
}

// One crowd call and the excitement it swells to: 0 for idle, 1 for clapping and 2 for cheering.
struct SwellCase {
    const char* name;
    void (CrowdManager::*call)();
    float target;
};

// GoogleTest finds this overload by argument lookup and prints the name in failures. Without it
// the case would be shown as raw bytes.
void PrintTo(const SwellCase& c, std::ostream* os) { *os << c.name; }

class CrowdSwellTest : public CrowdTest, public ::testing::WithParamInterface<SwellCase> {};

TEST_P(CrowdSwellTest, EasesInOutCubicOverTheSwellThenDropsToZero) {
    const SwellCase& c = GetParam();
    CrowdManager* manager = MakeManager(3);
    const float from = 0.5f;
    // A start away from zero makes the idle case a real movement too, and shows that the swell
    // begins at the current value.
    manager->SetExcitement(from);
    (manager->*c.call)();
    const int frames[] = {5, 10, 20, 30};
    int done = 0;
    for (int f : frames) {
        // The frame numbers count from the start of the swell, so only the difference to the last
        // check is stepped: 5, 5, 10 and 10 frames.
        Step(f - done);
        done = f;
        float t = static_cast<float>(f * engine::Engine::kHeadlessFrameTime) / CrowdManager::kExcitementSeconds;
        // The cubic curve is slow at both ends and passes one half at mid-time, so a cheer from
        // 0.5 stands at 0.5 + 1.5 x 0.5 = 1.25 there.
        float expected = from + (c.target - from) * engine::EaseValue(engine::Ease::InOutCubic, t);
        SCOPED_TRACE(f);
        for (auto& p : manager->people) EXPECT_NEAR(p->Excitement(), expected, 1e-3f);
    }
    // Runs past the end of the swell. Whatever the target was, the excitement then falls to
    // exactly zero, and no tween may be left on the manager's object.
    Simulate(0.5);
    for (auto& p : manager->people) EXPECT_FLOAT_EQ(p->Excitement(), 0.0f);
    EXPECT_FALSE(engine::Tweens::IsTweening(&manager->gameObject()));
}

INSTANTIATE_TEST_SUITE_P(Crowd, CrowdSwellTest,
                         ::testing::Values(SwellCase{"Idle", &CrowdManager::Crowd_Idle, 0.0f},
                                           SwellCase{"Clap", &CrowdManager::Crowd_Clap, 1.0f},
                                           SwellCase{"Cheer", &CrowdManager::Crowd_Cheer, 2.0f}),
                         [](const ::testing::TestParamInfo<SwellCase>& info) { return info.param.name; });

TEST_F(CrowdTest, ANewSwellReplacesTheRunningOne) {
    CrowdManager* manager = MakeManager(2);
    manager->SetExcitement(0.0f);
    manager->Crowd_Cheer();
    Step(20);
    // The cheer is stopped partway, at a value the clap has to take over.
    float mid = manager->Excitement();
    ASSERT_GT(mid, 0.5f);
    manager->Crowd_Clap();
    Step(1);
    // Only the clap's tween may be writing now: the cheer would keep pushing towards 2.
    EXPECT_EQ(engine::TweenSystem::Of(engine).KillAll(&manager->gameObject()), 1);
    // The clap starts from where the cheer had got to. A restart from zero would jump by more than
    // 0.5 and break this bound.
    EXPECT_LT(std::abs(manager->Excitement() - mid), 0.1f);
}

// --- StageAudienceItem ---------------------------------------------------------------------------------

class AudienceTest : public CrowdTest {
protected:
    // Parts are attached before the first frame, since the item sets up its renderers when it
    // starts. Both hair styles share one material, so any difference in tint has to come from the
    // property blocks.
    StageAudienceItem* MakeFigure(const MaterialPtr& bodyMaterial) {
        GameObject* go = GameObject::Create("Figure");
        auto* item = go->AddComponent<StageAudienceItem>();
        auto part = [&](const char* name, const MaterialPtr& m) {
            auto* r = GameObject::Create(name, &go->transform())->AddComponent<engine::MeshRenderer>();
            r->SetSharedMaterial(m);
            return r;
        };
        item->body = part("Body", bodyMaterial);
        item->hairMan = part("HairMan", hair);
        item->hairWoman = part("HairWoman", hair);
        return item;
    }
    // Reads back the values set on this one renderer. Values stored in the shared material do not
    // appear here, which lets the tests tell the two places apart.
    static MaterialPropertyBlock Block(const engine::Ref<engine::Renderer>& r) {
        MaterialPropertyBlock b;
        r->GetPropertyBlock(b);
        return b;
    }
    // The loop length stored in the material bounds the random phase a figure may start with.
    MaterialPtr LoopMaterial(float length) {
        MaterialPtr m = Mat("Audience");
        m->SetFloat(engine::MaterialProperty::AnimLen, length);
        return m;
    }
    MaterialPtr hair = Mat("Hair");
};

TEST_F(AudienceTest, DefaultHairIsBrownAndSharesTheBodysPhase) {
    MaterialPtr shared = LoopMaterial(2.0f);
    std::vector<StageAudienceItem*> figures;
    for (int i = 0; i < 24; ++i) figures.push_back(MakeFigure(shared));
    Step();
    // The same colour as the default string #502F0A, written as bytes divided by 255.
    const Color brown(0x50 / 255.0f, 0x2F / 255.0f, 0x0A / 255.0f);
    std::set<float> phases;
    for (StageAudienceItem* f : figures) {
        ASSERT_EQ(f->hairColors, std::vector<std::string>{"#502F0A"});
        MaterialPropertyBlock body = Block(f->body);
        ASSERT_TRUE(body.HasFloat(engine::MaterialProperty::AnimStart));
        float phase = body.GetFloat(engine::MaterialProperty::AnimStart);
        EXPECT_GE(phase, 0.0f);
        EXPECT_LE(phase, 2.0f);
        // The body keeps its own colour; only the hair is tinted.
        EXPECT_FALSE(body.HasColor(engine::MaterialProperty::Color));
        for (const auto* hairRenderer : {&f->hairMan, &f->hairWoman}) {
            MaterialPropertyBlock h = Block(*hairRenderer);
            // The fallback is a clear colour, so hair that was never tinted fails the comparison
            // with brown instead of passing unnoticed.
            Color c = h.GetColor(engine::MaterialProperty::Color, Color::Clear());
            EXPECT_NEAR(c.r, brown.r, 1e-4f);
            EXPECT_NEAR(c.g, brown.g, 1e-4f);
            EXPECT_NEAR(c.b, brown.b, 1e-4f);
            // Hair and body must start at the same point of the loop, or the hair would drift off
            // the head. The fallback of -1 lies outside the valid range, so a missing value fails.
            EXPECT_FLOAT_EQ(h.GetFloat(engine::MaterialProperty::AnimStart, -1.0f), phase);
        }
        // The body still has the very same material object, so the phase was not set by giving
        // each figure a copy.
        EXPECT_EQ(f->body->sharedMaterial(), shared);
        phases.insert(phase);
    }
    // A phase written into the shared material would put all figures at the same point. It has to
    // live in each renderer's own block.
    EXPECT_FALSE(shared->HasProperty(engine::MaterialProperty::AnimStart));
    EXPECT_GT(phases.size(), 12u) << "figures sharing a material must move out of step";
}

TEST_F(AudienceTest, HairColourComesFromTheListedColours) {
    std::vector<StageAudienceItem*> figures;
    for (int i = 0; i < 30; ++i) {
        StageAudienceItem* f = MakeFigure(LoopMaterial(1.0f));
        // Replaces the default list before the first frame, when the colour is picked.
        f->hairColors = {"#000000", "#FF0000"};
        figures.push_back(f);
    }
    Step();
    int red = 0;
    for (StageAudienceItem* f : figures) {
        Color c = Block(f->hairMan).GetColor(engine::MaterialProperty::Color, Color::Clear());
        // Exact comparison works here because the channel values 00 and FF convert to precisely 0
        // and 1.
        EXPECT_TRUE(c == Color(0, 0, 0, 1) || c == Color(1, 0, 0, 1));
        red += c.r > 0.5f ? 1 : 0;
    }
    // Thirty figures must show both colours, so a pick stuck on either end of the list fails.
    EXPECT_GT(red, 0);
    EXPECT_LT(red, 30);
}

TEST_F(AudienceTest, OddInputsLeaveTheFigureWhole) {
    struct Case {
        const char* name;
        bool loop;  // body material has a loop length
        std::vector<std::string> colors;
        bool expectColor;
        bool expectWarning;
    };
    const Case cases[] = {
        {"no loop length", false, {"#502F0A"}, true, false},
        {"not a colour", true, {"brown"}, false, true},
        {"no colours", true, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The warning is looked for in each round, so one logged by an earlier case must not carry
        // over.
        log.Clear();
        StageAudienceItem* f = MakeFigure(c.loop ? LoopMaterial(1.5f) : Mat("Plain"));
        f->hairColors = c.colors;
        Step();
        MaterialPropertyBlock body = Block(f->body);
        float phase = body.GetFloat(engine::MaterialProperty::AnimStart, -1.0f);
        if (c.loop) {
            EXPECT_GE(phase, 0.0f);
            EXPECT_LE(phase, 1.5f);
        } else {
            // Without a loop length the phase is still written, as zero. The fallback of -1 tells
            // that apart from a phase that was never set.
            EXPECT_FLOAT_EQ(phase, 0.0f);
        }
        EXPECT_EQ(Block(f->hairWoman).HasColor(engine::MaterialProperty::Color), c.expectColor);
        // One comparison covers both directions: the warning has to appear for a word that is no
        // colour, and must not appear for a valid or an empty list.
        EXPECT_EQ(log.Contains(engine::LogLevel::Warning,
                               "StageAudienceItem: hair colour \"brown\" is not an HTML colour"),
                  c.expectWarning);
    }
}

TEST_F(AudienceTest, MissingHairMeshesAreSkipped) {
    StageAudienceItem* f = MakeFigure(LoopMaterial(1.0f));
    f->hairMan = nullptr;
    f->hairWoman = nullptr;
    Step();
    // The body must still get its phase, so the missing hair may not cut the setup short.
    EXPECT_TRUE(Block(f->body).HasFloat(engine::MaterialProperty::AnimStart));
}

TEST_F(AudienceTest, ControlIsInert) {
    GameObject* go = GameObject::Create("AudienceControl");
    auto* control = go->AddComponent<StageAudienceControl>();
    control->m_Materials_Man = {Mat("Man")};
    control->seed = 7;
    GameObject* target = GameObject::Create("Target");
    control->target = target;
    // Both the materials and the target are in place, so the lack of children after three frames
    // is not down to missing input.
    Step(3);
    EXPECT_EQ(target->transform().childCount(), 0);
    EXPECT_EQ(control->seed, 7);
}

// --- SpawnManager and stands ---------------------------------------------------------------------------

class SpawnTest : public CrowdTest {
protected:
    SpawnTest() {
        // The marker comes turned by 45 degrees, so a test can see whether the spawner removes a
        // template's own rotation.
        engine.resources().RegisterPrefab("Test/Marker", [](engine::Transform* parent) {
            GameObject* go = GameObject::Create("Marker", parent);
            go->transform().SetLocalEulerAngles(Vector3(0.0f, 45.0f, 0.0f));
            return go;
        });
    }
    SpawnManager* MakeGrid(int width, int height, const char* path = "Test/Marker") {
        GameObject* go = GameObject::Create("Grid");
        // The grid stands away from the origin, so a spawner that mixed up world and local
        // positions would put its children outside the expected cells.
        go->transform().SetLocalPosition(Vector3(10.0f, 2.0f, -4.0f));
        auto* grid = go->AddComponent<SpawnManager>();
        grid->spawnTemplate = path;
        grid->gridWidth = width;
        grid->gridHeight = height;
        return grid;
    }
};

TEST_F(SpawnTest, FillsEveryCellUnrotated) {
    struct Case {
        int width, height;
        int expected;
    };
    // A zero or negative side must leave the grid empty. The two negative cases have one positive
    // side, so their product is below zero and must not be used as a count.
    const Case cases[] = {{3, 2, 6}, {1, 1, 1}, {0, 5, 0}, {4, 0, 0}, {-2, 3, 0}, {2, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SpawnManager* grid = MakeGrid(c.width, c.height);
        Step();
        engine::Transform& t = grid->transform();
        ASSERT_EQ(t.childCount(), c.expected);
        // Collects the distinct cells. The right number of children could still hide two in one
        // cell and a gap elsewhere.
        std::set<std::pair<int, int>> cells;
        for (int k = 0; k < t.childCount(); ++k) {
            engine::Transform* child = t.GetChild(k);
            Vector3 p = child->localPosition();
            EXPECT_FLOAT_EQ(p.y, 0.0f);
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LT(p.x, static_cast<float>(c.width));
            EXPECT_GE(p.z, 0.0f);
            EXPECT_LT(p.z, static_cast<float>(c.height));
            // With the default spacing the positions are whole numbers, so dropping the fraction
            // gives the cell directly.
            cells.insert({static_cast<int>(p.x), static_cast<int>(p.z)});
            // A w of 1 or -1 is no rotation, as a quaternion and its negative mean the same turn.
            // The marker's 45 degrees, if kept, would give about 0.924.
            EXPECT_NEAR(std::abs(child->localRotation().w), 1.0f, 1e-6f);
        }
        EXPECT_EQ(static_cast<int>(cells.size()), c.expected);
    }
}

TEST_F(SpawnTest, SpacingWidensTheGrid) {
    SpawnManager* grid = MakeGrid(2, 2);
    grid->spacing = 1.5f;
    Step();
    // Child 3 is the last of the four, in column 1 and row 1, so both of its coordinates equal one
    // spacing.
    Vector3 far = grid->transform().GetChild(3)->localPosition();
    EXPECT_FLOAT_EQ(far.x, 1.5f);
    EXPECT_FLOAT_EQ(far.z, 1.5f);
}

TEST_F(SpawnTest, MissingTemplateSpawnsNothingAndComplainsOnce) {
    SpawnManager* grid = MakeGrid(3, 3, "Test/NoSuchThing");
    Step();
    EXPECT_EQ(grid->transform().childCount(), 0);
    // Nine cells ask for the template, but the log may hold the complaint only once.
    EXPECT_EQ(log.Count("Resources: missing template \"Test/NoSuchThing\""), 1);
}

// Seat (i, r) of a stand with `spacing` between seats: its height on the tiers and its row from its depth.
int RowOf(const Vector3& local, float spacing) { return static_cast<int>(std::lround(local.z / spacing)); }

TEST_F(SpawnTest, StandSeatsPeopleInFrontAndFiguresBehind) {
    // In the 5 x 22 stand two rows of 22 give 44 people and the other three rows 66 figures. In
    // the 2 x 40 stand the budget bites: 24 of the 80 seats go to figures, which leaves 56 for
    // people.
    struct Case {
        int rows, columns;
        int people, figures;
    };
    // Two rows of people at most, and never more people than the budget: the rest of the seats take figures.
    const Case cases[] = {{3, 5, 10, 5}, {1, 4, 4, 0}, {5, 22, 44, 66}, {2, 40, CrowdTemplates::kMaxPeoplePerStand, 24}};
    const float spacing = 0.9f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        // The check at the end of the round looks through the whole log, so it has to begin empty
        // for each stand.
        log.Clear();
        GameObject* env = GameObject::Create("Environment");
        GameObject* stand = CrowdTemplates::BuildStand(*env, c.rows, c.columns, spacing);
        ASSERT_NE(stand, nullptr);
        EXPECT_EQ(stand->transform().parent(), &env->transform());
        EXPECT_EQ(stand->layer(), StageTemplates::kSceneryLayer);
        // Figures set up their blocks when they start, so the checks on phase and hair colour
        // below need these frames to have run.
        Step(2);
        const engine::Matrix4 toStand = stand->transform().worldToLocalMatrix();
        // Brings a world position into the stand's own space, where rows and tiers can be read off
        // directly. The fourth component of 1 makes the stand's own position count.
        auto local = [&](const engine::Transform& t) { return Vector3(toStand * engine::Vector4(t.position(), 1.0f)); };

        auto* crowd = stand->GetComponent<CrowdManager>();
        ASSERT_NE(crowd, nullptr);
        // The true also includes inactive objects, so nobody is missed in the count for being
        // switched off.
        std::vector<CrowdPerson*> people = stand->GetComponentsInChildren<CrowdPerson>(true);
        EXPECT_EQ(static_cast<int>(people.size()), c.people);
        EXPECT_EQ(static_cast<int>(crowd->people.size()), c.people) << "the stand's manager runs all its people";
        for (CrowdPerson* p : people) {
            Vector3 at = local(p->transform());
            int row = RowOf(at, spacing);
            EXPECT_LT(row, CrowdTemplates::kPeopleRows) << "people sit in the front rows";
            // The front row already stands one rise up, so row 0 is at one kTierRise and row 1 at
            // two.
            EXPECT_NEAR(at.y, static_cast<float>(row + 1) * CrowdTemplates::kTierRise, 1e-4f);
            EXPECT_TRUE(p->anim && p->anim->controller());
        }

        std::vector<StageAudienceItem*> figures = stand->GetComponentsInChildren<StageAudienceItem>(true);
        ASSERT_EQ(static_cast<int>(figures.size()), c.figures);
        // Filled from the first figure and then compared with each of the others, so it does not
        // matter which material it is, only that they share it.
        MaterialPtr bodyMaterial;
        for (StageAudienceItem* f : figures) {
            Vector3 p = local(f->transform());
            // Standing on the tier it belongs to: one rise per row back.
            EXPECT_NEAR(p.y, static_cast<float>(RowOf(p, spacing) + 1) * CrowdTemplates::kTierRise, 1e-4f);
            ASSERT_TRUE(f->body);
            if (!bodyMaterial) bodyMaterial = f->body->sharedMaterial();
            EXPECT_EQ(f->body->sharedMaterial(), bodyMaterial) << "figures share one material";
            // One material slot has to draw the whole figure, head included.
            ASSERT_NE(f->body->sourceMesh(), nullptr);
            EXPECT_EQ(f->body->sourceMesh()->subMeshCount(), 1);
            EXPECT_FLOAT_EQ(bodyMaterial->GetFloat(engine::MaterialProperty::AnimLen),
                            CrowdTemplates::kAudienceLoopSeconds);
            MaterialPropertyBlock b;
            f->body->GetPropertyBlock(b);
            EXPECT_TRUE(b.HasFloat(engine::MaterialProperty::AnimStart));
            // Exactly one hair style shows.
            EXPECT_NE(f->hairMan->gameObject().activeSelf(), f->hairWoman->gameObject().activeSelf());
            MaterialPropertyBlock h;
            // Only one hair style shows, and it may be the other one, but the man's hair must be
            // tinted either way.
            f->hairMan->GetPropertyBlock(h);
            EXPECT_TRUE(h.HasColor(engine::MaterialProperty::Color));
        }
        EXPECT_EQ(c.people + c.figures, c.rows * c.columns) << "every seat taken";
        for (const auto& r : log.records) EXPECT_NE(r.level, engine::LogLevel::Error) << r.text;
        engine::Destroy(env);
        // Destroyed objects go at the end of a frame, so this step clears the stand before the
        // next case builds its own.
        Step();
    }
}

TEST_F(SpawnTest, StandDressesItsPeopleFromItsOwnSets) {
    GameObject* env = GameObject::Create("Environment");
    // Two rows of 20 are people only, as 40 seats stay within the budget, which gives enough draws
    // to judge the variety of shirts.
    GameObject* stand = CrowdTemplates::BuildStand(*env, 2, 20, 0.8f);
    ASSERT_NE(stand, nullptr);
    auto* crowd = stand->GetComponent<CrowdManager>();
    ASSERT_NE(crowd, nullptr);
    ASSERT_GE(crowd->matBoyBody.size(), 3u);
    ASSERT_GE(crowd->matGirlBody.size(), 3u);
    EXPECT_FALSE(crowd->matHairs.empty());
    // Compared by pointer: the stand must use the shared controller itself, not an equal copy.
    EXPECT_EQ(crowd->ctrlSitting, CrowdTemplates::SittingController());
    EXPECT_EQ(crowd->ctrlStanding, CrowdTemplates::StandingController());
    Step();
    // Counts materials by address, so two shirts that happen to share a name still count as two.
    std::set<const engine::Material*> shirts;
    int boys = 0, girls = 0;
    for (auto& p : crowd->people) {
        MaterialPtr body = p->meshRendererBody->sharedMaterial();
        const auto& b = crowd->matBoyBody;
        const auto& g = crowd->matGirlBody;
        bool boy = std::find(b.begin(), b.end(), body) != b.end();
        bool girl = std::find(g.begin(), g.end(), body) != g.end();
        // A person left with a material from outside the stand's sets would belong to neither
        // list.
        EXPECT_TRUE(boy || girl);
        boys += boy ? 1 : 0;
        girls += girl ? 1 : 0;
        shirts.insert(body.get());
        // The shirt is slot 0; the skin, trousers and shoes keep their own material in slot 1.
        EXPECT_NE(p->meshRendererBody->GetSharedMaterial(1), body);
    }
    EXPECT_GT(boys, 0);
    EXPECT_GT(girls, 0);
    EXPECT_GE(shirts.size(), 6u) << "forty people in a handful of shirts would look like a uniform";
}

TEST_F(SpawnTest, EmptyStandIsNotBuilt) {
    GameObject* env = GameObject::Create("Environment");
    EXPECT_EQ(CrowdTemplates::BuildStand(*env, 0, 4, 1.0f), nullptr);
    EXPECT_EQ(CrowdTemplates::BuildStand(*env, 2, 0, 1.0f), nullptr);
    // Returning null is not enough: no half-built stand may stay behind under the environment.
    EXPECT_EQ(env->transform().childCount(), 0);
}

// --- Animated people --------------------------------------------------------------------------------

class PeopleTest : public CrowdTest {
protected:
    // Builds a complete person with mesh, bones and clips, unlike MakePerson. It draws from the
    // presentation stream, so these looks take nothing from the race's numbers.
    CrowdPerson* Build(bool sitting) {
        CrowdPerson* p = CrowdTemplates::BuildPerson(nullptr, sitting, engine::Random::Presentation());
        // Tests read poses at known times: everyone at the same tempo unless a test says otherwise.
        p->SetSpeed(1.0f);
        return p;
    }
    // Looks a bone up by name through the animator. The result is null if the animator has no such
    // bone, which the controller test relies on.
    static engine::Transform* Bone(CrowdPerson* p, const char* name) { return p->anim->PosedBone(name); }
    // Where a hand is: the far end of the forearm.
    static Vector3 Hand(CrowdPerson* p, const char* forearm) { return Bone(p, forearm)->TransformPoint(Vector3(0.0f, -0.23f, 0.0f)); }
    // Layer 0 holds the posture, clapping and cheering; layer 1 holds the small gestures.
    static std::string State(CrowdPerson* p, int layer = 0) {
        return std::string(p->anim->GetCurrentAnimatorStateInfo(layer).name);
    }
};

TEST_F(PeopleTest, ControllersRunAndStartInTheirPosture) {
    struct Case {
        const char* name;
        std::shared_ptr<const engine::AnimatorController> controller;
        bool sitting;
        const char* idle;
    };
    const Case cases[] = {{"sitting", CrowdTemplates::SittingController(), true, CrowdTemplates::kSitIdle},
                          {"standing", CrowdTemplates::StandingController(), false, CrowdTemplates::kStandIdle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.controller);
        // An empty text means the controller found nothing wrong with its own setup.
        EXPECT_EQ(c.controller->Problem(), "");
        for (const char* p : {CrowdPerson::kIsSitting, CrowdPerson::kSpeed, CrowdPerson::kExpIdx, CrowdPerson::kExcitement}) {
            bool found = false;
            for (const auto& param : c.controller->parameters) found = found || param.name == p;
            EXPECT_TRUE(found) << p;
        }
        CrowdPerson* person = Build(c.sitting);
        EXPECT_EQ(person->anim->controller(), c.controller.get());
        EXPECT_EQ(person->IsSitting(), c.sitting);
        // No frame has run yet, so the person must be in its posture from the moment it is built,
        // without passing through the other one first.
        EXPECT_EQ(State(person), c.idle);
        // Every bone some clip keys is found below the animator.
        for (int b = 0; b < CrowdTemplates::kPersonBoneCount; ++b)
            EXPECT_NE(Bone(person, CrowdTemplates::PersonBoneName(b)), nullptr) << CrowdTemplates::PersonBoneName(b);
    }
    EXPECT_EQ(LogsAt(engine::LogLevel::Warning), 0);
}

TEST_F(PeopleTest, ExcitementLeadsToClapsAndCheersAndBack) {
    // Sitting and standing people clap in separate states but share one cheer, so the way back has
    // to remember the posture.
    struct Case {
        const char* name;
        bool sitting;
        const char* idle;
        const char* clap;
    };
    const Case cases[] = {{"sitting", true, CrowdTemplates::kSitIdle, CrowdTemplates::kSitClap},
                          {"standing", false, CrowdTemplates::kStandIdle, CrowdTemplates::kStandClap}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrowdPerson* p = Build(c.sitting);
        Step();
        EXPECT_EQ(State(p), c.idle);
        p->SetExcitement(1.0f);
        // A single frame is enough for the new state to be reported as current, although the pose
        // may still be blending.
        Step();
        EXPECT_EQ(State(p), c.clap);
        p->SetExcitement(2.0f);
        // The cheer is reached from the clap, the same path a growing swell takes.
        Step();
        EXPECT_EQ(State(p), CrowdTemplates::kCheer);
        // A swell drops straight back to 0, but the cheer plays its round before the person settles.
        p->SetExcitement(0.0f);
        Step(10);
        EXPECT_EQ(State(p), CrowdTemplates::kCheer);
        // Long enough for the cheer to finish its round and for the person to return to the idle
        // of its own posture, not the other one's.
        Simulate(3.0);
        EXPECT_EQ(State(p), c.idle);
        // From a clap, too, the person settles into the posture it had.
        p->SetExcitement(1.0f);
        Step();
        p->SetExcitement(0.0f);
        Simulate(2.5);
        EXPECT_EQ(State(p), c.idle);
    }
}

TEST_F(PeopleTest, IsSittingMovesBetweenPostures) {
    CrowdPerson* p = Build(false);
    Step();
    p->SetIsSitting(true);
    // The state changes within one frame, but the bones need longer, so the hips are measured only
    // after another half second.
    Step();
    EXPECT_EQ(State(p), CrowdTemplates::kSitIdle);
    Simulate(0.5);
    // Seated: the hips have dropped onto the bench.
    EXPECT_LT(Bone(p, CrowdTemplates::kHips)->localPosition().y, CrowdTemplates::PersonBoneRest(0).y - 0.15f);
    p->SetIsSitting(false);
    Simulate(0.5);
    EXPECT_EQ(State(p), CrowdTemplates::kStandIdle);
    // Standing up has to bring the hips back to their rest height, not just change the state's
    // name.
    EXPECT_NEAR(Bone(p, CrowdTemplates::kHips)->localPosition().y, CrowdTemplates::PersonBoneRest(0).y, 0.05f);
}

TEST_F(PeopleTest, ClapsMeetInFrontAndCheersGoOverTheHead) {
    for (bool sitting : {true, false}) {
        SCOPED_TRACE(sitting ? "sitting" : "standing");
        CrowdPerson* p = Build(sitting);
        // Index 0 selects the calm gesture, so no wave or look can pull the arms away from the
        // claps being measured.
        p->SetExpIdx(0.0f);
        p->SetExcitement(1.0f);
        // Lets the blend from idle to clapping finish, so the distances sampled below come from
        // the clap alone.
        Simulate(0.3);
        // Start values that the first sample is bound to replace: a huge minimum and a zero
        // maximum.
        float closest = 1e9f, widest = 0.0f;
        for (int f = 0; f < 30; ++f) {
            Step();
            float d = glm::length(Hand(p, CrowdTemplates::kForeArmL) - Hand(p, CrowdTemplates::kForeArmR));
            closest = std::min(closest, d);
            widest = std::max(widest, d);
            // The hands stay in front of the body.
            Vector3 local = p->transform().InverseTransformPoint(Hand(p, CrowdTemplates::kForeArmL));
            EXPECT_GT(local.z, 0.1f);
        }
        EXPECT_LT(closest, 0.12f) << "the hands meet";
        // Without this, hands held together and never moving would count as a clap.
        EXPECT_GT(widest, closest + 0.06f) << "and part again";

        p->SetExcitement(2.0f);
        Simulate(0.5);
        // Allows 0.2 above the head bone for the head itself, so hands merely level with the face
        // do not count as raised.
        const float headTop = Bone(p, CrowdTemplates::kHead)->position().y + 0.2f;
        EXPECT_GT(Hand(p, CrowdTemplates::kForeArmL).y, headTop);
        EXPECT_GT(Hand(p, CrowdTemplates::kForeArmR).y, headTop);
        engine::Destroy(&p->gameObject());
        Step();
    }
}

TEST_F(PeopleTest, GesturesFollowExpIdxAndCalmForASwell) {
    // Each whole index picks one gesture, and 0 means staying calm.
    struct Case {
        float expIdx;
        const char* gesture;
    };
    const Case cases[] = {{0.0f, CrowdTemplates::kCalm}, {1.0f, CrowdTemplates::kNod}, {2.0f, CrowdTemplates::kLook},
                          {3.0f, CrowdTemplates::kWave}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        CrowdPerson* p = Build(true);
        p->SetExpIdx(c.expIdx);
        // At the end of a calm spell, so the next gesture is due.
        p->anim->Play(CrowdTemplates::kCalm, 1, 0.99f);
        // Calm was set to 99 percent of its length, so this short time takes it past its end and
        // into the chosen gesture.
        Simulate(0.2);
        EXPECT_EQ(State(p, 1), c.gesture);
        // Raising the excitement must end a gesture at once, within the single frame stepped here,
        // because the claps need the arms.
        p->SetExcitement(1.0f);
        Step();
        EXPECT_EQ(State(p, 1), CrowdTemplates::kCalm) << "claps and cheers need the whole body";
        engine::Destroy(&p->gameObject());
        Step();
    }
}

TEST_F(PeopleTest, APersonIsCheapAndWellBound) {
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Alternates sitting and standing, so both kinds of person are checked.
        CrowdPerson* p = Build(i % 2 == 0);
        // Different places and turns, so the skinning check below cannot pass just because the
        // person stands unrotated at the origin.
        p->transform().SetPosition(Vector3(3.0f * static_cast<float>(i), 1.0f, -2.0f));
        p->transform().SetLocalEulerAngles(Vector3(0.0f, 30.0f * static_cast<float>(i), 0.0f));
        // The field is typed as a general renderer, while the mesh and bones are reached through
        // the skinned type.
        auto* body = dynamic_cast<engine::SkinnedMeshRenderer*>(p->meshRendererBody.get());
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(body->sharedMesh);
        std::string error;
        EXPECT_TRUE(body->sharedMesh->Validate(&error)) << error;
        EXPECT_EQ(body->boneCount(), CrowdTemplates::kPersonBoneCount);
        EXPECT_EQ(body->sharedMesh->subMeshCount(), 2) << "shirt and the rest";
        // Exactly one hair shows, of the person's own kind.
        const bool girl = p->gameObject().name() == "Girl";
        int shown = 0;
        // Begins with the body and then adds only the hair that shows, since hidden hair is not
        // drawn.
        size_t vertices = body->sharedMesh->vertexCount();
        for (const auto* set : {&p->smrBoyHairs, &p->smrGirlHairs})
            for (const auto& hair : *set) {
                if (!hair->gameObject().activeSelf()) continue;
                ++shown;
                EXPECT_EQ(set == &p->smrGirlHairs, girl);
                // The hair follows a single bone, the head, so it moves with it rigidly.
                ASSERT_EQ(hair->boneCount(), 1);
                EXPECT_EQ(hair->bones()[0], Bone(p, CrowdTemplates::kHead));
                vertices += hair->sharedMesh->vertexCount();
            }
        EXPECT_EQ(shown, 1);
        EXPECT_LT(vertices, 150u) << "a stand holds dozens of people";
        // Before any pose, skinning puts every vertex where the mesh has it: the bind poses match the rig.
        std::vector<Vector3> world;
        // No frame has run, so the bones are still at rest. A bind pose that did not match its
        // bone would move the vertices away from where the mesh has them.
        body->SkinWorld(world, nullptr);
        ASSERT_EQ(world.size(), body->sharedMesh->vertexCount());
        // Samples every seventh vertex, which keeps the check short while still spreading it over
        // the whole mesh.
        for (size_t v = 0; v < world.size(); v += 7) {
            Vector3 expected = body->transform().TransformPoint(body->sharedMesh->positions[v]);
            EXPECT_LT(glm::length(world[v] - expected), 1e-4f);
        }
    }
}

TEST_F(PeopleTest, PosesChangeOverTimeAndNoTwoPeopleKeepStep) {
    GameObject* env = GameObject::Create("Environment");
    GameObject* stand = CrowdTemplates::BuildStand(*env, 2, 12, 0.8f);
    ASSERT_NE(stand, nullptr);
    // Idle only: no claps or cheers while the sways are sampled.
    stand->GetComponent<CrowdCheerTimer>()->crowd = nullptr;
    // Lets the stand start and the animators write a first pose before the sampling begins.
    Step(2);
    auto* crowd = stand->GetComponent<CrowdManager>();
    ASSERT_EQ(crowd->people.size(), 24u);
    auto spineOf = [&](size_t i) { return Bone(crowd->people[i].get(), CrowdTemplates::kSpine)->localRotation(); };
    // Each person's spine, sampled every 0.25 s for 4 s.
    const size_t n = crowd->people.size();
    // One list per person, all sampled at the same moments, so entry k can be compared directly
    // between two people.
    std::vector<std::vector<engine::Quaternion>> track(n);
    for (int k = 0; k < 16; ++k) {
        for (size_t i = 0; i < n; ++i) track[i].push_back(spineOf(i));
        Simulate(0.25);
    }
    for (size_t i = 0; i < n; ++i) {
        float swing = 0.0f;
        // Measures each sample against the first one, in degrees. A frozen spine would stay at
        // zero.
        for (const auto& q : track[i]) swing = std::max(swing, engine::Angle(track[i][0], q));
        EXPECT_GT(swing, 1.0f) << "person " << i << " sways";
    }
    // Same clips, own phase and tempo: two people in the same posture trace different sways, bar the odd pair
    // whose draws happened to come out close.
    int pairs = 0, inStep = 0;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            // People in different idles differ anyway, so such pairs would prove nothing about
            // phase and tempo.
            if (State(crowd->people[i].get()) != State(crowd->people[j].get())) continue;
            ++pairs;
            float apart = 0.0f;
            // The largest difference over the whole time counts. Two swaying people can meet for a
            // moment, and only a pair that stays within half a degree throughout is in step.
            for (size_t k = 0; k < track[i].size(); ++k) apart = std::max(apart, engine::Angle(track[i][k], track[j][k]));
            inStep += apart < 0.5f ? 1 : 0;
        }
    // Too few comparable pairs would make the limit below meaningless, since a twentieth of fewer
    // than 20 rounds down to zero. Twenty-four people make 276 pairs at most.
    ASSERT_GT(pairs, 20);
    EXPECT_LE(inStep, pairs / 20);
}

TEST_F(PeopleTest, PersonTemplateStandsAlone) {
    // Makes the templates known to the resources first; the person is then created by path, with
    // no stand and no manager around it.
    CrowdTemplates::RegisterCrowdPrefabs(engine.resources());
    GameObject* go = engine.resources().Instantiate(CrowdTemplates::kPersonPath);
    ASSERT_NE(go, nullptr);
    auto* p = go->GetComponent<CrowdPerson>();
    ASSERT_NE(p, nullptr);
    // The person starts in this frame, and the checks on posture, state and shirt are made after
    // it.
    Step();
    EXPECT_FALSE(p->IsSitting());
    EXPECT_EQ(State(p), CrowdTemplates::kStandIdle);
    const auto& looks = CrowdTemplates::SharedPeopleLooks();
    MaterialPtr body = p->meshRendererBody->sharedMaterial();
    bool known = std::find(looks.boyBodies.begin(), looks.boyBodies.end(), body) != looks.boyBodies.end() ||
                 std::find(looks.girlBodies.begin(), looks.girlBodies.end(), body) != looks.girlBodies.end();
    EXPECT_TRUE(known) << "a person without a manager still wears a shirt";
}

// --- Cheers now and then -------------------------------------------------------------------------------

TEST_F(PeopleTest, CheerTimerSwellsTheCrowdNowAndThen) {
    struct Case {
        const char* name;
        float cheerChance;
        const char* reached;
        const char* never;  // null: no state is ruled out (a cheer swells through a clap on its way up)
    };
    // A chance of 0 turns each swell into a clap and 1 into a cheer, which takes the luck out of
    // the outcome.
    const Case cases[] = {{"claps", 0.0f, CrowdTemplates::kStandClap, CrowdTemplates::kCheer},
                          {"cheers", 1.0f, CrowdTemplates::kCheer, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = GameObject::Create("Stand");
        auto* crowd = go->AddComponent<CrowdManager>();
        for (int i = 0; i < 3; ++i) crowd->people.push_back(Build(false));
        auto* timer = go->AddComponent<CrowdCheerTimer>();
        timer->crowd = crowd;
        // Equal limits fix the wait at exactly one second. They are set before the first frame, so
        // the first wait already uses them.
        timer->minWait = 1.0f;
        timer->maxWait = 1.0f;
        timer->cheerChance = c.cheerChance;
        // never starts true and turns false for good once the forbidden state is seen; the other
        // two start false and stay true once set.
        bool early = false, reached = false, never = true;
        // At 60 frames a second this is 2.5 s, enough for the one-second wait and the swell after
        // it.
        for (int f = 0; f < 150; ++f) {
            Step();
            const std::string s = State(crowd->people[0].get());
            // Fifty frames are about 0.83 s, so the crowd must still be idle. The gap up to one
            // second leaves room for rounding.
            if (f < 50) early = early || s != CrowdTemplates::kStandIdle;
            reached = reached || s == c.reached;
            never = never && (!c.never || s != c.never);
        }
        EXPECT_FALSE(early) << "nothing before the first wait is over";
        EXPECT_TRUE(reached);
        EXPECT_TRUE(never);
        engine::Destroy(go);
        Step();
    }
}

TEST_F(PeopleTest, CheerTimerWithoutACrowdDoesNothing) {
    GameObject* go = GameObject::Create("Stand");
    auto* timer = go->AddComponent<CrowdCheerTimer>();
    timer->minWait = 0.1f;
    timer->maxWait = 0.1f;
    // Covers about ten waits, so the timer comes due repeatedly with no crowd to call on.
    Simulate(1.0);
    EXPECT_EQ(LogsAt(engine::LogLevel::Error), 0);
    EXPECT_FALSE(engine::Tweens::IsTweening(go));
}

// --- Pausing stands nobody sees ------------------------------------------------------------------------

TEST_F(PeopleTest, AStandOutOfSightPausesItsPeople) {
    GameObject* env = GameObject::Create("Environment");
    GameObject* stand = CrowdTemplates::BuildStand(*env, 2, 6, 0.8f);
    ASSERT_NE(stand, nullptr);
    auto* culling = stand->GetComponent<CrowdCulling>();
    ASSERT_NE(culling, nullptr);
    auto* crowd = stand->GetComponent<CrowdManager>();
    // Counts the people whose animator is switched on. Pausing works through the animator, so the
    // figures on screen stay in their last pose.
    auto running = [&] {
        int n = 0;
        for (auto& p : crowd->people) n += p->anim->isActiveAndEnabled() ? 1 : 0;
        return n;
    };
    auto spine = [&] { return Bone(crowd->people[0].get(), CrowdTemplates::kSpine)->localRotation(); };
    Step(2);
    EXPECT_TRUE(culling->animating()) << "no camera at all: nothing to save, keep moving";
    // Two rows of six seats, all within the front rows, make twelve people.
    EXPECT_EQ(running(), 12);

    // In front of the stand (its people look along its -z) but turned away from it.
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->transform().SetPosition(stand->transform().TransformPoint(Vector3(2.0f, 2.0f, -12.0f)));
    camGo->transform().LookAt(stand->transform().TransformPoint(Vector3(2.0f, 2.0f, -40.0f)));
    camGo->AddComponent<engine::Camera>();
    // A single frame must be enough to notice the new camera and pause the whole stand.
    Step();
    EXPECT_FALSE(culling->animating());
    EXPECT_EQ(running(), 0);
    // Taken after the pause has set in, so it serves twice: as the pose to hold while unseen and
    // as the one to leave once seen again.
    const engine::Quaternion frozen = spine();
    Simulate(0.5);
    EXPECT_LT(engine::Angle(frozen, spine()), 1e-3f) << "paused people hold still";

    camGo->transform().LookAt(stand->transform().TransformPoint(Vector3(2.0f, 1.0f, 0.0f)));
    Step();
    EXPECT_TRUE(culling->animating());
    EXPECT_EQ(running(), 12);
    // Gives the sway time to move visibly, as the difference right after waking would be too small
    // to tell from a frozen pose.
    Simulate(0.6);
    EXPECT_GT(engine::Angle(frozen, spine()), 0.3f) << "seen again, they move on";
}

}  // namespace
