// The settings popup and the player's sound and vibration switches: read at start-up, applied to the sound
// layers and the haptics switch, re-applied after every ad, overridden while the publisher SDK asks for
// silence, and flipped by the popup's two switches (stored at once, inverted so that absence means on).
#pragma once

#include <functional>

#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "ui/framework/UIPopupBase.h"

namespace engine {
class ResourceStore;
class Transform;
}  // namespace engine

// A two-state icon button: a press flips the state, shows its icon and reports the new state.
class GameSettingButton : public engine::Component {
public:
    engine::Ref<engine::Image> m_ImageIcon;
    engine::Ref<engine::Button> m_Button;
    engine::SpritePtr m_SpriteSelect;   // shown while on
    engine::SpritePtr m_SpriteUnslect;  // shown while off
    bool m_IsSelect = false;
    std::function<void(bool)> OnSelectAction;
    // The state's word under the icon ("开" or "关"); optional.
    engine::Ref<engine::Text> m_StateText;

    void SetSelect(bool select);
    void Start() override;

private:
    void ShowState();
    bool m_Wired = false;
};

class GameSettingPopup : public UIPopupBase {
public:
    static constexpr const char* kResourcePath = "UI/UI_SettingPopup";
    static constexpr const char* kSoundKey = "Setting_Sound";          // 0 or absent: on, 1: off
    static constexpr const char* kVibrationKey = "Setting_Vibration";  // 0 or absent: on, 1: off
    static constexpr const char* kTextTitle = "设置";
    static constexpr const char* kTextSound = "声音";
    static constexpr const char* kTextVibration = "振动";
    static constexpr const char* kTextRateUs = "评价";
    static constexpr const char* kTextOn = "开";
    static constexpr const char* kTextOff = "关";

    engine::Ref<engine::Button> m_CloseButton;
    engine::Ref<engine::Button> m_ButtonRateUs;
    engine::Ref<GameSettingButton> m_ButtonSound;
    engine::Ref<GameSettingButton> m_ButtonVibration;

    // Reads both switches, applies them and follows the SDK's audio pause. Called once by the game state's
    // initialisation; a second call re-reads the switches but does not subscribe twice.
    static void Init();
    // Places the popup under `parent` (the UI controller's popup root).
    static GameSettingPopup* Load(engine::Transform* parent);
    static void UpdateSound();
    static void UpdateVibration();
    static void RegisterTemplate(engine::ResourceStore& store);

    static bool SoundEnable();
    static void SetSoundEnable(bool enable);
    static bool VibrationEnable();
    static void SetVibrationEnable(bool enable);

    void Start() override;
};
