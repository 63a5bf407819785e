/*
 * Drives one upgrade card, builds its widgets and plays the coin shower. UpdateText is the hub: it
 * reads level, price and gold, sets the texts and the look, and picks what the add button does,
 * and it runs when a profile is set, when gold changes and after a level changes. The button's
 * listener reads that choice at the moment of the press, so a press pays gold, starts a rewarded
 * ad or does nothing. Both ways of paying end in ProfileAdd, which raises the level, saves and
 * refreshes. BuildLevelUpItem has to fill the widget references, and the host has to be set,
 * before Start binds the card to the profile.
 */
#include "ui/start/UserProfileLevelUpItem.h"

#include <cmath>

#include "ads/GameAds.h"
#include "ads/GameEventLog.h"
#include "data/UserProfileData.h"
#include "platform/haptics/Haptics.h"
#include "platform/render/Material.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextFormat.h"
#include "racer/AvatarAnimation.h"
#include "racer/AvatarScript.h"
#include "ui/RaceScreensHost.h"
#include "ui/UiLook.h"

using engine::Vector2;

// The return after the switch catches a value outside the enum and treats it as speed. With no
// default case, compilers can warn when a new kind is left out.
const char* UserProfileLevelUpItem::PlacementFor(UserProfileType kind) {
    switch (kind) {
        case UserProfileType::Accel: return "UpgradeSpeed";
        case UserProfileType::Break: return "UpgradeBreak";
        case UserProfileType::Income: return "UpgradeCash";
    }
    return "UpgradeSpeed";
}

// These names go into the upgrade events and also into the card's object name, so changing one
// changes both.
const char* UserProfileLevelUpItem::EventNameFor(UserProfileType kind) {
    switch (kind) {
        case UserProfileType::Accel: return "speed";
        case UserProfileType::Break: return "break";
        case UserProfileType::Income: return "income";
    }
    return "speed";
}

// The order matters. SetProfileData comes last because it calls UpdateText, which needs the config
// data to know the top level and the grey set to colour the card.
void UserProfileLevelUpItem::Start() {
    m_Started = true;
    JoinReadyEvent();
    // The button listeners hold a Ref, which tests false once the card is gone, so a late press
    // does nothing.
    engine::Ref<UserProfileLevelUpItem> self(this);
    if (m_AddButton) m_AddButton->onClick.AddListener([self] {
        if (!self) return;
        switch (self->m_AddAction) {
            case AddAction::Gold: self->ProfileAddByGold(); break;
            case AddAction::Rv: self->OnRvClick(); break;
            case AddAction::None: break;
        }
    });
    if (m_ReduceButton) m_ReduceButton->onClick.AddListener([self] {
        if (self) self->ProfileReduce();
    });
    // Clearing first keeps the set free of duplicates. Inactive children are collected too, so
    // that a graphic switched on later already has the right material.
    m_GreySet.clear();
    if (m_ColorRoot)
        for (engine::Graphic* g : m_ColorRoot->GetComponentsInChildren<engine::Graphic>(true)) m_GreySet.emplace_back(g);
    // Without a host the card stays unbound, and UpdateText returns early for lack of a profile.
    if (m_Host) {
        m_ConfigData = m_Host->Config().GetProfileConfigVale(m_ProfileType);
        SetProfileData(&m_Host->Profile());
    }
}

// The gold and ad listeners capture a bare this, unlike the button listeners, so both must be
// removed before the card goes away.
void UserProfileLevelUpItem::OnDestroy() {
    if (m_ProfileData) m_ProfileData->goldData.OnGoldChanged.Remove(m_GoldHandle);
    m_GoldHandle = 0;
    LeaveReadyEvent();
}

void UserProfileLevelUpItem::JoinReadyEvent() {
    // A nonzero handle means the card has already joined, so UpdateText can call this on each
    // refresh without adding a second listener.
    if (!m_ReadyHandle) m_ReadyHandle = GameAds::ReadyEvent().Add([this](bool ready) { OnRvStateChange(ready); });
}

