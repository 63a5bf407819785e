/*
 * Shows the outcome of a race and pays the gold for a win. Load builds the page and wires its
 * buttons through Setup; the caller then hands the race record to Play, which picks the panel and
 * works out the base reward. The collect button and a finished rewarded ad both end in
 * PlayWinPage, which pays at most once, advances the stage, saves the profile and closes the page
 * after the gold animation. The rest of the code draws the template, including the multiplier
 * wheel, whose zones are placed by trigonometry around a pivot above the picture.
 */
#include "ui/result/GameResultPage.h"

#include "core/sound/GameSounds.h"
#include "platform/app/Log.h"

#include <cmath>
#include <string>

#include "ads/CommonRvButton.h"
#include "ads/GameEventLog.h"
#include "data/GameConfigData.h"
#include "data/PlayerPlayedHistory.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "platform/audio/Audio.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/TextFormat.h"
#include "racer/PlayerWinRecord.h"
#include "ui/RaceScreensHost.h"
#include "ui/UiLook.h"
#include "ui/common/UIGoldBar.h"
#include "ui/framework/GameBackService.h"
#include "ui/result/MultiplierWheel.h"

// Returns null when the template cannot be instantiated or carries no GameResultPage. The page has
// its buttons wired but no result yet: until Play has run, PlayWinPage finds no record and pays
// nothing.
GameResultPage* GameResultPage::Load(engine::Transform* parent, RaceScreensHost& host) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    GameResultPage* page = go ? go->GetComponent<GameResultPage>() : nullptr;
    if (page) page->Setup(host);
    return page;
}

void GameResultPage::Setup(RaceScreensHost& host) {
    m_Host = &host;
    if (m_GoldBar) m_GoldBar->Attach(host, false);
    // Paired with RemoveListener in OnDestroy, so the back service does not keep a pointer to a
    // destroyed page.
    GameBackService::AddListener(this);
    // The callbacks hold this reference and test it before use, because a tap, an ad result or the
    // end of an animation can arrive once the page is gone.
    engine::Ref<GameResultPage> self(this);
    auto close = [self] {
        if (self) self->ClosePage();
    };
    if (m_WinRetryButton) m_WinRetryButton->onClick.AddListener(close);
    if (m_LoseRetryButton) m_LoseRetryButton->onClick.AddListener(close);
    if (m_CollectButton) {
        m_CollectButton->gameObject().SetActive(true);
        m_CollectButton->onClick.AddListener([self] {
            if (self) self->PlayWinPage(self->m_CollectButton ? &self->m_CollectButton->transform() : nullptr);
        });
    }
    // Early stages offer no rewarded ad, so the wheel, its hint and the ad button are hidden and
    // only the plain collection is left.
    if (host.StageIndex() <= kLastStageWithoutAd) {
        if (m_RvButton) m_RvButton->gameObject().SetActive(false);
        if (m_Wheel) m_Wheel->gameObject().SetActive(false);
        if (m_WheelHint) m_WheelHint->SetActive(false);
        // The plain collection and the retry move up into the wheel's place, so the panel keeps no hole.
        engine::RectTransform* collect = m_CollectButton ? engine::RectOf(m_CollectButton.get()) : nullptr;
        engine::RectTransform* wheel = m_Wheel ? engine::RectOf(m_Wheel.get()) : nullptr;
        // In the template the wheel stands at y -40, the collect button at -500 and the retry
        // button at -680. The lift is therefore 460, which moves collect to -40 and retry to -220
        // and keeps the 180 units between them.
        if (collect && wheel) {
            const engine::Vector2 lift = wheel->anchoredPosition() - collect->anchoredPosition();
            collect->SetAnchoredPosition(collect->anchoredPosition() + lift);
            if (engine::RectTransform* retry = m_WinRetryButton ? engine::RectOf(m_WinRetryButton.get()) : nullptr)
                retry->SetAnchoredPosition(retry->anchoredPosition() + lift);
        }
        // Leaving here also keeps the ad and wheel callbacks unset, so anything wired for every
        // stage has to come before this block.
        return;
    }
    if (m_RvButton) {
        m_RvButton->SetLocation(kRewardedLocation);
        m_RvButton->delayCallTime = kRewardedDelay;
        // One tap leads to three possible calls: the wheel hears of the tap at once, then either
        // the success callback collects the multiplied gold or the failure callback reports back
        // to the wheel. Gold is paid only on the success path.
        m_RvButton->OnRvButtonClick = [self] {
            if (self && self->m_Wheel) self->m_Wheel->OnRvClicked();
        };
        m_RvButton->OnRvCallBack = [self] {
            if (self) self->OnRewardedCollect();
        };
        m_RvButton->OnRvFailCallBack = [self] {
            if (self && self->m_Wheel) self->m_Wheel->OnRvEventFailed();
        };
    }
    // Keeps the amount on the ad button in step with the multiplier the wheel reports.
    if (m_Wheel) m_Wheel->m_MultiplierCallBack = [self](int32_t m) {
        if (self) self->ShowMultiplied(m);
    };
}

