/*
 * Plays the popup for one stage unlock group and builds its prefab. Create hands the data to
 * SetData, which fills in the pictures and texts. Start then reads that stored data to choose a
 * path, so the data has to be in place before Start runs. A group of several stages goes through
 * PlayProgress, which ends in PlayComplete or closes the popup. A single stage goes straight to
 * PlayComplete, where the player closes it with the OK button.
 */
#include "ui/map/StageUnlockPopup.h"

#include <iterator>
#include <string>

#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/TextFormat.h"
#include "ui/UiLook.h"

// Returns null when the prefab cannot be instantiated or carries no StageUnlockPopup, so callers
// have to check the result.
StageUnlockPopup* StageUnlockPopup::Create(engine::Transform* parent, const StageUnlockPopupData& data) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    StageUnlockPopup* popup = go ? go->GetComponent<StageUnlockPopup>() : nullptr;
    if (popup) popup->SetData(data);
    return popup;
}

// Missing group data counts as a single stage, which keeps the progress bar hidden. A group with
// startLevel 12 and endLevel 12 is single; 12 to 15 is not and shows its percentage.
bool StageUnlockPopup::SingleStage() const {
    const StageUnlockConfigData* group = m_PopupData.configData;
    return !group || group->startLevel == group->endLevel;
}

// The data is stored first because SingleStage below, and later Start and PlayProgress, read
// m_PopupData rather than the argument.
void StageUnlockPopup::SetData(const StageUnlockPopupData& data) {
    m_PopupData = data;
    const StageUnlockConfigData* group = data.configData;
    if (group && m_Icon) {
        // A group whose picture is not drawn keeps the template's icon.
        if (engine::SpritePtr icon = engine::SpriteRegistry::Instance().TryGet(group->iconPath)) {
            // The template's icon is tinted gold, so the tint goes back to white here or the
            // group's own picture would come out gold. The native size replaces the template's
            // 280-unit square.
            m_Icon->sprite = std::move(icon);
            m_Icon->color = engine::Color::White();
            m_Icon->SetNativeSize();
        }
    }
    if (m_Title) m_Title->text = group ? group->title : std::string();
    if (m_Name) m_Name->text = group ? group->name : std::string();
    const bool single = SingleStage();
    if (m_ProgressText) m_ProgressText->gameObject().SetActive(!single);
    if (m_ProgressMask) m_ProgressMask->gameObject().SetActive(!single);
    // Puts the starting value up at once; otherwise the template's "0%" would stand through the
    // first hold.
    if (!single) ShowProgress(data.fromProgress);
}

// The cast drops the fraction, so 0.999 reads 99% and 100% appears once progress reaches 1. At
// 0.25 the text is 25% and the mask covers 0.75 of the bar.
void StageUnlockPopup::ShowProgress(float progress) {
    if (m_ProgressText) m_ProgressText->text = engine::Format("{0}%", static_cast<int>(progress * 100.0f));
    if (m_ProgressMask) m_ProgressMask->fillAmount = 1.0f - progress;
}

void StageUnlockPopup::Start() {
    UIPopupBase::Start();
    if (m_OkButton) {
        // Hiding the button also blocks the back key, since HandleBackButtonPress tests whether it
        // is active.
        m_OkButton->gameObject().SetActive(false);
        engine::Ref<StageUnlockPopup> self(this);
        m_OkButton->onClick.AddListener([self] {
            if (self) self->ClosePage();
        });
    }
    if (m_Effect) m_Effect->SetActive(false);
    if (m_Light) m_Light->SetActive(false);
    // A single stage has no progress to run and counts as complete here without a look at
    // isComplete.
    if (SingleStage()) PlayComplete();
    else StartCoroutine(PlayProgress());
}

// Holds 1.0 s, runs the bar for 0.6 s and holds 1.0 s again, so an unfinished group closes about
// 2.6 s after Start.
engine::Routine StageUnlockPopup::PlayProgress() {
    co_await engine::WaitForSeconds(kHoldSeconds);
    engine::Ref<StageUnlockPopup> self(this);
    const float to = m_PopupData.toProgress;
    // The tween runs beside this routine, which does not await it but waits for the same length of
    // time below. The callback checks self because it may fire after the popup is gone.
    engine::Tweens::Value(m_PopupData.fromProgress, to, kProgressSeconds, [self](float v) {
        if (self) self->ShowProgress(v);
    }).SetTarget(&gameObject());
    co_await engine::WaitForSeconds(kProgressSeconds);
    // Sets the exact end value, whether or not the tween has made its last step when the wait
    // ends.
    ShowProgress(to);
    co_await engine::WaitForSeconds(kHoldSeconds);
    if (m_PopupData.isComplete) PlayComplete();
    else ClosePage();
}

