// The autopilot riding the player: the ideal rider stops on the best park slot it can reach and clears
// every box, the human one misses the ideal moment by a reaction time, the holding one never stops.
#include <cmath>
#include <numeric>

#include "RacerTestKit.h"
#include "platform/app/Random.h"
#include "platform/time/Time.h"
#include "racer/RacerAutopilot.h"
#include "racer/StartLanes.h"
#include "stage/StageParkArea.h"

namespace {

using namespace racertest;

// Holds until the brake line and lets go there: the earliest stop a racer can make after it.
class LetGoAtTheLine : public IRacerDriver {
public:
    RacerControl Drive(const AvatarScript& racer) override {
        RacerControl c;
        bool past = racer.MoveControl()->horseMode == HorseMode::BREAK;
        c.pressed = !past;
        c.down = !past && !m_Down;
        c.released = past && !m_Up;
        m_Down = true;
        m_Up = past;
        return c;
    }

private:
    bool m_Down = false, m_Up = false;
};

class AutopilotTest : public RaceFixture {
protected:
    struct Outcome {
        bool finished = false;
        bool win = false;
        float stop = 0.0f;  // race distance of the racer's centre at rest
        engine::Vector3 position{0.0f};
        float slotRate = 0.0f;
        double brakeAt = -1.0;  // game seconds from the start to the brake release
    };

    // One race of the player alone on the straight test stage, ridden by `driver`.
    Outcome Race(IRacerDriver& driver, double seconds = 30.0, int breakLevel = 3) {
        StraightStage();
        AvatarScript* a = Spawn("avatar_old/player", 0.0f, 3, breakLevel);
        a->SetDriver(&driver);
        StartRace();
        const double start = engine::Time::time();
        Outcome o;
        o.finished = RunUntil([&] { return a->IsFinish(); }, seconds);
        AvatarMoveBase& m = *a->MoveControl();
        o.win = a->WinRecord.win;
        o.stop = m.m_MoveDistance - m.readyDistance;
        o.position = a->transform().position();
        StageParkArea* park = stage->stagePoint->parkArea.get();
        o.slotRate = park && park->SelectItem ? park->SelectItem->rate : 0.0f;
        if (const engine::LogRecord* r = log.FindEvent("racer_brake_start")) o.brakeAt = r->time - start;
        return o;
    }
    // Clears the stage and the racer for the next race of the same test.
    void NextRace() {
        for (AvatarScript* a : racers) {
            a->SetDriver(nullptr);
            engine::Destroy(&a->gameObject());
        }
        racers.clear();
        engine::Destroy(&stage->gameObject());
        stage = nullptr;
        RaceState::Get().isStart = false;
        log.Clear();
        Step(2);
    }
};

TEST(AutopilotNormal, StandardNormalHasMeanZeroAndUnitSpread) {
    engine::RandomSource random(42);
    const int n = 20000;
    double sum = 0.0, squares = 0.0;
    int withinOne = 0, beyondThree = 0;
    for (int i = 0; i < n; ++i) {
        double z = RacerAutopilot::StandardNormal(random);
        ASSERT_TRUE(std::isfinite(z));
        sum += z;
        squares += z * z;
        withinOne += std::fabs(z) < 1.0;
        beyondThree += std::fabs(z) > 3.0;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 0.0, 0.03);
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 1.0, 0.03);
    EXPECT_NEAR(withinOne / static_cast<double>(n), 0.683, 0.015);
    EXPECT_LT(beyondThree, 0.006 * n);
    engine::RandomSource a(7), b(7);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RacerAutopilot::StandardNormal(a), RacerAutopilot::StandardNormal(b)) << "seeded";
}

TEST(AutopilotModes, ParseKnowsTheThreeModes) {
    const std::pair<const char*, bool> cases[] = {{"ideal", true}, {"human", true}, {"hold", true}, {"Ideal", false}, {"", false}};
    for (auto [text, ok] : cases) {
        AutopilotMode mode = AutopilotMode::Hold;
        EXPECT_EQ(RacerAutopilot::ParseMode(text, mode), ok) << text;
    }
    AutopilotMode mode = AutopilotMode::Ideal;
    ASSERT_TRUE(RacerAutopilot::ParseMode("human", mode));
    EXPECT_EQ(mode, AutopilotMode::Human);
}