// Only the address of the record is kept, and PlayWinPage reads it when the player collects, so
// the record must outlive that moment.
void GameResultPage::Play(PlayerWinRecord& record) {
    m_WinRecord = &record;
    rank = record.winIndex;
    if (m_WinPanel) m_WinPanel->SetActive(record.win);
    if (m_LosePanel) m_LosePanel->SetActive(!record.win);
    const StageItemConfigData* stage = m_Host ? m_Host->StageRecord() : nullptr;
    // Jump stages show no finishing place. The code further down still fills in the picture and
    // text, but their objects stay inactive.
    if (stage && stage->IsJumpPlayer()) {
        if (m_PlaceHighlight) m_PlaceHighlight->SetActive(false);
        if (m_PlaceImage) m_PlaceImage->gameObject().SetActive(false);
        if (m_PlaceText) m_PlaceText->gameObject().SetActive(false);
    }
    // A lost race ends here: it reports the failure and computes no reward, and the win sound is
    // not played.
    if (!record.win) {
        if (m_Host) m_Host->EventLog().SendMissionFailed();
        return;
    }
    if (m_Host) {
        // The base reward depends on the stage, the finishing place and the player's gold level.
        // It is read now because PlayWinPage advances the stage before paying.
        const int32_t base = m_Host->Config().GetMissionReward(m_Host->StageIndex(), rank, m_Host->Profile().goldLevel);
        // The cast drops the fraction: a rate of 1.5 on a base of 125 gives 187.5 and pays 187.
        gldGold = static_cast<int32_t>(record.goldRate * static_cast<float>(base));
    }
    if (m_CollectText) m_CollectText->text = engine::Format("{0}", gldGold);
    // This has to follow the line that sets gldGold, since ShowMultiplied multiplies that field.
    if (m_Wheel) ShowMultiplied(m_Wheel->GetMultipliter());
    // Places count from 1 and sprites from 0, so place 4 takes the fourth sprite. A place outside
    // the list leaves the template's picture as it is.
    if (m_PlaceImage && rank >= 1 && rank <= static_cast<int32_t>(m_PlaceSprites.size())) {
        m_PlaceImage->sprite = m_PlaceSprites[static_cast<size_t>(rank - 1)];
        m_PlaceImage->SetNativeSize();
    }
    if (m_PlaceText) m_PlaceText->text = engine::Format("第{0}名", rank);
    if (m_WinSound) m_WinSound();
}

// Writes the same product to each label, for example "1000" for a multiplier of 4 and a reward of
// 250. It only changes the display; the amount paid is computed in PlayWinPage.
void GameResultPage::ShowMultiplied(int32_t multiplier) {
    for (auto& text : m_MultipliedTexts)
        if (text) text->text = engine::Format("{0}", multiplier * gldGold);
}

void GameResultPage::OnRewardedCollect() {
    // No interstitial after a page that just showed a rewarded ad.
    if (m_Host) m_Host->SetMultiplierReward();
    // The pointer has stood still since the tap.
    m_Multiplier = m_Wheel ? m_Wheel->GetMultipliter() : 1;
    // m_Multiplier must be set before this call, which uses it to compute the payment. Without a
    // wheel it is 1, so the reward counts once.
    PlayWinPage(m_RvButton ? &m_RvButton->transform() : nullptr);
}

