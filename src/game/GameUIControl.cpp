/*
 * Loads pages under m_PageRoot and popups under m_PopupRoot, and moves from one screen to the next
 * through callbacks the popups run when they close. Those callbacks hold an engine::Ref to this
 * control and test it first, because the control may be gone by then. SetRace and the scene's
 * roots must be set before Init. At the end of a race PlayResultPage fills m_Unlocklist, and
 * ShowUnlockPopup takes one entry per call until the list is empty and the result page opens.
 * InShowMap holds tips back while the map is open; PlayerPrefs keys remember which tips were
 * shown.
 */
#include "game/GameUIControl.h"

#include <algorithm>

#include "core/sound/GameSoundManager.h"
#include "data/UserProfileData.h"
#include "game/GameMainControl.h"
#include "game/GameManager.h"
#include "platform/ui/RectTransform.h"
#include "platform/app/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "racer/AvatarScript.h"
#include "stage/StageItemControl.h"
#include "ui/map/StageSelectPopup.h"
#include "ui/map/StageUnlockPopup.h"
#include "ui/play/GamePlayPage.h"
#include "ui/play/TipNewStage.h"
#include "ui/result/GameResultPage.h"
#include "ui/common/UIGoldBar.h"
#include "ui/start/GameStartPage.h"
#include "ui/settings/GameSettingPopup.h"
#include "ui/start/UserProfilePopup.h"

namespace {

// Sets an int key to 1 the first time; true when it was absent.
bool FirstTime(const char* key) {
    // Presence alone decides, so a key stored with any value, even 0, counts as shown.
    if (engine::PlayerPrefs::HasKey(key)) return false;
    engine::PlayerPrefs::SetInt(key, 1);
    return true;
}

}  // namespace

// Null when the scene has set no popup root or the root is gone.
engine::Transform* GameUIControl::PopupRoot() const {
    engine::RectTransform* root = m_PopupRoot.get();
    return root ? &root->transform() : nullptr;
}

// Without a race or a page root m_StartPage stays empty, and the methods that use it skip the
// start page.
void GameUIControl::Init() {
    if (!m_Race || !m_PageRoot) return;
    m_StartPage = GameStartPage::Load(&m_PageRoot->transform(), *m_Race);
}

void GameUIControl::ShowTip(const std::string& text) {
    TipNewStage::Create(text, PopupRoot(), true);
    engine::Log::Event(engine::LogLevel::Info, "tip_new_stage", "new stage tip: " + text, {{"text", text}});
}

// Shows up to two tips, one chosen by play mode and one by stage index. An early return leaves the
// PlayerPrefs keys untouched, so a tip held back now is still due at the next call, such as the
// one made when the stage map closes.
void GameUIControl::ShowNewStage() {
    if (!m_Race) return;
    if (InShowMap) return;
    // A map that still has to be forced open comes before the tips; a race without map data does
    // not hold them back.
    if (::StageMapData* map = m_Race->Game().StageMapData(); map && map->needForceShowMap()) return;
    if (!m_Race->IsNewStage()) return;
    const StageItemConfigData* record = m_Race->StageRecord();
    if (record) {
        switch (record->playMode) {
            case PlayModeType::Jump_All:
                if (FirstTime(kNewStageJumpAllKey)) ShowTip(kTipJumpAll);
                break;
            case PlayModeType::Jump_Player:
                // Unlike the other tips this one never runs out: the first new stage of this mode
                // shows the training text and sets the key, and later ones show the bonus text.
                if (engine::PlayerPrefs::HasKey(kNewStageJumpKey)) {
                    ShowTip(kTipJumpBonus);
                } else {
                    engine::PlayerPrefs::SetInt(kNewStageJumpKey, 1);
                    ShowTip(kTipJumpTraining);
                }
                break;
            case PlayModeType::Normal: break;
        }
    }
    // Checked apart from the play mode, so a new stage 8 that is also Jump_All can give two tips
    // in one call. The index is tested first because FirstTime writes its key as it asks.
    if (m_Race->SelectIndex() == kAddOpponentStage && FirstTime(kNewStageAddOpponentKey)) ShowTip(kTipAddOpponent);
}

