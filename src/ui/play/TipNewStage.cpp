/*
 * Builds and runs a text banner whose backdrop fits the text. Create makes an instance from the
 * registered template and hands the text to Show, which measures it and resizes the text box and
 * backdrop. That sizing relies on the template height Awake stores beforehand. With automatic
 * hiding, a coroutine waits, fades the canvas group and destroys the whole object, so the pointer
 * Create returned must not be used after that.
 */
#include "ui/play/TipNewStage.h"

#include "core/util/Extension.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "ui/UiLook.h"

// Returns null when the template cannot be instantiated or has no TipNewStage on it. With autoHide
// false nothing here removes the tip, so that is left to the caller.
TipNewStage* TipNewStage::Create(const std::string& info, engine::Transform* parent, bool autoHide) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    TipNewStage* tip = go ? go->GetComponent<TipNewStage>() : nullptr;
    if (tip) tip->Show(info, autoHide);
    return tip;
}

void TipNewStage::Awake() {
    if (engine::RectTransform* back = m_Image ? engine::RectOf(m_Image.get()) : nullptr)
        m_TemplateBackdropHeight = back->sizeDelta().y;
}

void TipNewStage::Show(const std::string& info, bool autoHide) {
    if (m_Text) {
        m_Text->text = info;
        engine::RectTransform* textRect = engine::RectOf(m_Text.get());
        // The height is read after the new text is set; read earlier, it would fit the previous
        // text.
        const float h = m_Text->preferredHeight();
        if (textRect) textRect->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, h);
        // With the template's height of 150 and the margin of 60, a text 60 units high gives a
        // backdrop of 150 and one 120 high gives 210.
        if (engine::RectTransform* back = m_Image ? engine::RectOf(m_Image.get()) : nullptr)
            back->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, h + m_TemplateBackdropHeight - kBackdropMargin);
    }
    if (autoHide) StartCoroutine(HideLater());
}

engine::Routine TipNewStage::HideLater() {
    co_await engine::WaitForSeconds(kShowSeconds);
    // Without a canvas group the fade is skipped and the tip goes right after the wait.
    if (m_CanvasGroup) co_await Extension::IAlpha(m_CanvasGroup.get(), 0.0f, kFadeSeconds, 0.0f);
    engine::Destroy(&gameObject());
}

// ---- Template ------------------------------------------------------------------------------------------

void TipNewStage::RegisterTemplate(engine::ResourceStore& store) {
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        constexpr float kWidth = 860.0f;            // canvas units
        constexpr float kBackdropHeight = 150.0f;   // one line of text and its margins
        // Above the racers, below the progress bar.
        engine::RectTransform* root = uilook::Place(parent, "UI_TipNewStage", engine::Vector2(0.5f, 0.74f),
                                                    engine::Vector2(0.0f), engine::Vector2(kWidth, kBackdropHeight));
        TipNewStage* tip = root->gameObject().AddComponent<TipNewStage>();
        tip->m_CanvasGroup = root->gameObject().AddComponent<engine::CanvasGroup>();
        // The banner lies over the running race, so it lets taps through.
        tip->m_CanvasGroup->blocksRaycasts = false;

        engine::RectTransform* back = uilook::Place(&root->transform(), "Backdrop", engine::Vector2(0.5f), engine::Vector2(0.0f),
                                                    engine::Vector2(kWidth, kBackdropHeight));
        uilook::AddDropShadow(back, engine::Vector2(0.0f, -8.0f), 0.25f, 6.0f);
        tip->m_Image = uilook::AddPicture(back, "tip_bg", engine::Color::White(), true);

        // The box starts at 770 by 90 units. Show changes only its height.
        engine::RectTransform* text = uilook::Place(&root->transform(), "Text", engine::Vector2(0.5f), engine::Vector2(0.0f),
                                                    engine::Vector2(kWidth - 90.0f, kBackdropHeight - kBackdropMargin));
        engine::Text* t = text->gameObject().AddComponent<engine::Text>();
        t->fontSize = uilook::kHeadingSize;
        t->fontStyle = engine::FontStyle::Bold;
        t->color = uilook::kGold;
        t->alignment = engine::TextAnchor::MiddleCenter;
        t->raycastTarget = false;
        tip->m_Text = t;
        return &root->gameObject();
    });
}
