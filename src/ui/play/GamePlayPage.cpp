/*
 * Runs the page shown over a race: countdown, level number, progress bar, jump gold and the way
 * home. Load sets the host, which Init needs in order to connect the racers, the level text and
 * the gold bar. Init also hides the HUD, and CountDown calls ShowPage before it starts the race.
 * The progress marks are shared with the racers through RaceState from Init until OnDestroy. The
 * home button and the back key both leave through JumpScene, which acts once.
 */
#include "ui/play/GamePlayPage.h"

#include <string>

#include "ads/GameAds.h"
#include "core/sound/GameSounds.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "platform/audio/Audio.h"
#include "platform/haptics/Haptics.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/TextFormat.h"
#include "racer/AvatarScript.h"
#include "racer/RaceState.h"
#include "ui/RaceScreensHost.h"
#include "ui/UiLook.h"
#include "ui/common/UIGoldBar.h"
#include "ui/framework/GameBackService.h"

namespace {

// The countdown lives on the race controller's object, so it holds the page by a reference that reads
// empty once the page is gone.
engine::Routine CountDown(engine::Ref<GamePlayPage> page, std::function<void()> startAction) {
    if (!page) co_return;
    if (page->txt_countDown) page->txt_countDown->gameObject().SetActive(true);
    // c is the digit shown and i counts the steps, so the last digit is 1: a count from 3 shows 3,
    // 2, 1 and never 0.
    for (int c = GamePlayPage::kCountFrom, i = 0; i < GamePlayPage::kCountFrom; --c, ++i) {
        // The page can be destroyed during the wait at the end of a step, so it is checked again
        // each time the routine resumes.
        if (!page) co_return;
        if (engine::Text* digit = page->txt_countDown.get()) {
            digit->text = engine::Format("{0}", c);
            // The tween of the step before shrank the digit to nothing; without this reset the
            // next digit would start out invisible.
            digit->transform().SetLocalScale(engine::Vector3(1.0f));
            // InExpo changes slowly at first and fast at the end, so the digit stays readable for
            // most of its step and then collapses.
            engine::Tweens::Scale(digit->transform(), engine::Vector3(0.0f), GamePlayPage::kCountStepSeconds)
                .SetEase(engine::Ease::InExpo);
        }
        if (page->m_AudioCountDown) page->m_AudioCountDown();
        engine::Haptics::DefaultVibration();
        co_await engine::WaitForSeconds(GamePlayPage::kCountStepSeconds);
    }
    // If the page went away during the last wait, the routine ends here and startAction is not
    // called.
    if (!page) co_return;
    if (page->txt_countDown) page->txt_countDown->gameObject().SetActive(false);
    // The page is shown before startAction runs, so the HUD is already on its way in when the race
    // begins.
    page->ShowPage();
    if (startAction) startAction();
}

}  // namespace

// Returns null when the prefab or its GamePlayPage is missing. The host is kept as a plain
// pointer, so it has to outlive the page.
GamePlayPage* GamePlayPage::Load(engine::Transform* parent, RaceScreensHost& host) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    GamePlayPage* page = go ? go->GetComponent<GamePlayPage>() : nullptr;
    if (page) {
        page->m_Host = &host;
        if (page->m_GoldBar) page->m_GoldBar->Attach(host, false);
    }
    return page;
}

void GamePlayPage::Start() {
    UIPageBase::Start();
    Init();
}