// Hides the race before the popup loads and brings it back if the load fails, since no callback
// would then do so.
void GameUIControl::ShowStageSelectPopup() {
    if (!m_Race) return;
    OnMapShow(true);
    const bool guide = m_StartPage && m_StartPage->InMapGuide();
    StageSelectPopup* popup = StageSelectPopup::Load(PopupRoot(), *m_Race);
    if (!popup) {
        OnMapShow(false);
        return;
    }
    popup->NeedButtonGuide = guide;
    // The callback takes the Ref instead of this, so a popup that closes after the control has
    // died finds null and does nothing.
    engine::Ref<GameUIControl> self(this);
    popup->OnSelectAction = [self](StageSelectItemButton* button) {
        GameUIControl* ui = self.get();
        if (!ui) return;
        // InShowMap has to be cleared before ShowNewStage below, which returns at once while it is
        // set.
        ui->OnMapShow(false);
        // The map moves the cursor itself; a forced map closed before it could present what it was opened
        // for counts as seen all the same, so it is not forced again.
        ui->RevealForcedMap();
        ui->ShowNewStage();
        // A null button, or one without stage data, just closes the map. The select action runs
        // last, when the race is visible again and the tips are done.
        if (button && button->stageData && ui->OnStageSelectAction)
            ui->OnStageSelectAction(button->stageData, button->stageIndex);
    };
}

void GameUIControl::RevealForcedMap() {
    if (::StageMapData* map = m_Race ? m_Race->Game().StageMapData() : nullptr) map->RevealForced(m_Race->SelectIndex());
}

// Hides only the start page, not the race, so OnMapShow is not involved. The popup reports index
// and record, and OnStageSelectAction takes them the other way round.
void GameUIControl::ShowStageSelectPopup_Test() {
    if (!m_Race) return;
    SetStartPageShown(false);
    StageSelectPopup_Test* popup = StageSelectPopup_Test::Load(PopupRoot(), &m_Race->Catalogue());
    if (!popup) {
        SetStartPageShown(true);
        return;
    }
    engine::Ref<GameUIControl> self(this);
    popup->OnSelectAction = [self](int index, const StageItemConfigData* record) {
        GameUIControl* ui = self.get();
        if (!ui) return;
        ui->SetStartPageShown(true);
        if (record && ui->OnStageSelectAction) ui->OnStageSelectAction(record, index);
    };
}

void GameUIControl::ShowProfilePopup() {
    if (!m_Race) return;
    SetStartPageShown(false);
    UserProfilePopup* popup = UserProfilePopup::Load(PopupRoot(), *m_Race);
    if (!popup) {
        // No popup means no OnCloseAction, so the start page has to come back here.
        SetStartPageShown(true);
        return;
    }
    engine::Ref<GameUIControl> self(this);
    popup->OnCloseAction = [self] {
        if (GameUIControl* ui = self.get()) ui->SetStartPageShown(true);
    };
}

void GameUIControl::ShowSettingsPopup() { GameSettingPopup::Load(PopupRoot()); }

void GameUIControl::SetStartPageShown(bool shown) {
    if (GameStartPage* page = m_StartPage.get()) page->gameObject().SetActive(shown);
}

void GameUIControl::SetStageLevel(int stageLevel) {
    if (GameStartPage* page = m_StartPage.get()) page->SetStageLevel(stageLevel);
}

// Swaps the start page for the play page, and both hides the gold bar and stops its updates. Each
// part is skipped on its own when its object is missing.
void GameUIControl::PlayGameStart() {
    ShowGoldBar(false);
    if (GameStartPage* page = m_StartPage.get()) page->ClosePage();
    if (UIGoldBar* bar = m_GoldBar.get()) bar->UpdateEnable = false;
    if (m_Race && m_PageRoot) m_PlayPage = GamePlayPage::Load(&m_PageRoot->transform(), *m_Race);
}

void GameUIControl::CloseMenu(std::function<void()> /*action*/) {
    if (GameStartPage* page = m_StartPage.get()) page->ClosePage();
    if (GamePlayPage* page = m_PlayPage.get()) page->ClosePage();
}

// Only a win can advance unlock groups, and they must be worked out before ShowUnlockPopup reads
// m_Unlocklist. That call is made after a loss too, because it also opens the result page.
void GameUIControl::PlayResultPage() {
    AvatarScript* player = m_Race ? m_Race->Player() : nullptr;
    if (player && player->WinRecord.win) SaveUnlockStage();
    ShowUnlockPopup();
}

// Gives each group one stage's step of progress. For a group of levels 5 to 8 the span is 4:
// winning stage 6 moves it from 0.25 to 0.5, and winning stage 8 moves it from 0.75 to 1 and
// completes it.
std::vector<StageUnlockPopupData> GameUIControl::GetUnlockList(const StageConfigFile& catalogue,
                                                               const UserProfileData& profile, bool isNewStage, int s) {
    std::vector<StageUnlockPopupData> list;
    if (!isNewStage) return list;
    for (const StageUnlockConfigData& group : catalogue.stageUnlockConfigs) {
        const auto& done = profile.unlockList;
        if (std::find(done.begin(), done.end(), group.id) != done.end()) continue;
        if (s < group.startLevel || s > group.endLevel) continue;
        const float span = static_cast<float>(group.endLevel - group.startLevel + 1);
        StageUnlockPopupData entry;
        // Points into the catalogue, so an entry is valid only as long as the catalogue keeps this
        // group in place.
        entry.configData = &group;
        entry.fromProgress = static_cast<float>(s - group.startLevel) / span;
        entry.toProgress = static_cast<float>(s - group.startLevel + 1) / span;
        entry.isComplete = s == group.endLevel;
        list.push_back(entry);
    }
    return list;
}

