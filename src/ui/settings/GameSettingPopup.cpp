/*
 * Two stored switches, sound and vibration, live in one SettingState that the static methods
 * share. Init loads them from the preferences and applies them; afterwards UpdateSound and
 * UpdateVibration push the current values to the sound layers and the haptics. A setter changes
 * the value in memory alone, so a caller must also store the key and call the matching update, as
 * the popup's button actions do. GameSettingButton keeps its own copy of the state for display and
 * hands each flip to its action.
 */
#include "ui/settings/GameSettingPopup.h"

#include "ads/GameAds.h"
#include "core/EngineLocal.h"
#include "platform/haptics/Haptics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/ui/CanvasGroup.h"
#include "ui/UiLook.h"
#include "core/sound/SettingVolumes.h"

namespace {

// The true values stand until Init has read the preferences; they match what an absent key means.
struct SettingState {
    bool soundEnable = true;
    bool vibrationEnable = true;
    engine::PublisherSdk* subscribedSdk = nullptr;
};

SettingState& State() {
    SettingState* s = engine::EngineLocal<SettingState>();
    if (!s) engine::Engine::Current();  // stops with a clear message when no engine runs
    return *s;
}

// Silence goes straight to the layers and the haptics and leaves the switches as they are, so the
// end of the pause can restore the player's choice from them.
void OnPauseAudio(bool paused) {
    if (paused) {
        SettingVolumes::SetLayerVolume(SettingSoundLayer::BGM, SettingVolumes::kSilence);
        SettingVolumes::SetLayerVolume(SettingSoundLayer::SFX, SettingVolumes::kSilence);
        engine::Haptics::SetEnabled(false);
    } else {
        GameSettingPopup::UpdateSound();
        GameSettingPopup::UpdateVibration();
    }
}

}  // namespace

// ---- The switches --------------------------------------------------------------------------------------

void GameSettingPopup::Init() {
    SettingState& s = State();
    s.soundEnable = engine::PlayerPrefs::GetInt(kSoundKey, 0) == 0;
    s.vibrationEnable = engine::PlayerPrefs::GetInt(kVibrationKey, 0) == 0;
    UpdateSound();
    UpdateVibration();
    // Both updates read the switches when they run, so a flip made after Init is honoured here
    // too.
    GameAds::SetAfterAdAction([] {
        UpdateSound();
        UpdateVibration();
    });
    engine::PublisherSdk& sdk = engine::PublisherSdk::Get();
    // Compares the SDK object instead of a plain flag: a repeated Init with the same SDK adds no
    // second handler, while a different SDK object gets its own subscription.
    if (s.subscribedSdk != &sdk) {
        sdk.PauseAudioEvent.Add(&OnPauseAudio);
        s.subscribedSdk = &sdk;
    }
}

void GameSettingPopup::UpdateSound() {
    const float volume = State().soundEnable ? SettingVolumes::kFullVolume : SettingVolumes::kSilence;
    SettingVolumes::SetLayerVolume(SettingSoundLayer::BGM, volume);
    SettingVolumes::SetLayerVolume(SettingSoundLayer::SFX, volume);
}

void GameSettingPopup::UpdateVibration() { engine::Haptics::SetEnabled(State().vibrationEnable); }

bool GameSettingPopup::SoundEnable() { return State().soundEnable; }
void GameSettingPopup::SetSoundEnable(bool enable) { State().soundEnable = enable; }
bool GameSettingPopup::VibrationEnable() { return State().vibrationEnable; }
void GameSettingPopup::SetVibrationEnable(bool enable) { State().vibrationEnable = enable; }

// ---- The popup -----------------------------------------------------------------------------------------

GameSettingPopup* GameSettingPopup::Load(engine::Transform* parent) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    // Null when the template cannot be placed or carries no GameSettingPopup, so callers must
    // check.
    return go ? go->GetComponent<GameSettingPopup>() : nullptr;
}

void GameSettingPopup::Start() {
    UIPopupBase::Start();
    // The close handler holds a Ref and tests it at the click, instead of a bare this pointer that
    // would dangle if the popup were gone.
    engine::Ref<GameSettingPopup> self(this);
    if (m_CloseButton) m_CloseButton->onClick.AddListener([self] {
        if (self) self->ClosePage();
    });
    if (m_ButtonRateUs) m_ButtonRateUs->onClick.AddListener([] { engine::PublisherSdk::Get().RateUsButtonAction(); });
    if (GameSettingButton* sound = m_ButtonSound.get()) {
        // SetSelect comes before the action is attached and does not report, so showing the stored
        // state writes nothing back.
        sound->SetSelect(SoundEnable());
        sound->OnSelectAction = [](bool on) {
            // The switch is set before UpdateSound, which reads it; the key holds the inverse, so
            // on is saved as 0.
            SetSoundEnable(on);
            engine::PlayerPrefs::SetInt(kSoundKey, on ? 0 : 1);
            UpdateSound();
        };
    }
    if (GameSettingButton* vibration = m_ButtonVibration.get()) {
        vibration->SetSelect(VibrationEnable());
        vibration->OnSelectAction = [](bool on) {
            SetVibrationEnable(on);
            engine::PlayerPrefs::SetInt(kVibrationKey, on ? 0 : 1);
            // Has to run before the pulse below: until then the haptics are still disabled.
            UpdateVibration();
            if (on) engine::Haptics::DefaultVibration();  // the player feels that it is back on
        };
    }
}