void UserProfileLevelUpItem::LeaveReadyEvent() {
    GameAds::ReadyEvent().Remove(m_ReadyHandle);
    // Zero marks the card as not joined, which lets a later JoinReadyEvent subscribe again.
    m_ReadyHandle = 0;
}

void UserProfileLevelUpItem::SetProfileData(UserProfileData* profile) {
    // Leaves the old profile before the pointer is replaced; otherwise its gold changes would go
    // on refreshing this card. Setting the same profile again therefore does not double the
    // listener.
    if (m_ProfileData && m_GoldHandle) m_ProfileData->goldData.OnGoldChanged.Remove(m_GoldHandle);
    m_ProfileData = profile;
    // Null is allowed: the handle becomes 0 and UpdateText leaves the texts as they were.
    m_GoldHandle = profile ? profile->goldData.OnGoldChanged.Add([this] { UpdateText(); }) : 0;
    UpdateText();
}

// Without a profile the level is 1, the lowest. Note that the income kind is kept in goldLevel.
int32_t UserProfileLevelUpItem::GetLevel() const {
    if (!m_ProfileData) return 1;
    switch (m_ProfileType) {
        case UserProfileType::Accel: return m_ProfileData->speedLevel;
        case UserProfileType::Break: return m_ProfileData->breakLevel;
        case UserProfileType::Income: return m_ProfileData->goldLevel;
    }
    return 1;
}

// The cost looked up at a level is the price of the step from it to the next one, and 0 without a
// host.
int32_t UserProfileLevelUpItem::GetCostValue(int32_t level) const {
    return m_Host ? m_Host->Config().GetLevelupCost(m_ProfileType, level) : 0;
}

int32_t UserProfileLevelUpItem::GetGrowth(int32_t level) const {
    if (!m_Host) return 0;
    // Turns a rate into a percentage gain: 1.25 gives 25 and 1.0 gives 0. A half goes to the even
    // neighbour, so 1.125 gives 12.5 and shows 12, while 1.375 gives 37.5 and shows 38.
    const double gain = (static_cast<double>(m_Host->Config().GetRewardRate(m_ProfileType, level)) - 1.0) * 100.0;
    return static_cast<int32_t>(std::nearbyint(gain));  // the default rounding mode: halves to even
}

// Without config data no level counts as the top.
bool UserProfileLevelUpItem::IsMaxLevel(int32_t level) const { return m_ConfigData && level >= m_ConfigData->maxLevel; }

// Works out one of three states: affordable (price shown, gold action), too expensive (ad icon,
// action depending on the ad), or top level (button hidden, badge shown).
void UserProfileLevelUpItem::UpdateText() {
    if (!m_ProfileData) return;
    const int32_t level = GetLevel();
    m_Level = level;
    m_IsMaxLevel = IsMaxLevel(level);
    if (!m_IsMaxLevel) {
        if (m_LevelText) m_LevelText->text = engine::Format("等级{0}", level);
        m_CostValue = GetCostValue(level);
        if (m_PriceText) m_PriceText->text = engine::Format("{0}", m_CostValue);
        // Shows the gain the next level would bring, since that is what the player is buying. At
        // the top there is no next level, so the current gain is shown.
        if (m_GainText) m_GainText->text = engine::Format("{0}%", GetGrowth(level + 1));
    } else {
        if (m_LevelText) m_LevelText->text = "满级";
        if (m_GainText) m_GainText->text = engine::Format("{0}%", GetGrowth(level));
    }
    if (m_PriceRoot) {
        // The price row's parent is the add button itself, so this hides the whole button at the
        // top level and leaves its place to the badge.
        engine::Transform* container = m_PriceRoot->transform().parent();
        if (container) container->gameObject().SetActive(!m_IsMaxLevel);
    }
    if (m_MaxBadge) m_MaxBadge->SetActive(m_IsMaxLevel);
    if (m_ReduceButton) m_ReduceButton->SetInteractable(level > 1);

    bool affordable = false;
    if (m_IsMaxLevel) {
        // The add action keeps its last value at the top level; it is the disabled button that
        // stops a purchase beyond it.
        if (m_AddButton) m_AddButton->SetInteractable(false);
        LeaveReadyEvent();
    } else {
        if (m_AddButton) m_AddButton->SetInteractable(true);
        // Back below the top (a tester's reduce): ad reports matter again.
        if (m_Started) JoinReadyEvent();
        // Gold equal to the price is enough: 100 gold buys a step that costs 100.
        affordable = m_ProfileData->gold() >= m_CostValue;
    }
    if (m_PriceRoot) m_PriceRoot->SetActive(affordable);
    // At the top level affordable is still false, so the badge circle, title and gain turn grey
    // there too.
    SetLook(affordable);

    // Must be set before the call to OnRvStateChange below, which returns at once while this flag
    // is false.
    m_InRVStatus = !affordable && !m_IsMaxLevel;
    if (m_AdIcon) m_AdIcon->SetActive(m_InRVStatus);
    if (!m_IsMaxLevel) {
        if (affordable) {
            SetAddAction(AddAction::Gold);
        } else {
            // Asks for the present ad state instead of waiting for the next report, so the button
            // is right from the first refresh.
            OnRvStateChange(engine::PublisherSdk::Get().IsRewardedAdReady());
        }
    }
}

