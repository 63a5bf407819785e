/*
 * Shows and flips the sound and vibration switches whose values live in GameSettingPopup; this
 * popup holds no copy of them. A click runs a toggle, which sets the switch, saves its key,
 * applies it and ends in Refresh, where icon and word are read anew from the shared state.
 * GameSettingPopup::Init must have run first for the stored values to show; until then both
 * switches read as on by default.
 */
#include "ui/settings/SettingsPopup.h"

#include "platform/haptics/Haptics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Sprite.h"
#include "ui/UiLook.h"
#include "ui/settings/GameSettingPopup.h"

namespace {

void ShowSwitch(engine::Image* icon, engine::Text* state, bool on, const char* onIcon, const char* offIcon) {
    // Looks the sprite up anew at each call, so the popup keeps no pair of sprites for a switch.
    if (icon) icon->sprite = engine::SpriteRegistry::Instance().TryGet(on ? onIcon : offIcon);
    if (state) {
        state->text = on ? SettingsPopup::kTextOn : SettingsPopup::kTextOff;
        state->color = on ? uilook::kGoodGreen : uilook::kInkSoft;
    }
}

}  // namespace

SettingsPopup* SettingsPopup::Load(engine::Transform* parent) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    return go ? go->GetComponent<SettingsPopup>() : nullptr;
}

void SettingsPopup::Start() {
    UIPopupBase::Start();
    // Guards the three click handlers: each tests this Ref first and does nothing once the popup
    // is gone.
    engine::Ref<SettingsPopup> self(this);
    if (m_SoundButton) m_SoundButton->onClick.AddListener([self] {
        if (self) self->ToggleSound();
    });
    if (m_VibrationButton) m_VibrationButton->onClick.AddListener([self] {
        if (self) self->ToggleVibration();
    });
    if (m_CloseButton) m_CloseButton->onClick.AddListener([self] {
        if (self) self->ClosePage();
    });
    // The template puts the sound icon on both rows, so the true icons and words have to be filled
    // in before the popup is used.
    Refresh();
}

void SettingsPopup::ToggleSound() {
    const bool on = !GameSettingPopup::SoundEnable();
    // Has to precede UpdateSound, which reads the switch. Turning the sound off stores 1, since
    // the key is inverted.
    GameSettingPopup::SetSoundEnable(on);
    engine::PlayerPrefs::SetInt(GameSettingPopup::kSoundKey, on ? 0 : 1);
    GameSettingPopup::UpdateSound();
    Refresh();
}

void SettingsPopup::ToggleVibration() {
    const bool on = !GameSettingPopup::VibrationEnable();
    GameSettingPopup::SetVibrationEnable(on);
    engine::PlayerPrefs::SetInt(GameSettingPopup::kVibrationKey, on ? 0 : 1);
    // Enables the haptics ahead of the pulse below; in the other order they would still be off
    // when it is asked for.
    GameSettingPopup::UpdateVibration();
    if (on) engine::Haptics::Selection();  // the player feels that it is back on
    Refresh();
}

// Can be called at will: it reads the switches and writes the icons and words, without storing or
// applying anything.
void SettingsPopup::Refresh() {
    ShowSwitch(m_SoundIcon.get(), m_SoundState.get(), GameSettingPopup::SoundEnable(), "icon_sound_on", "icon_sound_off");
    ShowSwitch(m_VibrationIcon.get(), m_VibrationState.get(), GameSettingPopup::VibrationEnable(), "icon_vibrate_on",
               "icon_vibrate_off");
}

void SettingsPopup::RegisterTemplate(engine::ResourceStore& store) {
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        using engine::Vector2;
        uilook::PopupFrame frame = uilook::MakePopupFrame(parent, "UI_SettingPopup", Vector2(0.0f, 40.0f),
                                                          Vector2(820.0f, 760.0f), kTextTitle, true);
        engine::RectTransform* root = frame.root;
        SettingsPopup* popup = root->gameObject().AddComponent<SettingsPopup>();
        popup->canvas = root->gameObject().AddComponent<engine::CanvasGroup>();
        engine::Transform* p = frame.panel;
        popup->m_CloseButton = frame.close;

        // One row a switch: its name on the left, a round button with the state's icon and the state's word.
        auto row = [&](const char* name, const char* label, float y, engine::Ref<engine::Button>& button,
                       engine::Ref<engine::Image>& icon, engine::Ref<engine::Text>& state) {
            uilook::Panel card = uilook::MakePanel(p, name, Vector2(0.5f, 1.0f), Vector2(0.0f, y), Vector2(700.0f, 200.0f),
                                                   uilook::kCardTint);
            engine::Transform* c = &card.rect->transform();
            uilook::TextStyle text;
            text.color = uilook::kInk;
            text.shadow = false;
            text.align = engine::TextAnchor::MiddleLeft;
            uilook::Caption(c, "Label", Vector2(0.0f, 0.5f), Vector2(60.0f, 0.0f), Vector2(300.0f, 100.0f), label, text);
            uilook::TextStyle word = text;
            word.align = engine::TextAnchor::MiddleRight;
            state = uilook::Caption(c, "State", Vector2(1.0f, 0.5f), Vector2(-200.0f, 0.0f), Vector2(120.0f, 100.0f), "",
                                    word);
            uilook::BigButton toggle = uilook::MakeRoundButton(c, "Toggle", Vector2(1.0f, 0.5f), Vector2(-40.0f, 0.0f),
                                                               140.0f, "icon_sound_on");
            // The three out parameters refer to the popup's own members, so the row wires the
            // popup directly and returns nothing.
            button = toggle.button;
            icon = toggle.icon;
        };
        row("Sound", kTextSound, -200.0f, popup->m_SoundButton, popup->m_SoundIcon, popup->m_SoundState);
        row("Vibration", kTextVibration, -440.0f, popup->m_VibrationButton, popup->m_VibrationIcon,
            popup->m_VibrationState);
        return &root->gameObject();
    });
}
