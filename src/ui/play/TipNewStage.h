// A short banner announcing what is new about a stage; with automatic hiding it fades away by itself.
#pragma once

#include <string>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace engine {
class ResourceStore;
class Transform;
}  // namespace engine

class TipNewStage : public engine::Component {
public:
    static constexpr const char* kResourcePath = "UI/UI_TipNewStage";
    static constexpr float kShowSeconds = 2.5f;  // s shown before fading
    static constexpr float kFadeSeconds = 0.3f;  // s of the fade
    // The template's backdrop is this much taller than its text would need for the margins it leaves.
    static constexpr float kBackdropMargin = 60.0f;

    engine::Ref<engine::CanvasGroup> m_CanvasGroup;
    engine::Ref<engine::Image> m_Image;
    engine::Ref<engine::Text> m_Text;

    static TipNewStage* Create(const std::string& info, engine::Transform* parent, bool autoHide);
    static void RegisterTemplate(engine::ResourceStore& store);

    // Shows `info`, the backdrop grown with the text; with `autoHide` the tip removes itself after 2.8 s.
    void Show(const std::string& info, bool autoHide);

    void Awake() override;

private:
    engine::Routine HideLater();

    float m_TemplateBackdropHeight = 0.0f;  // canvas units, read once so a second Show does not grow it
};