// Swaps the button's coloured face for the grey one and gives the collected graphics the matching
// material; a null material puts them back to their default.
void UserProfileLevelUpItem::SetLook(bool active) {
    m_LooksActive = active;
    if (m_AddButton) {
        if (engine::Graphic* face = m_AddButton->targetGraphic.get()) face->gameObject().SetActive(active);
    }
    if (m_GreyRoot) m_GreyRoot->SetActive(!active);
    for (const engine::Ref<engine::Graphic>& g : m_GreySet)
        if (g) g->material = active ? nullptr : m_GreyMaterial;
}

void UserProfileLevelUpItem::SetAddAction(AddAction action) { m_AddAction = action; }

void UserProfileLevelUpItem::OnRvStateChange(bool ready) {
    // Ad reports matter only while the card offers an ad. Without this check a report could
    // replace the gold action of an affordable card.
    if (!m_InRVStatus) return;
    // With no ad ready the button stays interactable but looks grey, and a press does nothing.
    SetAddAction(ready ? AddAction::Rv : AddAction::None);
    SetLook(ready);
}

void UserProfileLevelUpItem::OnRvClick() {
    engine::Ref<UserProfileLevelUpItem> self(this);
    GameAds::ShowRewardedAds(PlacementFor(m_ProfileType), [self](bool success) {
        // A failed or skipped ad changes nothing; a card gone by the time the ad ends has nobody to reward.
        if (success && self) self->ProfileAddByRV();
    });
}

// Does not check the balance itself: it relies on UpdateText choosing the gold action only when
// the price is covered. The event goes out first and names the level being bought, so a card at
// level 3 reports 4.
void UserProfileLevelUpItem::ProfileAddByGold() {
    GameEventLog::SendUpgradeHorse(EventNameFor(m_ProfileType), m_Level + 1, m_CostValue);
    if (m_ProfileData) m_ProfileData->AddGold(-m_CostValue);
    ProfileAdd();
}

void UserProfileLevelUpItem::ProfileAddByRV() {
    // The event carries the step's price although no gold is taken on this path.
    GameEventLog::SendUpgradeHorse(EventNameFor(m_ProfileType), m_Level + 1, m_CostValue);
    ProfileAdd();
}

