// One upgrade card (speed, brake or income): its level, the price of the next level and that level's gain,
// bought with gold, or for free after a rewarded ad when the wallet falls short.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/GameConfigData.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace engine {
class Graphic;
class Material;
class Transform;
}  // namespace engine

class RaceScreensHost;
class UserProfileData;
class UiBurst;

class UserProfileLevelUpItem : public engine::Component {
public:
    // Rewarded-ad placements and analytics names, by kind.
    static const char* PlacementFor(UserProfileType kind);
    static const char* EventNameFor(UserProfileType kind);

    // Set by the card's builder.
    UserProfileType m_ProfileType = UserProfileType::Accel;
    engine::Ref<engine::Text> m_LevelText;
    engine::Ref<engine::Text> m_PriceText;
    engine::Ref<engine::Text> m_GainText;
    engine::Ref<engine::Button> m_AddButton;
    engine::Ref<engine::Button> m_ReduceButton;
    engine::Ref<engine::GameObject> m_ColorRoot;  // every graphic below it greys out together
    engine::Ref<engine::GameObject> m_GreyRoot;   // the grey face over the add button
    engine::Ref<engine::GameObject> m_PriceRoot;  // coin and price; its parent is hidden at the top level
    engine::Ref<engine::GameObject> m_AdIcon;
    engine::Ref<engine::GameObject> m_MaxBadge;   // shown at the top level instead of the button
    std::shared_ptr<engine::Material> m_GreyMaterial;
    engine::Ref<UiBurst> m_IncomeEffect;

    // Called after every level gained.
    std::function<void(UserProfileLevelUpItem*)> OnClickAction;

    // The race the card belongs to: its profile, tuning and player. Set before the first frame.
    void SetHost(RaceScreensHost* host) { m_Host = host; }

    void Start() override;
    void OnDestroy() override;

    // Attaches to the profile's wallet (UpdateText on every change) and refreshes.
    void SetProfileData(UserProfileData* profile);
    void UpdateText();

    void ProfileAddByGold();
    void ProfileAddByRV();
    void ProfileAdd();
    void ProfileReduce();
    void OnRvClick();
    void OnRvStateChange(bool ready);

    int32_t GetCostValue(int32_t level) const;
    // The level factor's gain over level 1 in whole percent, halves to even.
    int32_t GetGrowth(int32_t level) const;
    int32_t GetLevel() const;
    bool IsMaxLevel(int32_t level) const;

    int32_t level() const { return m_Level; }
    int32_t costValue() const { return m_CostValue; }
    bool isMaxLevel() const { return m_IsMaxLevel; }
    bool inRvStatus() const { return m_InRVStatus; }
    // Whether the card shows in its coloured (not greyed) look.
    bool looksActive() const { return m_LooksActive; }

private:
    enum class AddAction { None, Gold, Rv };
    void SetAddAction(AddAction action);
    void SetLook(bool active);
    void JoinReadyEvent();
    void LeaveReadyEvent();

    RaceScreensHost* m_Host = nullptr;
    UserProfileData* m_ProfileData = nullptr;
    const ProfileConfigValue* m_ConfigData = nullptr;
    int32_t m_Level = 0;
    int32_t m_CostValue = 0;
    bool m_IsMaxLevel = false;
    bool m_InRVStatus = false;
    bool m_LooksActive = true;
    AddAction m_AddAction = AddAction::Gold;
    std::vector<engine::Ref<engine::Graphic>> m_GreySet;
    int m_GoldHandle = 0;
    int m_ReadyHandle = 0;
    bool m_Started = false;
};

// Plays a short shower of coins flying up and out of a card (the income upgrade's sparkle).
class UiBurst : public engine::Component {
public:
    std::vector<engine::Ref<engine::RectTransform>> pieces;
    void Play();
    int plays() const { return m_Plays; }

private:
    int m_Plays = 0;
};

// Builds one upgrade card under `parent` (330 x 300 canvas units, centred on `position`).
UserProfileLevelUpItem* BuildLevelUpItem(engine::Transform* parent, UserProfileType kind, engine::Vector2 position);
