// The race controller's roster: the player and three rivals spawned with the race scene, their looks, their
// lanes for the laid-out stage, and at the tap to play every racer's upgrade levels with the rivals' stop
// plans and speed caps.
#include <array>
#include <vector>

#include "core/debug/GameTestLayer.h"
#include "game/GameMainControl.h"
#include "game/GameManager.h"
#include "platform/app/Random.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "racer/AvatarAnimation.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "racer/RaceCamera.h"
#include "racer/RaceState.h"
#include "stage/StageRaceContext.h"
#include "platform/app/Log.h"
#include "racer/RacerTemplates.h"
#include "stage/StageItemControl.h"
#include "stage/camera/GameCameraFollow.h"

namespace {

// A random order of `items` (Fisher-Yates on the race's random source).
template <class T, size_t N>
std::array<T, N> RandomOrder(std::array<T, N> items) {
    // The swap relies on the integer Range leaving out its upper bound: j runs from 0 to i - 1, so
    // an item may also stay where it is.
    for (size_t i = N; i > 1; --i) {
        size_t j = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(i)));
        std::swap(items[i - 1], items[j]);
    }
    return items;
}

}  // namespace

// Rivals are named by their spawn order ("bot1" to "bot3"), so the log and the ranking tell them apart.
AvatarScript* GameManager::SpawnRacer(const char* path, int rival) {
    // Without a playerRoot the racers hang under the controller's own transform.
    engine::Transform* parent = playerRoot ? &playerRoot->transform() : &transform();
    engine::GameObject* go = engine::Engine::Current().resources().Instantiate(path, parent);
    AvatarScript* racer = go ? go->GetComponent<AvatarScript>() : nullptr;
    // A failed spawn is logged and returned as null: a missing rival is skipped by the callers,
    // while a missing player ends the roster there.
    if (!racer) {
        engine::Log::Error(std::string("GameManager: no racer template at ") + path);
        return nullptr;
    }
    go->SetName(rival > 0 ? "bot" + std::to_string(rival) : std::string("player"));
    return racer;
}

// Only a stored 1 picks the mixed templates; an absent key reads as 0 and takes the old set. The
// player goes into avatars first, because the lane code addresses the rivals as avatars[1] to
// avatars[3].
void GameManager::InitPlayer() {
    if (engine::PlayerPrefs::GetInt(GameTestLayer::kLoadPlayerNewKey, 0) != 1) {
        LoadPlayerOld();
        return;
    }
    avatars.clear();
    player = SpawnRacer(RacerTemplates::kPlayerPath, 0);
    if (!player) return;
    if (GameCameraFollow* cam = m_CameraFollow.get()) RaceCamera::Follow(*cam, *player);
    avatars.push_back(player);
    // Four templates are shuffled for three places, so no two rivals share one and a different one
    // can sit out each race.
    const std::array<const char*, 4> rivals = RandomOrder<const char*, 4>(
        {RacerTemplates::kBoyPath, RacerTemplates::kGirl1Path, RacerTemplates::kGirl2Path, RacerTemplates::kGirl3Path});
    for (size_t i = 0; i < bots.size(); ++i) {
        bots[i] = SpawnRacer(rivals[i], static_cast<int>(i + 1));
        if (AvatarScript* bot = bots[i].get()) {
            bot->jumpCurve = player->jumpCurve;  // all racers jump alike
            avatars.push_back(bots[i]);
        }
    }
    // Runs after the last push, since it hooks the finish callback only on racers already in
    // avatars.
    FillRaceContext();
}

// All three rivals come from one template here, so SetRandomTheme is what gives them different
// looks.
void GameManager::LoadPlayerOld() {
    avatars.clear();
    player = SpawnRacer(RacerTemplates::kOldPlayerPath, 0);
    if (!player) return;
    if (GameCameraFollow* cam = m_CameraFollow.get()) RaceCamera::Follow(*cam, *player);
    avatars.push_back(player);
    for (size_t i = 0; i < bots.size(); ++i) {
        engine::Ref<AvatarScript>& bot = bots[i];
        bot = SpawnRacer(RacerTemplates::kOldBotPath, static_cast<int>(i + 1));
        if (AvatarScript* b = bot.get()) {
            b->jumpCurve = player->jumpCurve;
            avatars.push_back(bot);
        }
    }
    FillRaceContext();
    SetRandomTheme();
}

