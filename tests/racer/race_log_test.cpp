// A whole race of the player and three rivals through a bend, followed through the structured log,
// and replayed from the same seed.
#include <string>
#include <vector>

#include "RacerTestKit.h"

namespace {

using namespace racertest;

class RaceLogTest : public RaceFixture {
protected:
    // Lays out the curved stage with four racers, races until all have finished and returns every racer
    // event as "event racer field=value ..." without instance ids and clock stamps.
    std::vector<std::string> RunRace() {
        for (AvatarScript* a : racers) engine::Destroy(&a->gameObject());
        racers.clear();
        if (stage) engine::Destroy(&stage->gameObject());
        RaceState::Get().isStart = false;
        Step();
        // Six frames of 1/60 s hold five physics steps: start each race at the same place in that pattern,
        // as a freshly started game would.
        while (engine.time().frameCount % 6 != 0) Step();
        log.Clear();
        engine.SeedRandom(99);
        BendStage(9);
        Spawn("avatar_old/player", 1.2f, 4, 4);
        const float lanes[] = {-3.6f, -1.2f, 3.6f};
        for (float lane : lanes) {
            AvatarScript* r = Spawn("avatar_old/bot", lane, 9, config->GetAIBrakeLevel(9));
            r->SetBreakingDistance(engine::Random::value() > 0.5f);
        }
        StartRace();
        Press();
        AvatarMoveBase& player = *racers[0]->MoveControl();
        RunUntil([&] { return player.horseMode == HorseMode::BREAK; }, 30.0);
        Release();
        RunUntil([&] {
            for (AvatarScript* a : racers)
                if (!a->IsFinish()) return false;
            return true;
        }, 30.0);
        std::vector<std::string> out;
        for (const auto& r : log.records) {
            if (r.event.rfind("racer_", 0) != 0) continue;
            std::string line = r.event;
            for (auto it = r.fields.begin(); it != r.fields.end(); ++it) {
                if (it.key() == "racerId" || it.key() == "time") continue;
                line += " " + it.key() + "=" + it.value().dump();
            }
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(RaceLogTest, TheLogTellsEachRacersRaceInOrder) {
    std::vector<std::string> lines = RunRace();
    for (AvatarScript* a : racers) ASSERT_TRUE(a->IsFinish()) << a->gameObject().name();
    // Each racer: off, across the brake line, braking, finished, in that order.
    for (AvatarScript* a : racers) {
        SCOPED_TRACE(a->gameObject().GetInstanceID());
        std::vector<std::string> mine;
        for (const auto& r : log.records)
            if (r.event.rfind("racer_", 0) == 0 && r.fields.value("racerId", -1) == a->gameObject().GetInstanceID()) mine.push_back(r.event);
        auto at = [&](const std::string& e) {
            for (size_t i = 0; i < mine.size(); ++i)
                if (mine[i] == e) return static_cast<int>(i);
            return -1;
        };
        ASSERT_GE(at("racer_start"), 0);
        EXPECT_LT(at("racer_start"), at("racer_brake_line"));
        EXPECT_LT(at("racer_brake_line"), at("racer_brake_start"));
        EXPECT_LT(at("racer_brake_start"), at("racer_finish"));
        EXPECT_EQ(mine.back(), "racer_finish");
    }
    const engine::LogRecord* finish = nullptr;
    for (const auto* r : log.Events("racer_finish"))
        if (r->fields["player"] == true) finish = r;
    ASSERT_NE(finish, nullptr);
    const PlayerWinRecord& record = racers[0]->WinRecord;
    EXPECT_EQ(finish->fields["win"], record.win);
    EXPECT_EQ(finish->fields["time"], record.time);
    EXPECT_FLOAT_EQ(finish->fields["distance"].get<float>(), record.distance);
    EXPECT_FLOAT_EQ(finish->fields["goldRate"].get<float>(), record.goldRate);
    EXPECT_EQ(finish->fields["id"], "9");
    // Every line is one JSON object that names its event.
    std::string json = engine::Log::ToJsonLine(*finish);
    EXPECT_NE(json.find("\"event\":\"racer_finish\""), std::string::npos);
}

TEST_F(RaceLogTest, TheSameSeedRunsTheSameRace) {
    std::vector<std::string> first = RunRace();
    std::vector<std::string> second = RunRace();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

}  // namespace