// Both ways to collect meet here; startPoint is the button the gold animation starts from and may
// be null.
void GameResultPage::PlayWinPage(engine::Transform* startPoint) {
    // The flag is set before anything is paid, so a second tap, or an ad result after a plain
    // collection, cannot pay again.
    if (m_Collected || !m_WinRecord || !m_Host) return;
    m_Collected = true;
    if (m_RvButton) m_RvButton->CloseButton();
    if (m_CollectButton) m_CollectButton->SetInteractable(false);

    UserProfileData& profile = m_Host->Profile();
    if (m_GoldBar) {
        m_GoldBar->UpdateEnable = false;
        m_GoldBar->SetProfileData(&profile.goldData);
        // Reads the wallet before AddGold below, so the counter starts with the race's own gold
        // included and the reward still to come. With 1000 in the wallet and 150 from the race it
        // starts at 1150.
        m_GoldBar->SetGold(profile.gold() + m_WinRecord->gold);
        m_GoldBar->gameObject().SetActive(true);
    }
    // The multiplier applies to the reward alone, not to gold picked up in the race: 150 + 3 * 200
    // pays 750, not 1050.
    m_WinGold = m_WinRecord->gold + m_Multiplier * gldGold;
    m_Host->AdvanceStage();
    profile.AddGold(m_WinGold);
    // Saving follows AddGold; the other way round, the stored profile would lack this payment.
    profile.Save();
    engine::Log::Event(engine::LogLevel::Info, "gold_paid", "paid " + std::to_string(m_WinGold) + " gold",
                       {{"amount", m_WinGold}, {"total", profile.gold()}, {"multiplier", m_Multiplier}});
    PlayerPlayedHistory::Instance().SaveRecord(*m_WinRecord);
    engine::Ref<GameResultPage> self(this);
    auto close = [self] {
        if (self) self->ClosePage();
    };
    // With a counter the page closes through the callback given to PlayAdd; without one it closes
    // at once. The gold is already paid and saved by then, so the animation decides nothing about
    // the payment.
    if (m_GoldBar) m_GoldBar->PlayAdd(startPoint, close);
    else close();
    m_Host->EventLog().SendMissionCompleted(m_WinGold);
}

void GameResultPage::OnDestroy() { GameBackService::RemoveListener(this); }

// ---- Template ------------------------------------------------------------------------------------------