// Both paths to completion end here. The popup then stays up until ClosePage is called by the OK
// button or the back key.
void StageUnlockPopup::PlayComplete() {
    m_InComplete = true;
    if (m_OkButton) m_OkButton->gameObject().SetActive(true);
    if (m_Effect) m_Effect->SetActive(true);
    if (m_Light) m_Light->SetActive(true);
    if (m_Icon) {
        // One ping-pong loop grows the icon to 1.1 and brings it back, 0.2 s each way.
        engine::Tweens::Scale(m_Icon->transform(), engine::Vector3(kPulseScale), kPulseSeconds)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(1, engine::LoopType::PingPong);
    }
}

bool StageUnlockPopup::HandleBackButtonPress() {
    if (m_OkButton && m_OkButton->gameObject().activeSelf() && gameObject().activeInHierarchy()) ClosePage();
    return true;
}

// ---- Template ------------------------------------------------------------------------------------------

void StageUnlockPopup::RegisterTemplate(engine::ResourceStore& store) {
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        using engine::Color;
        using engine::Vector2;
        uilook::PopupFrame frame = uilook::MakePopupFrame(parent, "UI_StageUnlockPopup", Vector2(0.0f, 60.0f),
                                                          Vector2(860.0f, 1020.0f), "", false);
        engine::RectTransform* root = frame.root;
        StageUnlockPopup* popup = root->gameObject().AddComponent<StageUnlockPopup>();
        popup->canvas = root->gameObject().AddComponent<engine::CanvasGroup>();
        engine::Transform* p = frame.panel;
        popup->m_Title = frame.title;

        // Siblings added later are drawn on top, so the light goes in before the icon to glow
        // behind it.
        engine::RectTransform* light = uilook::Place(p, "Light", Vector2(0.5f, 1.0f), Vector2(0.0f, -150.0f), Vector2(400.0f));
        uilook::AddPicture(light, "glow", Color(1.0f, 0.85f, 0.30f, 0.8f));
        popup->m_Light = &light->gameObject();
        engine::RectTransform* icon = uilook::Place(p, "Icon", Vector2(0.5f, 1.0f), Vector2(0.0f, -210.0f), Vector2(280.0f));
        // Drawn in gold: groups whose own picture is missing keep this one, and it has to read on the panel.
        popup->m_Icon = uilook::AddPicture(icon, "icon_trophy", Color(0.98f, 0.72f, 0.12f, 1.0f));
        engine::RectTransform* effect = uilook::Place(p, "Effect", Vector2(0.5f, 1.0f), Vector2(0.0f, -150.0f), Vector2(400.0f));
        const Vector2 stars[] = {{-190, -60}, {185, -90}, {-175, -265}, {175, -250}, {0, 10}};
        for (size_t i = 0; i < std::size(stars); ++i) {
            // Even indices give 84-unit stars and odd ones 60, so the five stars alternate between
            // large and small.
            engine::RectTransform* star = uilook::Place(&effect->transform(), "Star" + std::to_string(i), Vector2(0.5f, 1.0f),
                                                        stars[i], Vector2(i % 2 ? 60.0f : 84.0f));
            uilook::AddPicture(star, "icon_star", uilook::kGold);
        }
        popup->m_Effect = &effect->gameObject();

        uilook::TextStyle name;
        name.size = uilook::kHeadingSize;
        name.color = Color(0.93f, 0.55f, 0.10f, 1.0f);
        name.shadow = false;
        popup->m_Name = uilook::Caption(p, "Name", Vector2(0.5f, 1.0f), Vector2(0.0f, -510.0f), Vector2(760.0f, 100.0f), "", name);

        // The progress: a green bar whose part not won yet is covered by a grey mask, filled from the right.
        engine::RectTransform* bar = uilook::Place(p, "Progress", Vector2(0.5f, 1.0f), Vector2(0.0f, -650.0f), Vector2(640.0f, 60.0f));
        uilook::AddPicture(bar, "bar_fill", uilook::kGoodGreen, true);
        // The mask is stretched over the whole bar and shrinks towards the right as progress
        // grows: at 0.3 it hides the right 70% and leaves the left 30% green.
        engine::RectTransform* mask = engine::CreateUIRect("Mask", &bar->transform());
        mask->Stretch();
        engine::Image* maskImage = uilook::AddPicture(mask, "bar_bg", Color(0.80f, 0.82f, 0.86f, 1.0f));
        maskImage->type = engine::ImageType::Filled;
        maskImage->fillMethod = engine::FillMethod::Horizontal;
        maskImage->fillOrigin = static_cast<int>(engine::FillOrigin::Right);
        popup->m_ProgressMask = maskImage;
        uilook::TextStyle percent;
        percent.size = uilook::kBodySize;
        // Added after the mask so that the percentage is drawn over both the bar and its cover.
        engine::RectTransform* percentRect = engine::CreateUIRect("Percent", &bar->transform());
        percentRect->Stretch();
        popup->m_ProgressText = uilook::AddCaption(percentRect, "0%", percent);

        uilook::BigButton ok = uilook::MakeButton(p, "OkButton", Vector2(0.5f, 0.0f), Vector2(0.0f, 60.0f),
                                                  Vector2(460.0f, 150.0f), uilook::Face::Green, "确定", "icon_check");
        popup->m_OkButton = ok.button;
        return &root->gameObject();
    });
}