TEST_F(AutopilotTest, IdealWinsOnTheBestSlotItCanReach) {
    LetGoAtTheLine early;
    const Outcome first = Race(early);
    ASSERT_TRUE(first.finished);
    NextRace();

    RacerAutopilot ideal(AutopilotMode::Ideal, nullptr);
    const Outcome o = Race(ideal);
    ASSERT_TRUE(o.finished);
    EXPECT_TRUE(o.win);
    ASSERT_TRUE(ideal.hasTarget());
    // The slots beyond the earliest stop, judged on the ground along the track.
    StageParkArea& park = *stage->stagePoint->parkArea;
    const engine::Vector3 along = park.transform().forward();
    float best = 0.0f;
    for (const auto& slot : park.m_ParkItems)
        if (glm::dot(slot->transform().position() - first.position, along) >= 0.0f) best = std::max(best, slot->rate);
    ASSERT_GT(best, 0.0f) << "some slot lies beyond the earliest stop";
    EXPECT_FLOAT_EQ(o.slotRate, best) << "the slot under the horse is the best one it could reach";
    EXPECT_FLOAT_EQ(ideal.targetRate(), best);
    ASSERT_EQ(ideal.releases().size(), 1u);
    EXPECT_NEAR(ideal.releases()[0].plannedStop, o.stop, 0.05f) << "the braking rule's prediction is where it stopped";
    EXPECT_GT(o.stop, first.stop);
}

TEST_F(AutopilotTest, HoldNeverStopsInsideTheParkArea) {
    RacerAutopilot hold(AutopilotMode::Hold, nullptr);
    const Outcome o = Race(hold, 20.0);
    EXPECT_FALSE(o.win);
    EXPECT_TRUE(hold.releases().empty());
    EXPECT_GT(o.stop, stage->FinishLineDistance()) << "it galloped past the park area";
    EXPECT_EQ(log.FindEvent("racer_brake_start"), nullptr);
}

TEST_F(AutopilotTest, HumanReleasesMissTheIdealMomentByAReactionTime) {
    // A good brake: the horse can ride well past the line before it lets go, so early releases are free.
    constexpr int kBrakeLevel = 20;
    RacerAutopilot ideal(AutopilotMode::Ideal, nullptr);
    const Outcome reference = Race(ideal, 30.0, kBrakeLevel);
    ASSERT_TRUE(reference.finished && reference.brakeAt > 0.0);
    NextRace();
    std::vector<double> late;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        engine::RandomSource random(seed);
        RacerAutopilot human(AutopilotMode::Human, &random);
        const Outcome o = Race(human, 30.0, kBrakeLevel);
        ASSERT_TRUE(o.finished) << seed;
        ASSERT_EQ(human.releases().size(), 1u);
        late.push_back(o.brakeAt - reference.brakeAt);
        // The release lands within a frame or two of its shifted moment (each race's physics steps fall a
        // little differently across its frames, so the ideal moment itself moves by up to a frame).
        EXPECT_NEAR(late.back(), human.releases()[0].error, 0.04) << seed;
        NextRace();
    }
    const double mean = std::accumulate(late.begin(), late.end(), 0.0) / static_cast<double>(late.size());
    double squares = 0.0;
    for (double d : late) squares += (d - mean) * (d - mean);
    const double sd = std::sqrt(squares / static_cast<double>(late.size() - 1));
    EXPECT_NEAR(mean, 0.0, 0.035);
    EXPECT_GT(sd, 0.04);
    EXPECT_LT(sd, 0.085);
}

// The shipped jump courses: the ideal rider jumps every row and lands clear of every box.
class AutopilotJumpStageTest : public AutopilotTest, public ::testing::WithParamInterface<int> {};

TEST_P(AutopilotJumpStageTest, IdealClearsEveryBox) {
    const int index = GetParam();
    const StageItemConfigData* record = catalogue.GetStageItemData(index);
    ASSERT_TRUE(record && record->playMode != PlayModeType::Normal && !record->obstacle.empty());
    MakeStage(*record, index);
    Step();
    ASSERT_TRUE(stage->obstacle);
    int rows = 0;
    for (engine::Collider* c : stage->obstacle->GetComponentsInChildren<engine::Collider>(true))
        rows += c->CompareTag(AvatarScript::kTagPlayerJump);
    ASSERT_GT(rows, 0);
    AvatarScript* a = Spawn("avatar_old/player", StartLanes::For(*record, index).player, 3, 3);
    RacerAutopilot ideal(AutopilotMode::Ideal, nullptr);
    a->SetDriver(&ideal);
    int cleared = 0;
    a->OnJumpSuccessAction = [&] { ++cleared; };
    StartRace();
    ASSERT_TRUE(RunUntil([&] { return a->IsFinish(); }, 60.0));
    EXPECT_EQ(cleared, rows);
    EXPECT_EQ(log.Events("racer_stumble").size(), 0u);
    EXPECT_EQ(log.Events("racer_fall").size(), 0u);
    EXPECT_TRUE(a->WinRecord.win);
}

INSTANTIATE_TEST_SUITE_P(Stages, AutopilotJumpStageTest, ::testing::Values(6, 9, 28, 40),
                         [](const ::testing::TestParamInfo<int>& info) { return "Stage" + std::to_string(info.param); });

}  // namespace