// ---- The two-state button ------------------------------------------------------------------------------

void GameSettingButton::SetSelect(bool select) {
    m_IsSelect = select;
    ShowState();
}

void GameSettingButton::ShowState() {
    if (m_ImageIcon) m_ImageIcon->sprite = m_IsSelect ? m_SpriteSelect : m_SpriteUnslect;
    if (m_StateText) {
        m_StateText->text = m_IsSelect ? GameSettingPopup::kTextOn : GameSettingPopup::kTextOff;
        m_StateText->color = m_IsSelect ? uilook::kGoodGreen : uilook::kInkSoft;
    }
}

void GameSettingButton::Start() {
    // The template sets the button after adding this component, so the click is wired at the first frame.
    if (m_Wired || !m_Button) return;
    // A second listener would flip the state twice at one click and leave it unchanged, so wiring
    // happens once.
    m_Wired = true;
    engine::Ref<GameSettingButton> self(this);
    m_Button->onClick.AddListener([self] {
        GameSettingButton* b = self.get();
        if (!b) return;
        // The flip and its display come first, so the action receives the new state: from on, a
        // click passes false.
        b->m_IsSelect = !b->m_IsSelect;
        b->ShowState();
        if (b->OnSelectAction) b->OnSelectAction(b->m_IsSelect);
    });
}

// ---- Template ------------------------------------------------------------------------------------------

void GameSettingPopup::RegisterTemplate(engine::ResourceStore& store) {
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        using engine::Vector2;
        uilook::PopupFrame frame = uilook::MakePopupFrame(parent, "UI_SettingPopup", Vector2(0.0f, 40.0f),
                                                          Vector2(820.0f, 960.0f), kTextTitle, true);
        engine::RectTransform* root = frame.root;
        GameSettingPopup* popup = root->gameObject().AddComponent<GameSettingPopup>();
        popup->canvas = root->gameObject().AddComponent<engine::CanvasGroup>();
        engine::Transform* p = frame.panel;
        popup->m_CloseButton = frame.close;

        // One card a switch: its name on the left, the state's word and a round button with the state's icon.
        auto row = [&](const char* name, const char* label, float y, const char* onIcon, const char* offIcon) {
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
            engine::Text* state = uilook::Caption(c, "State", Vector2(1.0f, 0.5f), Vector2(-200.0f, 0.0f),
                                                  Vector2(120.0f, 100.0f), kTextOn, word);
            uilook::BigButton toggle = uilook::MakeRoundButton(c, "Toggle", Vector2(1.0f, 0.5f), Vector2(-40.0f, 0.0f),
                                                               140.0f, onIcon);
            GameSettingButton* b = toggle.rect->gameObject().AddComponent<GameSettingButton>();
            b->m_Button = toggle.button;
            b->m_ImageIcon = toggle.icon;
            // Both sprites are fetched now and kept, as ShowState swaps between them without a
            // lookup.
            b->m_SpriteSelect = engine::SpriteRegistry::Instance().TryGet(onIcon);
            b->m_SpriteUnslect = engine::SpriteRegistry::Instance().TryGet(offIcon);
            b->m_StateText = state;
            // Agrees with the on icon and the word given above, until the popup's Start puts in
            // the stored state.
            b->m_IsSelect = true;
            return b;
        };
        // The rows lie 240 apart and the cards are 200 high, which leaves a gap of 40 between
        // them.
        popup->m_ButtonSound = row("Sound", kTextSound, -200.0f, "icon_sound_on", "icon_sound_off");
        popup->m_ButtonVibration = row("Vibration", kTextVibration, -440.0f, "icon_vibrate_on", "icon_vibrate_off");
        popup->m_ButtonRateUs = uilook::MakeButton(p, "RateUsButton", Vector2(0.5f, 0.0f), Vector2(0.0f, 70.0f),
                                                   Vector2(460.0f, 150.0f), uilook::Face::Yellow, kTextRateUs,
                                                   "icon_star").button;
        return &root->gameObject();
    });
}
