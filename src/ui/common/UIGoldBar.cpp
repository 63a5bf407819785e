/*
 * Shows the gold of a wallet and plays the animation of gold being paid. SetProfileData subscribes
 * to the wallet, whose changes reach Show through UpdateGold unless UpdateEnable is off.
 * m_GoldCount holds the number on display, which may then lag behind the wallet; RunGold counts
 * from that number to the wallet's. PlayAdd sends a FlyCoin burst first and starts RunGold when
 * the time the burst reports has passed. Attach has to come before Start, which reads the host to
 * decide on the debug button.
 */
#include "ui/common/UIGoldBar.h"

#include <cmath>
#include <string>

#include "data/UserProfileData.h"
#include "platform/engine/Engine.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tween.h"
#include "ui/RaceScreensHost.h"
#include "ui/UiLook.h"
#include "ui/common/FlyCoin.h"

namespace {

// Where an object stands on screen: a UI rectangle's centre as laid out now, else its transform.
engine::Vector3 ScreenSpot(engine::Transform& t) {
    if (engine::RectTransform* rt = engine::RectOf(&t.gameObject())) return rt->WorldCenter();
    return t.position();
}

// The middle of the screen the counter is drawn on, where the racer runs: jump gold flies up from there.
engine::Vector3 ScreenMiddle(engine::Transform& t) {
    engine::Transform* top = &t;
    while (top->parent()) top = top->parent();
    return ScreenSpot(*top);
}

}  // namespace

// Returns null when the template cannot be instantiated or carries no UIGoldBar.
UIGoldBar* UIGoldBar::Create(engine::Transform* parent, RaceScreensHost& host, bool attachToProfile) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    UIGoldBar* bar = go ? go->GetComponent<UIGoldBar>() : nullptr;
    if (bar) bar->Attach(host, attachToProfile);
    return bar;
}

void UIGoldBar::Attach(RaceScreensHost& host, bool attachToProfile) {
    m_Host = &host;
    m_AttachedToProfile = attachToProfile;
    if (attachToProfile) SetProfileData(&host.Profile().goldData);
}

void UIGoldBar::Start() { OfferDebugButton(); }

void UIGoldBar::OfferDebugButton() {
    // Only the race's own counter in test mode hands out gold; elsewhere the button is off and out of sight.
    const bool debug = m_Host && m_AttachedToProfile && m_Host->TestMode();
    if (!m_DebugButton) return;
    m_DebugButton->SetInteractable(debug);
    m_DebugButton->gameObject().SetActive(debug);
    // One listener per bar: a second would pay kDebugGold twice for a press.
    if (!debug || m_DebugWired) return;
    m_DebugWired = true;
    engine::Ref<UIGoldBar> self(this);
    m_DebugButton->onClick.AddListener([self] {
        if (!self || !self->m_Host) return;
        UserProfileData& profile = self->m_Host->Profile();
        profile.goldData.AddGold(kDebugGold);
        profile.Save();
    });
}

void UIGoldBar::Unsubscribe() {
    if (m_GoldData && m_GoldHandle) m_GoldData->OnGoldChanged.Remove(m_GoldHandle);
    m_GoldHandle = 0;
}

void UIGoldBar::SetProfileData(UserGoldData* data) {
    // Leaves the old wallet before its shared hold is dropped below; the other way round, Remove
    // could run on a freed wallet.
    Unsubscribe();
    if (m_HeldGoldData.get() != data) m_HeldGoldData.reset();
    m_GoldData = data;
    if (!m_GoldData) return;
    // The handler holds a plain this, so OnDestroy has to unsubscribe.
    m_GoldHandle = m_GoldData->OnGoldChanged.Add([this] { UpdateGold(); });
    Show(m_GoldData->gold);
}

void UIGoldBar::SetProfileData(std::shared_ptr<UserGoldData> data) {
    // The raw overload must come first: it still needs the old wallet to unsubscribe, and the old
    // hold may be the last one.
    SetProfileData(data.get());
    m_HeldGoldData = std::move(data);
}

void UIGoldBar::UpdateGold() {
    if (UpdateEnable && m_GoldData) Show(m_GoldData->gold);
}

void UIGoldBar::SetGold(int32_t count) { Show(count); }

void UIGoldBar::Show(int32_t count) {
    m_GoldCount = count;
    if (m_GoldText) m_GoldText->text = std::to_string(count);
}

void UIGoldBar::RunGold() {
    if (!m_GoldText) return;
    const engine::Object* number = &m_GoldText->gameObject();
    // Stops a count still running on this text, or two tweens would write different numbers to it.
    engine::Tweens::KillAll(number);
    const int32_t target = m_GoldData ? m_GoldData->gold : m_GoldCount;
    engine::Ref<UIGoldBar> self(this);
    engine::Tweens::Value(static_cast<float>(m_GoldCount), static_cast<float>(target), kCountSeconds,
                          [self](float v) {
                              // The cast drops the fraction: 150.7 shows as 150.
                              if (self) self->Show(static_cast<int32_t>(v));
                          })
        .SetTarget(number)
        .OnComplete([self, target] {
            // Ends on the exact integer, as a float cannot hold every whole number above
            // 16,777,216, and reads the wallet again in case it changed during the count.
            if (self) self->Show(self->m_GoldData ? self->m_GoldData->gold : target);
        });
}