// Needs a race; PlayResultPage calls it only when it has found a player through one. Completed
// groups are stored before any popup appears, so the unlock does not depend on the player closing
// them all. A later call then skips those groups, as their ids are in unlockList.
void GameUIControl::SaveUnlockStage() {
    UserProfileData& profile = m_Race->ProfileData();
    m_Unlocklist = GetUnlockList(m_Race->StageConfig(), profile, m_Race->IsNewStage(), m_Race->SelectIndex());
    if (m_Unlocklist.empty()) return;
    for (const StageUnlockPopupData& entry : m_Unlocklist) {
        if (entry.isComplete && entry.configData) profile.unlockList.push_back(entry.configData->id);
    }
    profile.Save();
}

// Handles one entry per call, and the popup's close action calls it again. With two entries left
// the order is popup, popup, result page.
void GameUIControl::ShowUnlockPopup() {
    if (!m_Race) return;
    if (!m_Unlocklist.empty()) {
        // Copied, as the erase below destroys the original. Removing it before the popup exists
        // makes the next call start at the following entry.
        StageUnlockPopupData entry = m_Unlocklist.front();
        m_Unlocklist.erase(m_Unlocklist.begin());
        StageUnlockPopup* popup = StageUnlockPopup::Create(PopupRoot(), entry);
        engine::Ref<GameUIControl> self(this);
        auto next = [self] {
            if (GameUIControl* ui = self.get()) ui->ShowUnlockPopup();
        };
        if (popup) {
            popup->OnCloseAction = next;
            engine::Log::Event(engine::LogLevel::Info, "unlock_popup", "unlock popup",
                               {{"group", entry.configData ? entry.configData->id : std::string()},
                                {"from", entry.fromProgress},
                                {"to", entry.toProgress},
                                {"complete", entry.isComplete}});
        } else {
            // A popup that could not be created is passed over at once. The list is one shorter on
            // each call, so this recursion ends.
            next();
        }
        return;
    }
    AvatarScript* player = m_Race->Player();
    if (!player) return;
    // The record carries the stage index as text, and it is set before the page loads and plays
    // the record.
    player->WinRecord.id = std::to_string(m_Race->SelectIndex());
    GameResultPage* page = GameResultPage::Load(PopupRoot(), *m_Race);
    if (!page) return;
    m_ResultPage = page;
    // Closing needs only the race controller, so the callback refers to that and works even if
    // this control has gone.
    engine::Ref<GameManager> race(m_Race);
    page->OnCloseAction = [race] {
        if (GameManager* r = race.get()) r->OnReset();
    };
    page->Play(player->WinRecord);
    engine::Log::Event(engine::LogLevel::Info, "result_opened", "result page opened",
                       {{"win", player->WinRecord.win},
                        {"rank", player->WinRecord.winIndex},
                        {"goldRate", player->WinRecord.goldRate},
                        {"gold", page->gldGold}});
}

void GameUIControl::SetGoldBarTop(bool isTop) { SetGoldBarSiblingIndex(isTop ? kGoldBarTop : kGoldBarBelow); }

void GameUIControl::SetGoldBarSiblingIndex(int index) {
    if (engine::RectTransform* root = m_GoldBarRoot.get()) root->transform().SetSiblingIndex(index);
}

void GameUIControl::ShowGoldBar(bool show) {
    if (UIGoldBar* bar = m_GoldBar.get()) bar->gameObject().SetActive(show);
}

// Calls come in pairs: after true, the stage, the racers and the audience sound stay off and tips
// stay held back until a call with false. The flag and the sound are set even without a race.
void GameUIControl::OnMapShow(bool inShow) {
    InShowMap = inShow;
    // The race behind the map is silent as well as hidden.
    if (GameSoundManager* sound = GameSoundManager::Instance()) sound->SetBGAudienceEnable(!inShow);
    if (!m_Race) return;
    if (StageItemControl* stage = m_Race->CurrentStage()) stage->gameObject().SetActive(!inShow);
    if (engine::GameObject* root = m_Race->playerRoot.get()) root->SetActive(!inShow);
    engine::Log::Event(engine::LogLevel::Info, "map_shown", inShow ? "stage map opened" : "stage map closed",
                       {{"shown", inShow}});
}