namespace {

using engine::Color;
using engine::Vector2;

constexpr float kWheelRadius = 470.0f;     // canvas units from the pointer's pivot to the middle of the zones
constexpr float kZoneBand = 96.0f;         // canvas units, the zones' depth
constexpr float kSwingLimit = 40.0f;       // degrees, where the outer zones end on the drawing
// The amount labels are laid out for this many digits beside their icon; shorter amounts stay centred.
constexpr const char* kAmountRoom = "000000";
// Each zone's colour, by multiplier: 2 cool blue up to 5 hot red.
Color ZoneColor(int multiplier) {
    // Any multiplier without a case of its own gets the blue of 2.
    switch (multiplier) {
        case 5: return {0.95f, 0.30f, 0.28f, 1.0f};
        case 4: return {1.0f, 0.62f, 0.15f, 1.0f};
        case 3: return {0.35f, 0.75f, 0.32f, 1.0f};
        default: return {0.28f, 0.55f, 0.95f, 1.0f};
    }
}

// The zones' edges on the drawing, degrees: the ones the rules read, closed by the drawing's own limits.
float ZoneEdge(int i) {
    // Eight edges bound seven zones, zone i lying between edges i and i + 1. The index is not
    // checked, so MultiplierWheel::kZones must not exceed seven unless edges are added here.
    static constexpr float kEdges[] = {-kSwingLimit, -23.0f, -15.0f, -8.0f, 8.0f, 15.0f, 23.0f, kSwingLimit};
    return kEdges[i];
}

// The point below a pivot that a pointer of length r turned by `degrees` reaches (it hangs down at 0°).
Vector2 Hanging(Vector2 pivot, float r, float degrees) {
    // Positive angles swing to the right. With the pivot at the origin and a length of 470, 0°
    // gives (0, -470) and 40° gives about (302, -360).
    const float a = degrees * engine::Mathf::Deg2Rad;
    return {pivot.x + r * std::sin(a), pivot.y - r * std::cos(a)};
}

MultiplierWheel* BuildWheel(engine::Transform* parent, Vector2 position) {
    // The sag is how far the ends of the arc stand above its lowest point, about 110 units for a
    // radius of 470 and 40°. The box then comes to about 700 by 246, and the pivot lands about 415
    // above its centre, which puts the zone centres between -55 and 55, evenly about the middle.
    const float sag = kWheelRadius * (1.0f - std::cos(kSwingLimit * engine::Mathf::Deg2Rad));
    const Vector2 size{2.0f * kWheelRadius * std::sin(kSwingLimit * engine::Mathf::Deg2Rad) + kZoneBand, sag + kZoneBand + 40.0f};
    engine::RectTransform* root = uilook::Place(parent, "MultiplierWheel", Vector2(0.5f), position, size);
    MultiplierWheel* wheel = root->gameObject().AddComponent<MultiplierWheel>();
    // A dark band holds the zones together over the race.
    engine::RectTransform* band = engine::CreateUIRect("Band", &root->transform());
    band->Stretch(Vector2(-24.0f, -16.0f), Vector2(24.0f, 16.0f));
    uilook::AddPicture(band, "rounded", Color(0.08f, 0.10f, 0.18f, 0.55f), true);
    // The pivot stands above the drawing so only the zones' arc and the pointer's tip show.
    const Vector2 pivot{0.0f, size.y * 0.5f - kZoneBand * 0.5f - 20.0f + kWheelRadius - sag};
    for (int i = 0; i < MultiplierWheel::kZones; ++i) {
        const float from = ZoneEdge(i), to = ZoneEdge(i + 1);
        const float middle = (from + to) * 0.5f;
        // The arc length covered by the zone, less 6 units as a gap to its neighbours. The middle
        // zone spans 16° and comes to about 125 units, a 7° zone to about 51.
        const float width = kWheelRadius * (to - from) * engine::Mathf::Deg2Rad - 6.0f;
        // The label and colour come from the wheel's own rule, asked at the middle of the zone, so
        // the drawing follows the multiplier that is paid. The edges above must still match that
        // rule's limits.
        const int multiplier = MultiplierWheel::MultiplierFor(middle);
        engine::RectTransform* zone = uilook::Place(&root->transform(), "Zone" + std::to_string(i), Vector2(0.5f),
                                                    Hanging(pivot, kWheelRadius, middle), Vector2(width, kZoneBand));
        // Turning the zone by the angle it hangs at sets it square to the pointer when the pointer
        // points at its middle.
        zone->transform().SetLocalRotation(engine::QuaternionEuler({0.0f, 0.0f, middle}));
        engine::RectTransform* light = engine::CreateUIRect("Light", &zone->transform());
        light->Stretch(Vector2(-18.0f), Vector2(18.0f));
        // Lights are added in zone order, so index i in m_Lights belongs to zone i. Each reaches
        // 18 units past the body on every side and starts switched off.
        wheel->m_Lights.emplace_back(uilook::AddPicture(light, "rounded", Color(1.0f, 0.97f, 0.62f, 0.95f), true));
        light->gameObject().SetActive(false);
        engine::RectTransform* body = engine::CreateUIRect("Body", &zone->transform());
        body->Stretch();
        uilook::AddPicture(body, "rounded", ZoneColor(multiplier), true);
        uilook::TextStyle label;
        // The 7° and 8° zones are about 51 and 60 units wide and take the smaller type; the middle
        // and outer zones, above 125, take the larger.
        label.size = width < 80.0f ? 36 : 44;
        engine::RectTransform* text = engine::CreateUIRect("Label", &zone->transform());
        text->Stretch();
        uilook::AddCaption(text, engine::Format("×{0}", multiplier), label);
    }
    // The pointer hangs from the pivot; its tip reaches into the zones.
    engine::RectTransform* pointer = uilook::Place(&root->transform(), "Pointer", Vector2(0.5f), pivot,
                                                   Vector2(22.0f, kWheelRadius + 10.0f));
    // With its pivot at the top centre the pointer turns about its upper end, so the lower end
    // follows the arc of the zones. The position is set again so that this upper end stands on the
    // wheel's pivot.
    pointer->SetPivot(Vector2(0.5f, 1.0f));
    pointer->SetAnchoredPosition(pivot);
    engine::RectTransform* tip = uilook::Place(&pointer->transform(), "Tip", Vector2(0.5f, 0.0f), Vector2(0.0f, -10.0f),
                                               Vector2(64.0f, 64.0f));
    uilook::AddPicture(tip, "triangle_down", uilook::kInk);
    engine::RectTransform* stem = engine::CreateUIRect("Stem", &pointer->transform());
    stem->SetAnchors(Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f));
    stem->SetPivot(Vector2(0.5f, 0.0f));
    // Only the lower part of the pointer is drawn: the stem starts 30 units above its lower end
    // and is 136 long, leaving the upper 314 of its 480 units without a picture.
    stem->SetSizeDelta(Vector2(14.0f, kZoneBand + 40.0f));
    stem->SetAnchoredPosition(Vector2(0.0f, 30.0f));
    uilook::AddPicture(stem, "rounded", uilook::kInk, true);
    wheel->m_Pointer = pointer;
    return wheel;
}

}  // namespace

