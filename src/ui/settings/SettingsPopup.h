// The settings popup over the start page: the sound and vibration switches, stored at once and applied, and
// a close button; the back key closes it too.
#pragma once

#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/framework/UIPopupBase.h"

namespace engine {
class ResourceStore;
class Transform;
}  // namespace engine

class SettingsPopup : public UIPopupBase {
public:
    static constexpr const char* kResourcePath = "UI/UI_SettingPopup";
    static constexpr const char* kTextTitle = "设置";
    static constexpr const char* kTextSound = "声音";
    static constexpr const char* kTextVibration = "振动";
    static constexpr const char* kTextOn = "开";
    static constexpr const char* kTextOff = "关";

    engine::Ref<engine::Button> m_SoundButton;
    engine::Ref<engine::Image> m_SoundIcon;
    engine::Ref<engine::Text> m_SoundState;
    engine::Ref<engine::Button> m_VibrationButton;
    engine::Ref<engine::Image> m_VibrationIcon;
    engine::Ref<engine::Text> m_VibrationState;
    engine::Ref<engine::Button> m_CloseButton;

    static SettingsPopup* Load(engine::Transform* parent);
    static void RegisterTemplate(engine::ResourceStore& store);

    // Flips a switch: stored under its key, applied to the sound layers or the haptics switch, shown.
    void ToggleSound();
    void ToggleVibration();
    void Refresh();

    void Start() override;
};
