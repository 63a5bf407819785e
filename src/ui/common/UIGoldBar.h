// The gold counter: a coin and the number of a wallet, kept up to date as the wallet changes (unless told
// not to), counting up to the wallet's gold with coins flying in when gold is paid, and in test mode a
// debug button that hands out gold.
#pragma once

#include <functional>
#include <memory>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

class RaceScreensHost;
class UserGoldData;

namespace engine {
class ResourceStore;
class Transform;
}  // namespace engine

class UIGoldBar : public engine::Component {
public:
    static constexpr const char* kResourcePath = "UI/UIGoldBar";
    static constexpr int32_t kDebugGold = 10000;      // what the debug button hands out
    static constexpr float kCountSeconds = 0.5f;      // s of the count-up
    static constexpr float kAfterCountSeconds = 0.65f; // s between the count-up starting and the end action

    engine::Ref<engine::Text> m_GoldText;
    // Where flying coins land.
    engine::Ref<engine::RectTransform> m_FlyTarget;
    engine::Ref<engine::Button> m_DebugButton;
    // True: wallet changes show at once. The play page and the result page turn it off and move the number
    // themselves.
    bool UpdateEnable = true;

    // A gold counter under `parent`, attached to the profile's wallet when `attachToProfile`.
    static UIGoldBar* Create(engine::Transform* parent, RaceScreensHost& host, bool attachToProfile);
    static void RegisterTemplate(engine::ResourceStore& store);

    // What a counter built inside another page's template is told once that page knows its race.
    void Attach(RaceScreensHost& host, bool attachToProfile);

    // Follows `data` (null: none) and shows its gold.
    void SetProfileData(UserGoldData* data);
    // The same for a wallet the counter keeps alive with whoever else holds it (a page's own wallet).
    void SetProfileData(std::shared_ptr<UserGoldData> data);
    // Shows the wallet's gold when UpdateEnable.
    void UpdateGold();
    // Shows `count`; the wallet is not touched.
    void SetGold(int32_t count);
    // Counts the number from what it shows to the wallet's gold.
    void RunGold();
    // Coins fly from `startPoint` (the middle of the screen when null) to the landing point, the number counts
    // up as the first lands, and `endAction` (may be empty) runs 0.65 s later.
    void PlayAdd(engine::Transform* startPoint, std::function<void()> endAction);

    int32_t shownGold() const { return m_GoldCount; }
    UserGoldData* goldData() const { return m_GoldData; }

    // The debug button is offered before the first frame: the race's counter is made with its scene, before
    // the race controller has read the test mode.
    void Start() override;
    void OnDestroy() override;

private:
    void OfferDebugButton();

    engine::Routine IPlayAdd(bool fromStartPoint, engine::Vector3 startPosition, std::function<void()> endAction);
    void Show(int32_t count);
    void Unsubscribe();

    RaceScreensHost* m_Host = nullptr;
    UserGoldData* m_GoldData = nullptr;
    std::shared_ptr<UserGoldData> m_HeldGoldData;
    int m_GoldHandle = 0;
    bool m_AttachedToProfile = false;
    bool m_DebugWired = false;
    int32_t m_GoldCount = 0;
};