// Raises the level by one and shows it. The player's animation is optional: without a host, a
// player or an animation root the level still goes up.
void UserProfileLevelUpItem::ProfileAdd() {
    if (!m_ProfileData) return;
    AvatarScript* player = m_Host ? m_Host->Player() : nullptr;
    AvatarAnimationRoot* anim = player ? player->animationRoot.get() : nullptr;
    switch (m_ProfileType) {
        case UserProfileType::Income:
            ++m_ProfileData->goldLevel;
            if (m_IncomeEffect) m_IncomeEffect->Play();
            break;
        case UserProfileType::Break:
            ++m_ProfileData->breakLevel;
            if (anim) anim->PlayLeg();
            break;
        case UserProfileType::Accel:
            ++m_ProfileData->speedLevel;
            if (anim) anim->PlayTail();
            break;
    }
    // Saving comes after the level change, and on the gold path after the payment as well, so both
    // are stored together.
    m_ProfileData->Save();
    UpdateText();
    engine::Haptics::Selection();
    // The listener is called last, when the level is saved and the card already shows it.
    if (OnClickAction) OnClickAction(this);
}

void UserProfileLevelUpItem::ProfileReduce() {
    if (!m_ProfileData) return;
    // Points at the profile's own field, so the check and the decrement below are written once for
    // all three kinds.
    int32_t* level = nullptr;
    switch (m_ProfileType) {
        case UserProfileType::Accel: level = &m_ProfileData->speedLevel; break;
        case UserProfileType::Break: level = &m_ProfileData->breakLevel; break;
        case UserProfileType::Income: level = &m_ProfileData->goldLevel; break;
    }
    if (!level || *level <= 1) return;  // the button is off at level 1; a level never drops below it
    --*level;
    // The refund is what the level now left once cost.
    m_ProfileData->AddGold(GetCostValue(m_Level - 1));
    UpdateText();
}

// ---------------------------------------------------------------- the coin shower

void UiBurst::Play() {
    ++m_Plays;
    const int count = static_cast<int>(pieces.size());
    for (int i = 0; i < count; ++i) {
        engine::RectTransform* piece = pieces[static_cast<size_t>(i)].get();
        if (!piece) continue;
        engine::Transform& t = piece->transform();
        // Stops what an earlier play left running on this piece, including its delayed hide, which
        // would otherwise switch the piece off in the middle of a replay.
        engine::Tweens::KillAll(&piece->gameObject());
        piece->gameObject().SetActive(true);
        piece->SetAnchoredPosition(Vector2(0.0f));
        t.SetLocalScale(engine::Vector3(0.4f));
        // Spread over an upward fan, every piece its own angle so the shower looks the same each time.
        const float angle = engine::Mathf::Deg2Rad * (40.0f + 100.0f * static_cast<float>(i) / std::max(1, count - 1));
        // The fan runs from 40 to 140 degrees. With seven pieces the first flies to about (130,
        // 136) and the middle one, at 90 degrees, straight up to (0, 190). The divisor is at least
        // 1, so a single piece does not divide by zero.
        const engine::Vector3 to(std::cos(angle) * 170.0f, std::sin(angle) * 150.0f + 40.0f, 0.0f);
        engine::Tweens::LocalMove(t, to, 0.55f).SetEase(engine::Ease::OutCubic);
        engine::Tweens::Scale(t, engine::Vector3(1.0f), 0.25f).SetEase(engine::Ease::OutBack);
        engine::Ref<engine::RectTransform> ref(piece);
        // The hide comes at 0.6 seconds, just after the 0.55 second flight ends. The Ref covers a
        // piece destroyed before then.
        engine::Tweens::DelayedCall(&piece->gameObject(), 0.6f, [ref] {
            if (ref) ref->gameObject().SetActive(false);
        });
    }
}

// ---------------------------------------------------------------- the card

namespace {

struct KindLook {
    const char* title;
    const char* icon;
    engine::Color badge;
};

// A value outside the enum gets an empty title and a white star badge instead of failing.
KindLook LookOf(UserProfileType kind) {
    switch (kind) {
        case UserProfileType::Accel: return {"速度", "icon_speed", engine::Color(0.20f, 0.62f, 0.98f, 1.0f)};
        case UserProfileType::Break: return {"刹车", "icon_brake", engine::Color(0.98f, 0.45f, 0.25f, 1.0f)};
        case UserProfileType::Income: return {"收入", "icon_income", engine::Color(0.98f, 0.72f, 0.10f, 1.0f)};
    }
    return {"", "icon_star", engine::Color::White()};
}

constexpr Vector2 kCardSize{320.0f, 320.0f};

}  // namespace