void GameManager::SetRandomTheme() {
    if (AvatarScript* p = player.get()) {
        p->SetJockeyTheme(0);
        p->SetHorseTheme(0);
    }
    // Jockeys and horses are shuffled separately. With jockeys {2, 3, 1} and horses {1, 3, 2},
    // bot1 gets jockey 2 on horse 1; no theme repeats among the rivals, and 0 stays the player's.
    const std::array<int, 3> jockey = RandomOrder<int, 3>({1, 2, 3});
    const std::array<int, 3> horse = RandomOrder<int, 3>({1, 2, 3});
    for (size_t i = 0; i < bots.size(); ++i) {
        if (AvatarScript* b = bots[i].get()) {
            b->SetJockeyTheme(jockey[i]);
            b->SetHorseTheme(horse[i]);
        }
    }
}

void GameManager::FillRaceContext() {
    engine::Ref<GameManager> self(this);
    for (const auto& racer : avatars) {
        AvatarScript* a = racer.get();
        if (!a) continue;
        // The callback keeps a Ref and looks the controller up on each call, so a finish reported
        // once that gives null is dropped.
        a->OnFinishAction = [self](AvatarScript* finished) {
            if (GameManager* m = self.get()) m->OnAvatarFinish(finished);
        };
    }
    if (AvatarScript* p = player.get()) {
        StageRaceContext::Get().player = &p->gameObject();
        p->SetDriver(playerDriver);
    }
}

// Needs the full roster of four, or no lane is set. The guide's hiding of rivals comes first and
// the stage's rules follow, so in Jump_Player the rivals end up hidden whether or not the guide is
// on.
void GameManager::UpdatePlayerOffset() {
    AvatarScript* p = player.get();
    if (!p || avatars.size() < 4) return;
    p->SetMoveGuideEnable(m_InMoveGuide);
    for (const auto& bot : bots) {
        if (AvatarScript* b = bot.get()) b->gameObject().SetActive(!m_InMoveGuide);
    }
    const StageItemConfigData* record = StageRecord();
    if (record && record->playMode == PlayModeType::Jump_Player) {
        for (const auto& bot : bots) {
            if (AvatarScript* b = bot.get()) b->gameObject().SetActive(false);
        }
        p->SetOffsetX(0.0f);
    } else if (SelectIndex() < kThirdRivalStage) {
        avatars[1]->SetOffsetX(-kLaneNear);
        avatars[2]->gameObject().SetActive(false);
        p->SetOffsetX(0.0f);
        avatars[3]->SetOffsetX(kLaneNear);
    } else {
        // From left to right: -3.6, -1.2, the player at 1.2, then 3.6, which leaves equal gaps of
        // 2.4.
        avatars[1]->SetOffsetX(-kLaneOuter);
        avatars[2]->SetOffsetX(-kLaneInner);
        avatars[2]->gameObject().SetActive(true);
        p->SetOffsetX(kLaneInner);
        avatars[3]->SetOffsetX(kLaneOuter);
    }
    for (const auto& racer : avatars) {
        if (AvatarScript* a = racer.get()) a->InitPosition();
    }
}

// The lanes must be laid out before this runs, because the speed caps below depend on which rivals
// are active.
void GameManager::InitPlayerProfile() {
    StageItemControl* stage = CurrentStage();
    const int index = SelectIndex();
    const GameConfigData& config = ConfigData();
    // Rivals ride on a first-launch profile raised to the stage: their speed level is the stage index.
    for (const auto& racer : avatars) {
        AvatarScript* a = racer.get();
        if (!a) continue;
        if (a->animationRoot) a->animationRoot->StopIdleDelay();
        if (a == player.get()) {
            a->SetProfileData(&ProfileData());
        } else {
            UserProfileData rival;  // the mover keeps its own copy
            rival.speedLevel = index;
            rival.breakLevel = config.GetAIBrakeLevel(index);
            a->SetProfileData(&rival);
        }
        a->SetSceneConfig(avatarConfig.get(), stage);
        if (a != player.get()) a->SetBreakingDistance(engine::Random::value() > kAimForAreaChance);
    }
    // Exactly one rival, chosen at random among the running ones, keeps its stage-based top speed; the others
    // are held just below the player's.
    const float playerTop = player ? player->moveSpeedLimit().y : 0.0f;
    // An inactive rival cannot use up the full-speed place. On stage 5 bot2 is hidden: with order
    // {1, 0, 2} it is passed over and capped, bot1 keeps its speed, and bot3 is capped. For a
    // player top speed of 20, a cap falls between 18.4 and 19.
    const std::array<int, 3> order = RandomOrder<int, 3>({0, 1, 2});
    bool fullSpeedChosen = false;
    for (int i : order) {
        AvatarScript* b = bots[static_cast<size_t>(i)].get();
        if (!b) continue;
        if (!fullSpeedChosen && b->gameObject().activeSelf()) {
            fullSpeedChosen = true;
            continue;
        }
        if (AvatarMoveBase* m = b->MoveControl()) m->SetMoveSpeedMax(playerTop * engine::Random::Range(kRivalCapMin, kRivalCapMax));
    }
}
