// The race controller's finish: every racer reports its finish here; the player's starts the finish
// sequence, which ranks the winners by the moment they crossed the brake line and opens the result flow.
#include <algorithm>

#include "game/GameManager.h"
#include "game/GameUIControl.h"
#include "platform/app/Log.h"
#include "platform/time/Time.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "stage/StageItemControl.h"
#include "ui/play/GamePlayPage.h"

void RankWinnersByBrakeLine(std::vector<AvatarScript*>& winners) {
    winners.erase(std::remove_if(winners.begin(), winners.end(), [](AvatarScript* a) { return !a || !a->WinRecord.win; }),
                  winners.end());
    std::stable_sort(winners.begin(), winners.end(),
                     [](AvatarScript* a, AvatarScript* b) { return a->WinRecord.time < b->WinRecord.time; });
    for (size_t i = 0; i < winners.size(); ++i) winners[i]->WinRecord.winIndex = static_cast<int32_t>(i + 1);
}

void GameManager::OnAvatarFinish(AvatarScript* racer) {
    if (!racer) return;
    const PlayerWinRecord& record = racer->WinRecord;
    const bool isPlayer = racer == player.get();
    float distance = record.distance;
    if (AvatarMoveBase* m = racer->MoveControl()) distance = m->MoveDistance();
    engine::Log::Event(engine::LogLevel::Info, "racer_finished", racer->gameObject().name() + " finished",
                       {{"racer", racer->gameObject().name()},
                        {"isPlayer", isPlayer},
                        {"win", record.win},
                        {"time", record.time},
                        {"distance", distance},
                        {"goldRate", record.goldRate}});
    if (record.win) {
        m_FinishList.push_back(racer);
        racer->Win();
        if (isPlayer) {
            if (StageItemControl* stage = CurrentStage()) {
                float offset = 0.0f;
                if (AvatarMoveBase* m = racer->MoveControl()) offset = m->offset_X;
                stage->PlayFinishEffect(offset);
            }
        }
    } else {
        racer->Lose();
    }
    if (!isPlayer) return;
    m_IsFinished = true;
    if (GameUIControl* ui = UIControl.get()) {
        if (GamePlayPage* page = ui->PlayPage()) racer->WinRecord.gold = page->jumpGold();
    }
    SetPhase(RacePhase::Finishing);
    StartCoroutine(FinishSequence());
}

// The ranking needs every racer that is going to win ahead of the player already in the finish list. A
// racer that crossed the brake line before the player but is still braking would be missed, so the sequence
// holds until each such racer has come to rest (or the hold runs out).
bool GameManager::FinishConditionMet() const {
    const AvatarScript* p = player.get();
    const int64_t playerTime = p ? p->WinRecord.time : 0;
    for (const auto& racer : avatars) {
        const AvatarScript* a = racer.get();
        if (!a || a == p || !a->gameObject().activeInHierarchy()) continue;
        const int64_t t = a->WinRecord.time;
        const bool crossedBeforePlayer = t > 0 && (playerTime == 0 || t < playerTime);
        if (crossedBeforePlayer && !a->IsFinish()) return false;
    }
    return true;
}

engine::Routine GameManager::FinishSequence() {
    if (GameUIControl* ui = UIControl.get()) ui->CloseMenu();
    co_await engine::WaitForSeconds(kFinishWaitSeconds);
    // Hold for racers that crossed the brake line before the player, for at most kFinishHoldMaxSeconds.
    const double holdEnd = engine::Time::time() + kFinishHoldMaxSeconds;
    co_await engine::WaitUntil([this, holdEnd] { return FinishConditionMet() || engine::Time::time() >= holdEnd; });
    CheckPlayerRank();
    if (StageItemControl* stage = CurrentStage()) stage->HideFinishArea();
    SetPhase(RacePhase::Result);
    if (GameUIControl* ui = UIControl.get()) ui->PlayResultPage();
}

void GameManager::CheckPlayerRank() {
    std::vector<AvatarScript*> winners;
    for (const auto& racer : m_FinishList) winners.push_back(racer.get());
    RankWinnersByBrakeLine(winners);
    std::vector<std::string> names;
    for (AvatarScript* a : winners) names.push_back(a->gameObject().name());
    engine::Log::Event(engine::LogLevel::Info, "ranked", "winners ranked", {{"winners", names}});
}