// Builds the card's tree and hands its parts to the item. Texts start empty because UpdateText
// writes them once a profile is bound.
UserProfileLevelUpItem* BuildLevelUpItem(engine::Transform* parent, UserProfileType kind, Vector2 position) {
    const KindLook look = LookOf(kind);
    uilook::Panel card = uilook::MakePanel(parent, std::string("LevelUpItem_") + UserProfileLevelUpItem::EventNameFor(kind),
                                           Vector2(0.5f), position, kCardSize, uilook::kCardTint);
    engine::Transform* root = &card.rect->transform();
    auto* item = card.rect->gameObject().AddComponent<UserProfileLevelUpItem>();
    item->m_ProfileType = kind;
    item->m_GreyMaterial = uilook::GreyMaterial();

    // What greys out with the wallet: the badge, the title and the gain.
    engine::RectTransform* colorRoot = engine::CreateUIRect("ColorRoot", root);
    colorRoot->Stretch();
    // Start collects the graphics under this object for greying. A new widget placed under it
    // greys with the rest; one placed directly under the card keeps its colours.
    item->m_ColorRoot = &colorRoot->gameObject();
    engine::Transform* c = &colorRoot->transform();

    engine::RectTransform* badge = uilook::Place(c, "Badge", Vector2(0.5f), Vector2(-100.0f, 108.0f), Vector2(84.0f, 84.0f));
    uilook::AddPicture(badge, "circle", look.badge);
    uilook::AddPicture(uilook::Place(&badge->transform(), "Icon", Vector2(0.5f), Vector2(0.0f), Vector2(54.0f, 54.0f)),
                       look.icon);
    uilook::TextStyle titleStyle;
    titleStyle.size = 50;
    titleStyle.color = uilook::kInk;
    titleStyle.shadow = false;
    titleStyle.align = engine::TextAnchor::MiddleLeft;
    uilook::Caption(c, "Title", Vector2(0.5f), Vector2(40.0f, 108.0f), Vector2(180.0f, 70.0f), look.title, titleStyle);

    uilook::TextStyle levelStyle;
    levelStyle.size = 38;
    levelStyle.color = uilook::kInkSoft;
    levelStyle.shadow = false;
    item->m_LevelText = uilook::Caption(c, "Level", Vector2(0.5f), Vector2(0.0f, 50.0f), Vector2(290.0f, 50.0f), "", levelStyle);

    engine::RectTransform* gainRow = uilook::Place(c, "Gain", Vector2(0.5f), Vector2(0.0f, -6.0f), Vector2(290.0f, 64.0f));
    uilook::AddPicture(uilook::Place(&gainRow->transform(), "Arrow", Vector2(0.5f), Vector2(-70.0f, 0.0f), Vector2(44.0f, 44.0f)),
                       "icon_arrow_up", uilook::kGoodGreen);
    uilook::TextStyle gainStyle;
    gainStyle.size = 56;
    gainStyle.color = uilook::kGoodGreen;
    gainStyle.shadow = false;
    gainStyle.align = engine::TextAnchor::MiddleLeft;
    engine::RectTransform* gainText = uilook::Place(&gainRow->transform(), "Value", Vector2(0.5f), Vector2(40.0f, 0.0f),
                                                    Vector2(170.0f, 64.0f));
    item->m_GainText = uilook::AddCaption(gainText, "", gainStyle);

    // The add button: a green face, the grey face that replaces it, the price or the ad offer on top.
    uilook::BigButton add = uilook::MakeButton(root, "AddButton", Vector2(0.5f), Vector2(0.0f, -98.0f),
                                               Vector2(280.0f, 104.0f), uilook::Face::Green, "");
    item->m_AddButton = add.button;
    // Created before the price and the ad icon, so that both are drawn over the grey face.
    engine::RectTransform* grey = engine::CreateUIRect("GreyRoot", &add.rect->transform());
    grey->Stretch();
    uilook::AddPicture(grey, uilook::FaceSprite(uilook::Face::Grey), engine::Color::White(), true);
    grey->gameObject().SetActive(false);
    item->m_GreyRoot = &grey->gameObject();

    uilook::TextStyle priceStyle;
    priceStyle.size = 50;
    uilook::CoinRow price = uilook::MakeCoinRow(&add.rect->transform(), "PriceRoot", Vector2(0.5f), Vector2(-10.0f, 6.0f),
                                                Vector2(170.0f, 58.0f), "", priceStyle);
    // Keep the price row a direct child of the add button: UpdateText hides the row's parent at
    // the top level, and a wrapper in between would be hidden in place of the button.
    item->m_PriceRoot = &price.rect->gameObject();
    item->m_PriceText = price.amount;

    engine::RectTransform* ad = uilook::Place(&add.rect->transform(), "AdIcon", Vector2(0.5f), Vector2(0.0f, 6.0f),
                                              Vector2(220.0f, 64.0f));
    uilook::AddPicture(uilook::Place(&ad->transform(), "Video", Vector2(0.5f), Vector2(-62.0f, 0.0f), Vector2(58.0f, 58.0f)),
                       "icon_video");
    uilook::TextStyle freeStyle;
    freeStyle.size = 46;
    uilook::Caption(&ad->transform(), "Free", Vector2(0.5f), Vector2(30.0f, 0.0f), Vector2(120.0f, 60.0f), "免费", freeStyle);
    ad->gameObject().SetActive(false);
    // Shares the button with the price; UpdateText never shows both at once.
    item->m_AdIcon = &ad->gameObject();

    // At the top level the button gives way to a gold badge (outside the grey set: it is an achievement).
    uilook::BigButton max = uilook::MakeButton(root, "MaxBadge", Vector2(0.5f), Vector2(0.0f, -98.0f),
                                               Vector2(220.0f, 96.0f), uilook::Face::Yellow, "MAX", "icon_star", 50);
    max.face->raycastTarget = false;  // a badge, not a button: presses go to the card
    max.rect->gameObject().SetActive(false);
    // Centred at -98 like the add button, so it appears where the button was.
    item->m_MaxBadge = &max.rect->gameObject();

    // The reduce button is a tester's tool: the page shows it with its test buttons.
    uilook::BigButton reduce = uilook::MakeButton(root, "ReduceButton", Vector2(0.5f), Vector2(128.0f, 128.0f),
                                                  Vector2(76.0f, 76.0f), uilook::Face::Red, "", "icon_minus");
    item->m_ReduceButton = reduce.button;
    reduce.rect->gameObject().SetActive(false);

    // The income card's coin shower, drawn over the card.
    engine::RectTransform* burstRoot = uilook::Place(root, "IncomeEffect", Vector2(0.5f), Vector2(0.0f, -60.0f), Vector2(10.0f));
    // Each kind gets the component, but only income gets coins; on the other cards it has no
    // pieces to move.
    auto* burst = burstRoot->gameObject().AddComponent<UiBurst>();
    if (kind == UserProfileType::Income) {
        for (int i = 0; i < 7; ++i) {
            engine::RectTransform* coin = uilook::Place(&burstRoot->transform(), "Coin" + std::to_string(i), Vector2(0.5f),
                                                        Vector2(0.0f), Vector2(64.0f, 64.0f));
            uilook::AddPicture(coin, "coin");
            // Coins stay hidden until Play switches them on.
            coin->gameObject().SetActive(false);
            burst->pieces.emplace_back(coin);
        }
    }
    item->m_IncomeEffect = burst;
    return item;
}