// Hides the HUD, connects the buttons, then ties the page to the race. The steps after the host
// check need the racers and stage record that the host supplies.
void GamePlayPage::Init() {
    // The race view stays clear until the countdown ends.
    if (canvas) canvas->gameObject().SetActive(false);
    engine::Ref<GamePlayPage> self(this);
    if (m_ButtonHome) m_ButtonHome->onClick.AddListener([self] {
        if (self) self->JumpScene();
    });
    // Registered before the host check, so the back key reaches the page even without a host.
    // OnDestroy takes the listener off again.
    GameBackService::AddListener(this);
    if (!m_Host) return;

    // Each racer moves its own pointer between the bar's marks.
    RaceState& race = RaceState::Get();
    // The marks go into RaceState before the loop below, because UpdateProgressPosition places a
    // pointer in relation to them.
    race.rtProgressStart = rtProgressStart;
    race.rtProgressBreak = rtProgressBreak;
    race.rtProgressFinish = rtProgressFinish;
    const std::vector<engine::Ref<AvatarScript>>& racers = m_Host->Racers();
    // Pointer i belongs to racer i, and a slot without an active racer is hidden. With two active
    // racers and four slots, slots 2 and 3 disappear.
    for (size_t i = 0; i < uiProgressPointers.size(); ++i) {
        AvatarScript* racer = i < racers.size() ? racers[i].get() : nullptr;
        const bool active = racer && racer->gameObject().activeInHierarchy();
        if (active) {
            racer->uiProgressPointer = uiProgressPointers[i];
            racer->UpdateProgressPosition();
        }
        if (uiProgressPointers[i]) uiProgressPointers[i]->gameObject().SetActive(active);
    }

    if (txt_level) txt_level->text = engine::Format("等级{0}", m_Host->StageIndex());

    const StageItemConfigData* record = m_Host->StageRecord();
    const bool jumpStage = record && record->IsJumpPlayer();
    // The gold bar is shown on jump stages; on others it is hidden and the jump setup below is
    // skipped.
    if (m_GoldBar) m_GoldBar->gameObject().SetActive(jumpStage);
    if (!jumpStage || !m_GoldBar) return;
    // The bar gets its own gold record, started from the profile's amount. PlayJumpGold can then
    // raise the number on screen without changing the profile.
    m_JumpGoldData = std::make_shared<UserGoldData>();
    m_JumpGoldData->gold = m_Host->Profile().gold();
    m_GoldBar->UpdateEnable = false;
    m_GoldBar->SetProfileData(m_JumpGoldData);
    // The player's racer holds this callback, so it captures a checked reference in case the racer
    // outlives the page.
    if (AvatarScript* player = m_Host->Player()) player->OnJumpSuccessAction = [self] {
        if (self) self->PlayJumpGold();
    };
}

// Passes the work to the free routine because a member coroutine would hold a bare this pointer
// across its waits.
engine::Routine GamePlayPage::PlayCountDown(std::function<void()> startAction) {
    return CountDown(engine::Ref<GamePlayPage>(this), std::move(startAction));
}

// Runs on each successful jump. If kJumpGold were 10 and the profile held 500, two jumps would
// leave m_AddGold at 20 and the bar's record at 520. The record is raised before PlayAdd, so the
// new total is there when the animation starts.
void GamePlayPage::PlayJumpGold() {
    m_AddGold += kJumpGold;
    if (m_JumpGoldData) m_JumpGoldData->AddGold(kJumpGold);
    if (m_GoldBar) m_GoldBar->PlayAdd(nullptr, nullptr);
}

// Leaves the race once: m_InBackHome stays set, so a second tap or back press during the ad does
// nothing.
void GamePlayPage::JumpScene() {
    if (m_InBackHome) return;
    m_InBackHome = true;
    // Stops the HUD from taking touches while the ad is up, and makes HandleBackButtonPress ignore
    // the key as well.
    if (canvas) canvas->blocksRaycasts = false;
    engine::Ref<GamePlayPage> self(this);
    // During the touch tutorial the gateway skips the ad and the reload follows at once.
    GameAds::ShowInterstitials(kInterstitialLocation, [self] {
        // The race is left from the ad's callback, not before it. By then the page may be gone,
        // hence the check on self.
        if (self && self->m_Host) self->m_Host->LeaveRace();
    });
}

// The HUD is inactive during the countdown, so a back press then does nothing. Returning true in
// both cases keeps the key from being passed on as unhandled.
bool GamePlayPage::HandleBackButtonPress() {
    engine::CanvasGroup* cg = canvas.get();
    if (cg && cg->blocksRaycasts && cg->gameObject().activeInHierarchy()) JumpScene();
    return true;
}

// Each shared mark is cleared only if it is still this page's own. If another page has run Init
// before this one is destroyed, RaceState already holds the newer marks and they must stay.
void GamePlayPage::OnDestroy() {
    GameBackService::RemoveListener(this);
    RaceState& race = RaceState::Get();
    // The marks go with the page; racers then leave their pointers alone.
    if (race.rtProgressStart == rtProgressStart.get()) race.rtProgressStart.reset();
    if (race.rtProgressBreak == rtProgressBreak.get()) race.rtProgressBreak.reset();
    if (race.rtProgressFinish == rtProgressFinish.get()) race.rtProgressFinish.reset();
}

// ---- Template ------------------------------------------------------------------------------------------

