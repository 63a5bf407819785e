/*
 * Launches a handful of coin pictures towards a target and cleans up after them. Awake lists the
 * coin indexes, FlyCoinMethod draws from that list in random order, one coin per frame, and each
 * coin then moves on its own tween. Once the longest flight is over the routine runs FlyEnd and
 * destroys its own object.
 */
#include "ui/common/FlyCoin.h"

#include <algorithm>

#include <string>

#include "platform/app/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tween.h"
#include "ui/UiLook.h"

void FlyCoin::Awake() {
    m_Remaining.clear();
    for (int i = 0; i < static_cast<int>(coins.size()) && i < kMaxCoins; ++i) m_Remaining.push_back(i);
}

engine::Routine FlyCoin::FlyCoinMethod(engine::Vector3 target) {
    m_Delays.clear();
    // Fixed before the loop: each pass moves one coin from m_Remaining to m_Launched, so the sum
    // stays the same and the loop ends when the list is empty.
    const int total = static_cast<int>(m_Remaining.size()) + m_Launched;
    while (m_Launched < total) {
        const int at = engine::Random::Range(0, static_cast<int>(m_Remaining.size()));
        const int index = m_Remaining[static_cast<size_t>(at)];
        m_Remaining.erase(m_Remaining.begin() + at);
        const float delay = engine::Random::Range(kMinDelay, kMaxDelay);
        m_Delays.push_back(delay);
        ++m_Launched;
        if (m_IsFirst) {
            m_IsFirst = false;
            // Set before the first NextFrame, as UIGoldBar reads it right after starting the
            // routine. A delay of 0.3 s gives 1.0 s.
            FirstFlytoTime = delay + kFlySeconds;
        }
        if (engine::Image* coin = coins[static_cast<size_t>(index)].get()) {
            engine::GameObject* coinObject = &coin->gameObject();
            engine::Tweens::Move(coin->transform(), target, kFlySeconds)
                .SetDelay(delay)
                .SetEase(engine::Ease::InCubic)
                .OnComplete([coinObject] { engine::Destroy(coinObject); });
        }
        co_await engine::NextFrame();
    }
    // Counted from after the last launch, so it covers every coin: a longest delay of 0.8 s waits
    // 1.5 s. Without coins the wait is 0.7 s.
    const float longest = m_Delays.empty() ? 0.0f : *std::max_element(m_Delays.begin(), m_Delays.end());
    co_await engine::WaitForSeconds(longest + kFlySeconds);
    if (FlyEnd) FlyEnd();
    engine::Destroy(&gameObject());
}

// ---- Template ------------------------------------------------------------------------------------------

namespace {

// Where each coin of the burst starts around the flight's origin, canvas units: a loose handful.
constexpr engine::Vector2 kCoinSpread[FlyCoin::kMaxCoins] = {
    {0, 0}, {-70, 30}, {65, 45}, {-35, -60}, {50, -50}, {-90, -15}, {95, -5}, {10, 75}};
constexpr float kCoinSize = 96.0f;  // canvas units

}  // namespace

void FlyCoin::RegisterTemplate(engine::ResourceStore& store) {
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        engine::RectTransform* root = engine::CreateUIRect("UI_FlyCoin", parent);
        root->SetSizeDelta(engine::Vector2(kCoinSize));
        FlyCoin* fly = root->gameObject().AddComponent<FlyCoin>();
        for (int i = 0; i < kMaxCoins; ++i) {
            engine::RectTransform* rt = uilook::Place(&root->transform(), "Coin" + std::to_string(i), engine::Vector2(0.5f),
                                                      kCoinSpread[i], engine::Vector2(kCoinSize));
            fly->coins.emplace_back(uilook::AddPicture(rt, "coin"));
        }
        return &root->gameObject();
    });
}
