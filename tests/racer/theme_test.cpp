/*
 * Checks how a racer is dressed by theme number, from the material names up to the renderers on a
 * spawned racer. MaterialName turns a pattern and a number into a name, MaterialLibrary finds the
 * material of that name, and SetJockeyTheme and SetHorseTheme put the found materials on the body
 * parts. The fixture supplies the running engine whose library and log the tests read, so
 * MaterialLibrary::Current is asked for inside each test and not kept between them. The failure
 * tests photograph the looks with Looks before a bad theme is applied and compare them afterwards,
 * since a theme is applied as a whole or not at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "racer/AvatarScript.h"
#include "racer/RacerTemplates.h"
#include "racer/RacerThemes.h"
#include "testkit/EngineFixture.h"

namespace {

using RacerThemes::MaterialLibrary;
using RacerThemes::MaterialName;

// Ties a name pattern to the AvatarScript member that wears it. The member pointer lets one loop
// visit the parts of whichever racer it is given, through a.*s.slot.
struct PartSlot {
    const char* pattern;
    engine::Ref<engine::SkinnedMeshRenderer> AvatarScript::*slot;
};

// Holds the nine parts that have one renderer each. The saddle pattern is left out because
// smrHorseSeats is a list, so tests that care about saddles must walk that list themselves.
const PartSlot kSlots[] = {
    {RacerThemes::kJockeyBody, &AvatarScript::smrJockeyBody},   {RacerThemes::kJockeyCloths, &AvatarScript::smrJockeyCloths},
    {RacerThemes::kJockeyEye, &AvatarScript::smrJockeyEye},     {RacerThemes::kJockeyHair, &AvatarScript::smrJockeyHair},
    {RacerThemes::kJockeyHat, &AvatarScript::smrJockeyHat},     {RacerThemes::kJockeyShoes, &AvatarScript::smrJockeyShoes},
    {RacerThemes::kHorseBody, &AvatarScript::smrHorseBody},     {RacerThemes::kHorseEye, &AvatarScript::smrHorseEye},
    {RacerThemes::kHorseHair, &AvatarScript::smrHorseHair},
};

// Every material a racer's body parts wear now, slots first, then each saddle.
std::vector<engine::MaterialPtr> Looks(const AvatarScript& a) {
    // The order is fixed by kSlots and then by the seat list, so two results from the same racer
    // can be compared element by element. The elements are pointers, so equality means the very
    // same material objects and not just equal names. Each slot and seat must be filled, because
    // the renderers are used without a check.
    std::vector<engine::MaterialPtr> out;
    for (const PartSlot& s : kSlots) out.push_back((a.*s.slot)->sharedMaterial());
    for (const auto& seat : a.smrHorseSeats) out.push_back(seat->sharedMaterial());
    return out;
}

class ThemeTest : public testkit::EngineFixture {
protected:
    // Registers the prefabs before instantiating, since the path is looked up among them. A failed
    // lookup is recorded as a test failure and gives null, so callers assert on the result before
    // using it.
    AvatarScript* Racer(const char* path) {
        RacerTemplates::RegisterRacerPrefabs(engine.resources());
        engine::GameObject* go = engine.resources().Instantiate(path);
        EXPECT_NE(go, nullptr);
        return go ? go->GetComponent<AvatarScript>() : nullptr;
    }

    // A bare racer whose horse carries three saddle pieces (pad, cloth and girth).
    AvatarScript* ThreeSaddles() {
        // Built by hand because the player template has only two saddle pieces. Only the saddle
        // list is filled here, so Looks, which reads the single slots too, is not meant for this
        // racer.
        engine::GameObject* root = engine::GameObject::Create("racer", nullptr);
        auto* a = root->AddComponent<AvatarScript>();
        for (const char* name : {"Pad", "Cloth", "Girth"}) {
            auto* r = engine::GameObject::Create(name, &root->transform())->AddComponent<engine::SkinnedMeshRenderer>();
            // Each piece starts with a different material, so finding one shared material later
            // proves that the theme call replaced all three.
            r->SetSharedMaterial(std::make_shared<engine::Material>(std::string("old ") + name));
            a->smrHorseSeats.emplace_back(r);
        }
        return a;
    }
};

// The cases cover zero, two digits, a negative number, a pattern without a placeholder, which
// comes back unchanged, and a repeated placeholder: "{0}-{0}" with 7 gives "7-7".
TEST(ThemeNames, ReplaceTheNumberInDecimal) {
    const struct {
        const char* pattern;
        int theme;
        const char* expected;
    } cases[] = {
        {"Jockey_body {0}", 0, "Jockey_body 0"}, {"Horse_seat {0}", 3, "Horse_seat 3"},
        {"Horse_eye {0}", 12, "Horse_eye 12"},   {"Jockey_hat {0}", -1, "Jockey_hat -1"},
        {"no number", 5, "no number"},           {"{0}-{0}", 7, "7-7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(MaterialName(c.pattern, c.theme), c.expected);
    }
}

// Themes are numbered from 0 to kThemeCount - 1. The name inside the material is compared as well
// as the key, so an entry filed under the wrong name is caught.
TEST_F(ThemeTest, EveryThemeHasItsTenMaterials) {
    MaterialLibrary* lib = MaterialLibrary::Current();
    ASSERT_NE(lib, nullptr);
    for (int theme = 0; theme < RacerThemes::kThemeCount; ++theme) {
        for (const char* pattern : {RacerThemes::kJockeyBody, RacerThemes::kJockeyCloths, RacerThemes::kJockeyEye, RacerThemes::kJockeyHair,
                                    RacerThemes::kJockeyHat, RacerThemes::kJockeyShoes, RacerThemes::kHorseBody, RacerThemes::kHorseEye,
                                    RacerThemes::kHorseHair, RacerThemes::kHorseSeat}) {
            const std::string name = MaterialName(pattern, theme);
            SCOPED_TRACE(name);
            engine::MaterialPtr m = lib->Find(name);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->name, name);
        }
    }
    // The loop above proves that nothing is missing; the total proves that nothing is left over.
    // With four themes, for instance, the library would have to hold exactly 40 names.
    EXPECT_EQ(lib->Names().size(), 10u * RacerThemes::kThemeCount);
}

// The player has to be picked out of the pack at a glance: its silks are far from every rival's colour.
TEST_F(ThemeTest, PlayerSilksStandOutFromTheRivals) {
    // The rivals are the themes from 1 up. If the player's theme were one of those, it would be
    // compared with itself, give a distance of 0 and fail.
    MaterialLibrary* lib = MaterialLibrary::Current();
    const engine::Color player = lib->Find(MaterialName(RacerThemes::kJockeyCloths, RacerThemes::kPlayerTheme))->color();
    for (int theme = 1; theme < RacerThemes::kThemeCount; ++theme) {
        SCOPED_TRACE(theme);
        const engine::Color rival = lib->Find(MaterialName(RacerThemes::kJockeyCloths, theme))->color();
        // Sums the three channel differences, so for channels from 0 to 1 the result runs from 0
        // to 3. Red (1, 0, 0) against orange (1, 0.5, 0) gives 0.5 and would fail the 0.6 limit.
        const float distance = std::abs(player.r - rival.r) + std::abs(player.g - rival.g) + std::abs(player.b - rival.b);
        EXPECT_GT(distance, 0.6f);
    }
}

// Follows one theme from the library to the renderers: first the same object as the library's,
// then the expected name. The final loop over the log makes an error fail the test even when the
// looks came out right.
TEST_F(ThemeTest, PlayerThemeLoadsTheTenMaterials) {
    AvatarScript* a = Racer(RacerTemplates::kPlayerPath);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->smrHorseSeats.size(), 2u) << "saddle and saddle cloth";
    a->SetJockeyTheme(0);
    a->SetHorseTheme(0);
    MaterialLibrary* lib = MaterialLibrary::Current();
    for (const PartSlot& s : kSlots) {
        SCOPED_TRACE(s.pattern);
        ASSERT_TRUE(a->*s.slot);
        EXPECT_EQ((a->*s.slot)->sharedMaterial(), lib->Find(MaterialName(s.pattern, 0)));
        EXPECT_EQ((a->*s.slot)->sharedMaterial()->name, MaterialName(s.pattern, 0));
    }
    for (const auto& seat : a->smrHorseSeats) EXPECT_EQ(seat->sharedMaterial()->name, "Horse_seat 0");
    for (const auto& r : log.records) EXPECT_NE(r.level, engine::LogLevel::Error) << r.text;
}

// Two different numbers are used so that a call which also dressed the other half of the racer
// would show up as a wrong digit in a name.
TEST_F(ThemeTest, JockeyAndHorseThemesAreIndependent) {
    AvatarScript* a = Racer(RacerTemplates::kBoyPath);
    ASSERT_NE(a, nullptr);
    a->SetJockeyTheme(2);
    a->SetHorseTheme(3);
    EXPECT_EQ(a->smrJockeyCloths->sharedMaterial()->name, "Jockey_cloths 2");
    EXPECT_EQ(a->smrJockeyHat->sharedMaterial()->name, "Jockey_hat 2");
    EXPECT_EQ(a->smrHorseBody->sharedMaterial()->name, "Horse_body 3");
    EXPECT_EQ(a->smrHorseSeats[0]->sharedMaterial()->name, "Horse_seat 3");
}

TEST_F(ThemeTest, SaddleArraySharesOneMaterial) {
    AvatarScript* a = ThreeSaddles();
    a->SetHorseTheme(2);
    engine::MaterialPtr seat = MaterialLibrary::Current()->Find("Horse_seat 2");
    ASSERT_NE(seat, nullptr);
    for (const auto& s : a->smrHorseSeats) {
        SCOPED_TRACE(s->gameObject().name());
        EXPECT_EQ(s->sharedMaterial(), seat);
        // The theme's material must take the place of the old one, not be added beside it.
        EXPECT_EQ(s->materialCount(), 1);
    }
}

TEST_F(ThemeTest, UnknownThemeLogsAndKeepsTheLooks) {
    AvatarScript* a = Racer(RacerTemplates::kGirl1Path);
    ASSERT_NE(a, nullptr);
    a->SetJockeyTheme(1);
    a->SetHorseTheme(1);
    const std::vector<engine::MaterialPtr> before = Looks(*a);
    // Takes the nearest number below the range, the first one above it (valid themes end at
    // kThemeCount - 1) and one far outside.
    for (int theme : {-1, RacerThemes::kThemeCount, 99}) {
        SCOPED_TRACE(theme);
        // Emptied on each round so that only messages from this theme number can satisfy the
        // checks below.
        log.records.clear();
        a->SetJockeyTheme(theme);
        a->SetHorseTheme(theme);
        EXPECT_EQ(Looks(*a), before);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "SetJockeyTheme: no theme " + std::to_string(theme) + ", the looks stay as they were"));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "SetHorseTheme: no theme " + std::to_string(theme) + ", the looks stay as they were"));
    }
}

// A theme that has only some of its materials must not leave a racer half dressed.
TEST_F(ThemeTest, IncompleteThemeChangesNothing) {
    AvatarScript* a = Racer(RacerTemplates::kGirl2Path);
    ASSERT_NE(a, nullptr);
    MaterialLibrary* lib = MaterialLibrary::Current();
    // The jockey's set has one of its six materials, and the horse's has three of four with only
    // the saddle absent. Filling parts as they are found would therefore change the body before
    // the gap is noticed, which the comparison with the earlier looks would catch.
    lib->Register(std::make_shared<engine::Material>("Jockey_body 7"));
    lib->Register(std::make_shared<engine::Material>("Horse_body 7"));
    lib->Register(std::make_shared<engine::Material>("Horse_eye 7"));
    lib->Register(std::make_shared<engine::Material>("Horse_hair 7"));
    const std::vector<engine::MaterialPtr> before = Looks(*a);
    a->SetJockeyTheme(7);
    a->SetHorseTheme(7);
    EXPECT_EQ(Looks(*a), before);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "material not found: Jockey_cloths 7"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "material not found: Horse_seat 7"));
}

// Each engine gets its own library, so a material registered in one test does not leak into the next.
TEST_F(ThemeTest, RegisteredMaterialReplacesAndStaysWithItsEngine) {
    MaterialLibrary* lib = MaterialLibrary::Current();
    EXPECT_FALSE(lib->Has("Jockey_body 7"));
    auto gold = std::make_shared<engine::Material>("Jockey_body 0");
    // Registering under a name that already exists replaces the entry, so Find must return this
    // object and not the one the library started with.
    lib->Register(gold);
    EXPECT_EQ(lib->Find("Jockey_body 0"), gold);
    EXPECT_EQ(lib->Load("nothing"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "material not found: nothing"));
}

}  // namespace