namespace {

constexpr float kBarWidth = 820.0f;        // canvas units, the progress bar's track
constexpr float kBarHeight = 34.0f;
// Shares run from 0 at the start mark to 1 at the finish mark; the brake mark and the parking zone
// are both derived from this one.
constexpr float kBrakeMarkShare = 0.72f;   // where the brake line stands along the bar
constexpr int kPointerSlots = 4;           // the player and up to three rivals
// The player's pointer stands out in the race's green; rivals keep their own colours.
const engine::Color kPointerColors[kPointerSlots] = {
    {0.30f, 0.85f, 0.35f, 1.0f}, {0.95f, 0.35f, 0.30f, 1.0f}, {0.30f, 0.55f, 0.98f, 1.0f}, {0.75f, 0.45f, 0.95f, 1.0f}};

// A mark standing on the bar's centre line `share` of the way along it.
engine::RectTransform* Mark(engine::Transform* bar, const char* name, float share, const char* icon, engine::Vector2 size,
                            engine::Color tint) {
    // Positions count from the bar's centre, hence the half taken off: share 0 gives x = -410,
    // 0.72 gives 180.4 and 1 gives 410.
    engine::RectTransform* rt = uilook::Place(bar, name, engine::Vector2(0.5f),
                                              engine::Vector2((share - 0.5f) * kBarWidth, 0.0f), size);
    if (icon) uilook::AddPicture(rt, icon, tint);
    return rt;
}

}  // namespace