void UIGoldBar::PlayAdd(engine::Transform* startPoint, std::function<void()> endAction) {
    // Read now, so the routine never needs startPoint again; the flag tells a missing point from
    // one at the origin.
    const engine::Vector3 from = startPoint ? ScreenSpot(*startPoint) : engine::Vector3(0.0f);
    StartCoroutine(IPlayAdd(startPoint != nullptr, from, std::move(endAction)));
}

engine::Routine UIGoldBar::IPlayAdd(bool fromStartPoint, engine::Vector3 startPosition, std::function<void()> endAction) {
    // The flight goes beside the counter, drawn over it and whatever came before it.
    engine::Transform* beside = transform().parent() ? transform().parent() : &transform();
    // Without a flight the number counts at once and endAction still runs.
    engine::GameObject* flight = engine::Resources::Instantiate(FlyCoin::kResourcePath, beside);
    FlyCoin* coins = flight ? flight->GetComponent<FlyCoin>() : nullptr;
    if (coins) {
        flight->transform().SetPosition(fromStartPoint ? startPosition : ScreenMiddle(transform()));
        flight->SetActive(true);
        const engine::Vector3 target = m_FlyTarget ? m_FlyTarget->WorldCenter() : ScreenSpot(transform());
        coins->StartCoroutine(coins->FlyCoinMethod(target));
        // Needs FlyCoinMethod to have run up to its first wait inside StartCoroutine, or the time
        // would still be 0. With 1.0 s here the count runs from 1.0 to 1.5 s and endAction follows
        // at 1.65 s.
        co_await engine::WaitForSeconds(coins->FirstFlytoTime);
    }
    RunGold();
    co_await engine::WaitForSeconds(kAfterCountSeconds);
    if (endAction) endAction();
}

void UIGoldBar::OnDestroy() {
    Unsubscribe();
    m_GoldData = nullptr;
    m_HeldGoldData.reset();
}

// ---- Template ------------------------------------------------------------------------------------------

void UIGoldBar::RegisterTemplate(engine::ResourceStore& store) {
    // PlayAdd instantiates this template, so it is registered along with the bar's.
    FlyCoin::RegisterTemplate(store);
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        // A dark pill with the coin overlapping its left end and the number in gold; the debug button,
        // shown only in test mode, sits just outside its right end.
        constexpr engine::Vector2 kSize{340.0f, 104.0f};
        // At the top centre of the screen, where the race scene keeps its counter; pages that hold one of
        // their own move it.
        engine::RectTransform* root = uilook::Place(parent, "UIGoldBar", engine::Vector2(0.5f, 1.0f),
                                                    engine::Vector2(0.0f, -60.0f), kSize);
        UIGoldBar* bar = root->gameObject().AddComponent<UIGoldBar>();

        // Made first so that the coin and the number draw over it.
        engine::RectTransform* pill = engine::CreateUIRect("Back", &root->transform());
        pill->Stretch(engine::Vector2(30.0f, 8.0f), engine::Vector2(0.0f, -8.0f));
        uilook::AddDropShadow(pill, engine::Vector2(0.0f, -6.0f), 0.25f, 4.0f);
        uilook::AddPicture(pill, "rounded", engine::Color(0.10f, 0.12f, 0.20f, 0.72f), true);

        engine::RectTransform* coin = uilook::Place(&root->transform(), "Coin", engine::Vector2(0.0f, 0.5f),
                                                    engine::Vector2(0.0f), engine::Vector2(kSize.y));
        uilook::AddPicture(coin, "coin");
        bar->m_FlyTarget = coin;

        uilook::TextStyle number;
        number.size = 56;
        number.color = uilook::kGold;
        number.align = engine::TextAnchor::MiddleLeft;
        engine::RectTransform* amount = engine::CreateUIRect("Amount", &root->transform());
        // The left inset is the coin's 104 units plus a gap of 14, so the number starts at 118.
        amount->Stretch(engine::Vector2(kSize.y + 14.0f, 0.0f), engine::Vector2(-16.0f, 0.0f));
        bar->m_GoldText = uilook::AddCaption(amount, "0", number);

        uilook::BigButton debug = uilook::MakeRoundButton(&root->transform(), "DebugButton", engine::Vector2(1.0f, 0.5f),
                                                          engine::Vector2(0.0f), 72.0f, "icon_arrow_up", uilook::kGoodGreen);
        // A pivot on the button's left edge puts it outside the bar: with the 12 unit gap it spans
        // x 352 to 424 beside a bar 340 wide.
        debug.rect->SetPivot(engine::Vector2(0.0f, 0.5f));
        debug.rect->SetAnchoredPosition(engine::Vector2(12.0f, 0.0f));
        debug.rect->gameObject().SetActive(false);
        bar->m_DebugButton = debug.button;
        return &root->gameObject();
    });
}