// Registers the function that builds the page. It fills in the references and fixed texts but
// wires no button; Setup does that for each loaded page.
void GameResultPage::RegisterTemplate(engine::ResourceStore& store) {
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        engine::RectTransform* root = engine::CreateUIRect("UI_ResultPage", parent);
        root->Stretch();
        uilook::FitToSafeArea(root);
        GameResultPage* page = root->gameObject().AddComponent<GameResultPage>();
        page->canvas = root->gameObject().AddComponent<engine::CanvasGroup>();
        engine::Ref<engine::AudioSource> fanfare =
            GameSounds::AddSource(root->gameObject(), GameSounds::kWin, SoundType::SFX, false, 0.7f);
        page->m_WinSound = [fanfare] {
            if (fanfare) fanfare->Play();
        };

        engine::RectTransform* dim = engine::CreateUIRect("Dim", &root->transform());
        dim->Stretch();
        // The dim layer takes the taps that miss a button, so they do not reach the race
        // underneath.
        uilook::AddPicture(dim, "white", uilook::kDim)->raycastTarget = true;
        uilook::ReachScreenEdges(dim);

        // ---- Won: the place, the wheel and the two ways to collect.
        engine::RectTransform* win = engine::CreateUIRect("WinPanel", &root->transform());
        win->Stretch();
        page->m_WinPanel = &win->gameObject();
        engine::Transform* w = &win->transform();
        uilook::TextStyle title;
        title.size = uilook::kTitleSize;
        title.color = uilook::kGold;
        uilook::Caption(w, "Title", Vector2(0.5f), Vector2(0.0f, 720.0f), Vector2(900.0f, 130.0f), "比赛胜利", title);

        engine::RectTransform* glow = uilook::Place(w, "Highlight", Vector2(0.5f), Vector2(0.0f, 470.0f), Vector2(440.0f));
        uilook::AddPicture(glow, "glow", Color(1.0f, 0.86f, 0.35f, 0.75f));
        page->m_PlaceHighlight = &glow->gameObject();
        engine::RectTransform* place = uilook::Place(w, "Place", Vector2(0.5f), Vector2(0.0f, 470.0f), Vector2(128.0f));
        place->transform().SetLocalScale(engine::Vector3(2.6f, 2.6f, 1.0f));  // the place pictures are drawn small
        page->m_PlaceImage = uilook::AddPicture(place, "cup_1");
        // The order matters: Play picks the sprite by place, cup_1 for first up to btn_round for
        // fourth.
        for (const char* s : {"cup_1", "cup_2", "cup_3", "btn_round"}) page->m_PlaceSprites.push_back(engine::GetSprite(s));
        uilook::TextStyle placeText;
        placeText.size = uilook::kHeadingSize;
        page->m_PlaceText = uilook::Caption(w, "PlaceText", Vector2(0.5f), Vector2(0.0f, 240.0f), Vector2(600.0f, 90.0f),
                                            engine::Format("第{0}名", 1), placeText);

        uilook::TextStyle hint;
        hint.size = uilook::kSmallSize;
        engine::Text* offer = uilook::Caption(w, "WheelHint", Vector2(0.5f), Vector2(0.0f, 150.0f), Vector2(900.0f, 60.0f),
                                              "观看广告 奖励翻倍", hint);
        page->m_Wheel = BuildWheel(w, Vector2(0.0f, -40.0f));
        page->m_WheelHint = &offer->transform().parent()->gameObject();

        // The rewarded-ad button: the ready face plays the ad, the grey one shows while none is loaded.
        engine::RectTransform* rv = uilook::Place(w, "RvButton", Vector2(0.5f), Vector2(0.0f, -300.0f), Vector2(640.0f, 170.0f));
        CommonRvButton* rvButton = rv->gameObject().AddComponent<CommonRvButton>();
        uilook::BigButton ready = uilook::MakeButton(&rv->transform(), "Available", Vector2(0.5f), Vector2(0.0f),
                                                     Vector2(640.0f, 170.0f), uilook::Face::Yellow, kAmountRoom, "icon_video");
        uilook::BigButton notReady = uilook::MakeButton(&rv->transform(), "Unavailable", Vector2(0.5f), Vector2(0.0f),
                                                        Vector2(640.0f, 170.0f), uilook::Face::Grey, kAmountRoom, "icon_video");
        rvButton->_rvAvailable = ready.button;
        rvButton->_rvUnAvilable = notReady.button;
        // Both faces carry the amount, so it reads the same whether or not an ad is loaded.
        page->m_MultipliedTexts = {ready.label, notReady.label};
        page->m_RvButton = rvButton;

        uilook::BigButton collect = uilook::MakeButton(w, "CollectButton", Vector2(0.5f), Vector2(0.0f, -500.0f),
                                                       Vector2(520.0f, 140.0f), uilook::Face::Green, kAmountRoom, "coin");
        page->m_CollectButton = collect.button;
        page->m_CollectText = collect.label;

        uilook::BigButton retryWin = uilook::MakeButton(w, "RetryButton", Vector2(0.5f), Vector2(0.0f, -680.0f),
                                                        Vector2(400.0f, 110.0f), uilook::Face::Grey, "重新比赛", nullptr,
                                                        uilook::kBodySize);
        page->m_WinRetryButton = retryWin.button;

        // ---- Lost: what went wrong and one way on.
        engine::RectTransform* lose = engine::CreateUIRect("LosePanel", &root->transform());
        lose->Stretch();
        page->m_LosePanel = &lose->gameObject();
        engine::Transform* l = &lose->transform();
        uilook::Panel card = uilook::MakePanel(l, "Card", Vector2(0.5f), Vector2(0.0f, 120.0f), Vector2(860.0f, 620.0f));
        uilook::TextStyle lost;
        lost.size = uilook::kTitleSize;
        lost.color = uilook::kWarnRed;
        lost.shadow = false;
        uilook::Caption(&card.rect->transform(), "Title", Vector2(0.5f, 1.0f), Vector2(0.0f, -50.0f), Vector2(760.0f, 130.0f),
                        "比赛失败", lost);
        engine::RectTransform* icon = uilook::Place(&card.rect->transform(), "Icon", Vector2(0.5f), Vector2(0.0f, 10.0f),
                                                    Vector2(200.0f));
        uilook::AddPicture(icon, "icon_flag", uilook::kInkSoft);
        uilook::TextStyle why;
        why.size = uilook::kBodySize;
        why.color = uilook::kInk;
        why.weight = engine::FontStyle::Regular;
        why.shadow = false;
        uilook::Caption(&card.rect->transform(), "Reason", Vector2(0.5f, 0.0f), Vector2(0.0f, 70.0f), Vector2(760.0f, 80.0f),
                        "没能停在奖励区内", why);
        uilook::BigButton retryLose = uilook::MakeButton(l, "RetryButton", Vector2(0.5f), Vector2(0.0f, -400.0f),
                                                         Vector2(600.0f, 170.0f), uilook::Face::Green, "再试一次",
                                                         "icon_refresh");
        page->m_LoseRetryButton = retryLose.button;
        // The panels start as won shown and lost hidden; Play then sets both from the record.
        lose->gameObject().SetActive(false);

        // The page's own counter shows only while gold is paid.
        engine::GameObject* gold = engine::Resources::Instantiate(UIGoldBar::kResourcePath, &root->transform());
        // If the counter's template cannot be instantiated, m_GoldBar stays empty and PlayWinPage
        // pays without the animation.
        if (gold) {
            engine::RectTransform* rt = engine::RectOf(gold);
            // Anchor and pivot both sit at the top centre, so the counter's upper edge stays 60
            // units below the top of the page at any height.
            rt->SetAnchors(Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f));
            rt->SetPivot(Vector2(0.5f, 1.0f));
            rt->SetAnchoredPosition(Vector2(0.0f, -60.0f));
            page->m_GoldBar = gold->GetComponent<UIGoldBar>();
            gold->SetActive(false);
        }
        return &root->gameObject();
    });
}