void GamePlayPage::RegisterTemplate(engine::ResourceStore& store) {
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        engine::RectTransform* root = engine::CreateUIRect("UI_PlayPage", parent);
        root->Stretch();
        uilook::FitToSafeArea(root);
        GamePlayPage* page = root->gameObject().AddComponent<GamePlayPage>();
        page->needShow = false;
        // One beep a digit, on the effects layer.
        engine::Ref<engine::AudioSource> beep =
            GameSounds::AddSource(root->gameObject(), GameSounds::kCountdown, SoundType::SFX, false, 0.8f);
        // The source is held by a checked reference, so a call after the audio source is gone does
        // nothing.
        page->m_AudioCountDown = [beep] {
            if (beep) beep->Play();
        };

        // Everything but the countdown fades in with the race; the middle of the screen stays clear for it.
        engine::RectTransform* hud = engine::CreateUIRect("Hud", &root->transform());
        hud->Stretch();
        // The canvas group sits on the Hud child, not on the root, so Init can deactivate it while
        // the root and the countdown stay usable.
        page->canvas = hud->gameObject().AddComponent<engine::CanvasGroup>();
        engine::Transform* top = &hud->transform();

        uilook::BigButton home = uilook::MakeRoundButton(top, "HomeButton", engine::Vector2(0.0f, 1.0f),
                                                         engine::Vector2(36.0f, -48.0f), 128.0f, "icon_home");
        page->m_ButtonHome = home.button;

        uilook::TextStyle level;
        level.size = uilook::kHeadingSize;
        // Level 1 is a placeholder that Init replaces with the host's stage index.
        page->txt_level = uilook::Caption(top, "Level", engine::Vector2(0.5f, 1.0f), engine::Vector2(0.0f, -60.0f),
                                          engine::Vector2(300.0f, 100.0f), engine::Format("等级{0}", 1), level);

        engine::GameObject* gold = engine::Resources::Instantiate(UIGoldBar::kResourcePath, top);
        // Without the gold bar prefab the page still builds and m_GoldBar stays empty, which is
        // why its users test it first.
        if (gold) {
            engine::RectTransform* rt = engine::RectOf(gold);
            // Anchors and pivot all move to the top right corner, so the offset below measures 36
            // units in from the right and 60 down.
            rt->SetAnchors(engine::Vector2(1.0f, 1.0f), engine::Vector2(1.0f, 1.0f));
            rt->SetPivot(engine::Vector2(1.0f, 1.0f));
            rt->SetAnchoredPosition(engine::Vector2(-36.0f, -60.0f));
            page->m_GoldBar = gold->GetComponent<UIGoldBar>();
        }

        // The progress bar: start, brake line and finish marks with one pointer per racer between them.
        engine::RectTransform* bar = uilook::Place(top, "Progress", engine::Vector2(0.5f, 1.0f),
                                                   engine::Vector2(0.0f, -214.0f), engine::Vector2(kBarWidth, 96.0f));
        // The track is added first so that the parking zone, marks and pointers are drawn over it.
        engine::RectTransform* track = uilook::Place(&bar->transform(), "Track", engine::Vector2(0.5f), engine::Vector2(0.0f),
                                                     engine::Vector2(kBarWidth, kBarHeight));
        uilook::AddDropShadow(track, engine::Vector2(0.0f, -5.0f), 0.25f, 3.0f);
        uilook::AddPicture(track, "bar_bg", engine::Color(0.12f, 0.14f, 0.22f, 0.78f), true);
        // The stretch past the brake line where a racer has to come to rest.
        engine::RectTransform* park = uilook::Place(&bar->transform(), "ParkZone", engine::Vector2(0.5f),
                                                    engine::Vector2((kBrakeMarkShare + 1.0f) * 0.5f * kBarWidth - kBarWidth * 0.5f, 0.0f),
                                                    engine::Vector2((1.0f - kBrakeMarkShare) * kBarWidth - 8.0f, kBarHeight - 12.0f));
        // The zone's centre lies at share 0.86, x = 295.2, and its width is 0.28 × 820 - 8 =
        // 221.6. It spans 184.4 to 406, which leaves 4 units free at the brake line and at the
        // bar's end.
        uilook::AddPicture(park, "rounded", engine::Color(1.0f, 0.80f, 0.18f, 0.85f), true);
        page->rtProgressStart = Mark(&bar->transform(), "StartMark", 0.0f, "circle", engine::Vector2(30.0f), engine::Color::White());
        engine::RectTransform* brake = Mark(&bar->transform(), "BrakeMark", kBrakeMarkShare, "white", engine::Vector2(8.0f, 70.0f),
                                            engine::Color::White());
        page->rtProgressBreak = brake;
        // This mark has no picture of its own. It gives the exact end point at x = 410, while the
        // flag hangs on it as a child and can be offset without moving that point.
        page->rtProgressFinish = Mark(&bar->transform(), "FinishMark", 1.0f, nullptr, engine::Vector2(64.0f), engine::Color::White());
        engine::RectTransform* flag = uilook::Place(&page->rtProgressFinish->transform(), "Flag", engine::Vector2(0.5f),
                                                    engine::Vector2(14.0f, 30.0f), engine::Vector2(64.0f));
        uilook::AddPicture(flag, "icon_flag", engine::Color::White());
        // Rivals first so the player's pointer is drawn over theirs.
        page->uiProgressPointers.resize(kPointerSlots);
        for (int i = kPointerSlots - 1; i >= 0; --i) {
            const bool player = i == 0;
            const float size = player ? 58.0f : 44.0f;
            // Pointers share the marks' parent and anchor, so the start mark's position can be
            // used as it is. They lie stacked there until their racers move them.
            engine::RectTransform* p = uilook::Place(&bar->transform(), "Pointer" + std::to_string(i), engine::Vector2(0.5f),
                                                     page->rtProgressStart->anchoredPosition(), engine::Vector2(size));
            // The white circle shows as a 6-unit ring around the coloured dot: the player's
            // 58-unit pointer has a 46-unit dot, a rival's 44-unit one has 32.
            uilook::AddPicture(p, "circle", engine::Color::White());
            engine::RectTransform* dot = engine::CreateUIRect("Dot", &p->transform());
            dot->Stretch(engine::Vector2(6.0f), engine::Vector2(-6.0f));
            uilook::AddPicture(dot, "circle", kPointerColors[i]);
            if (player) {
                engine::RectTransform* arrow = uilook::Place(&p->transform(), "Arrow", engine::Vector2(0.5f, 1.0f),
                                                             engine::Vector2(0.0f, 6.0f), engine::Vector2(36.0f));
                // With the pivot at its bottom edge the arrow stands above the pointer, 6 units
                // clear of it, instead of overlapping it.
                arrow->SetPivot(engine::Vector2(0.5f, 0.0f));
                uilook::AddPicture(arrow, "triangle_down", kPointerColors[0]);
            }
            // Stored by slot number, not by creation order, so that index 0 remains the player
            // although it is built last.
            page->uiProgressPointers[static_cast<size_t>(i)] = p;
        }

        // The countdown sits outside the faded part: it shows while the rest is hidden.
        uilook::TextStyle digit;
        digit.size = 380;
        digit.color = uilook::kGold;
        digit.shadow = false;
        engine::RectTransform* count = uilook::Place(&root->transform(), "CountDown", engine::Vector2(0.5f),
                                                     engine::Vector2(0.0f, 280.0f), engine::Vector2(480.0f, 480.0f));
        engine::Text* countText = count->gameObject().AddComponent<engine::Text>();
        countText->fontSize = digit.size;
        countText->fontStyle = engine::FontStyle::Bold;
        countText->color = digit.color;
        countText->alignment = engine::TextAnchor::MiddleCenter;
        // Overflow lets a large digit run past its box sideways instead of being wrapped.
        countText->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
        // The digit covers the middle of the screen, so it must not catch touches meant for what
        // lies beneath.
        countText->raycastTarget = false;
        page->txt_countDown = countText;
        // Starts inactive and without text; CountDown turns it on, writes the digits and turns it
        // off again.
        count->gameObject().SetActive(false);
        return &root->gameObject();
    });
}
