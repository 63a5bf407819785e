/*
 * Opens, fills and closes the debug menu. Create copies the window template into the scene and
 * records it in the per-engine MenuState; the window's Start then walks the model's sorted groups,
 * copies each group's template, fills it through AddButton and stacks the copies downwards by
 * their heights. A click runs the action handed to AddButton. Close and OnDestroy both clear the
 * record, while the model stays for the next opening.
 */
#include "core/debug/DebugLayer2.h"

#include "core/EngineLocal.h"
#include "core/singleton/ObjectUtil.h"
#include "platform/app/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"

namespace {
// The model and the open window share a lifetime holder but not a lifetime: closing clears _this
// and leaves configInstance, so groups added once serve every opening.
struct MenuState {
    DebugLayer2Config configInstance;
    engine::Ref<DebugLayer2> _this;
};

// The result is dereferenced unchecked because the line before has already ruled out a missing
// engine. Current, Close and OnDestroy ask EngineLocal themselves, since they must also work with
// no engine.
MenuState& State() {
    engine::Engine::Current();  // aborts with a clear message when no engine runs
    return *engine::EngineLocal<MenuState>();
}
}  // namespace

// ---------------------------------------------------------------- one button

void DebugLayer2Button::Start() {
    auto* button = gameObject().GetComponent<engine::Button>();
    if (!button) return;
    engine::Ref<DebugLayer2Button> self(this);
    // The listener holds a Ref instead of a bare this, so a click after the component is gone does
    // nothing. OnClickAction is looked up at click time, so it may be set or replaced after Start.
    button->onClick.AddListener([self] {
        if (self && self->OnClickAction) self->OnClickAction();
    });
}

// ---------------------------------------------------------------- one group

void DebugLayer2ChildLayer::SetLayerName(const std::string& name) {
    if (!textName) return;
    textName->text = name;
    // An empty name hides the title, but Height and the row positions still count its band.
    textName->gameObject().SetActive(!name.empty());
}

DebugLayer2Button* DebugLayer2ChildLayer::AddButton(const std::string& text, std::function<void()> callback) {
    ++m_ButtonCount;
    // Buttons 1, 4, 7 and so on open a new row; the count was already raised above, hence the
    // minus one.
    if (!m_CurrentButtonRoot || (m_ButtonCount - 1) % kButtonsPerRow == 0) {
        if (!m_ButtonRoot) return nullptr;
        engine::RectTransform* row = ObjectUtil::Instantiate<engine::RectTransform>(
            m_ButtonRoot.get(), m_ButtonRoot->transform().parent(), ObjectUtil::StayOption::Local);
        if (!row) return nullptr;
        // m_RowCount still holds the rows made before this one. With a title of 40 and rows of 60,
        // the first row sits at -40, the second at -100 and the third at -160.
        row->SetAnchoredPosition(engine::Vector2(row->anchoredPosition().x, -titleHeight - rowHeight * m_RowCount));
        // The copy comes from an inactive template and would stay hidden without this.
        row->gameObject().SetActive(true);
        m_CurrentButtonRoot = row;
        ++m_RowCount;
    }
    engine::GameObject* go = engine::Resources::Instantiate(DebugLayer2Button::kResourcePath, &m_CurrentButtonRoot->transform());
    DebugLayer2Button* button = go ? go->GetComponent<DebugLayer2Button>() : nullptr;
    if (!button) {
        if (go) engine::Destroy(go);
        engine::Log::Error(std::string("DebugLayer2ChildLayer: the template ") + DebugLayer2Button::kResourcePath +
                           " has no debug button");
        return nullptr;
    }
    // The row's slots, left to right.
    if (auto* rt = engine::RectOf(button)) {
        // The fifth button has slot 4 % 3 = 1, so its anchors span one third to two thirds of the
        // row's width.
        const int slot = (m_ButtonCount - 1) % kButtonsPerRow;
        const float third = 1.0f / kButtonsPerRow;
        rt->SetAnchors(engine::Vector2(third * slot, 0.0f), engine::Vector2(third * (slot + 1), 1.0f));
    }
    if (button->m_TextButton) button->m_TextButton->text = text;
    go->SetName(text);  // scripts and the UI dump find a button by its text
    button->OnClickAction = std::move(callback);
    go->SetActive(true);
    return button;
}

// With a title of 40, rows of 60 and a padding of 10, four buttons make two rows and a height of
// 170; a group without rows is 40 high.
float DebugLayer2ChildLayer::Height() const {
    return titleHeight + rowHeight * static_cast<float>(m_RowCount) + (m_RowCount > 0 ? bottomPadding : 0.0f);
}

// ---------------------------------------------------------------- the menu

DebugLayer2Config& DebugLayer2::Config() { return State().configInstance; }

DebugLayer2* DebugLayer2::Current() {
    MenuState* state = engine::EngineLocal<MenuState>();
    return state ? state->_this.get() : nullptr;
}

DebugLayer2* DebugLayer2::Create() {
    MenuState& state = State();
    // A menu that is already open is returned as it stands, not rebuilt, so groups added to the
    // model since then show after the next opening.
    if (state._this) return state._this.get();
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath);
    DebugLayer2* menu = go ? go->GetComponent<DebugLayer2>() : nullptr;
    if (!menu) {
        if (go) engine::Destroy(go);
        engine::Log::Error(std::string("DebugLayer2: the template ") + kResourcePath + " has no debug menu");
        return nullptr;
    }
    state._this = menu;
    return menu;
}

void DebugLayer2::Close() {
    MenuState* state = engine::EngineLocal<MenuState>();
    if (!state || !state->_this) return;
    engine::Destroy(&state->_this->gameObject());
    // Cleared here without waiting for OnDestroy, so a Create straight after Close makes a new
    // window instead of returning the dying one.
    state->_this = nullptr;
}

void DebugLayer2::Start() {
    engine::RectTransform* content = m_ScrollRect ? m_ScrollRect->content.get() : nullptr;
    float top = 0.0f;  // where the next group starts, down from the content's top (canvas units)
    for (DebugLayer2TemplatesData* group : Config().GetSortList()) {
        // Asked at every opening, so a group can come and go between openings.
        if (group->ActiveFunc && !group->ActiveFunc()) continue;
        engine::GameObject* copy = engine::Resources::Instantiate(group->templatesName, content ? &content->transform() : nullptr);
        if (!copy) continue;
        // Runs before the title and buttons are added, and also for templates that carry no
        // DebugLayer2ChildLayer.
        if (group->OnCreateAction) group->OnCreateAction(copy);
        float height = 0.0f;
        if (auto* layer = copy->GetComponent<DebugLayer2ChildLayer>()) {
            layer->SetLayerName(group->name);
            // The action is copied, not moved, because the model must keep it for later openings.
            // The made button, or null, is written back into the model's entry.
            for (DebugLayer2ButtonData& data : group->buttonList) data.button = layer->AddButton(data.name, data.OnClickAction);
            height = layer->Height();
        }
        if (auto* rt = engine::RectOf(copy)) {
            // A template without a child layer has no computed height, so its own height is used.
            if (height <= 0.0f) height = rt->sizeDelta().y;
            rt->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, height);
            rt->SetAnchoredPosition(engine::Vector2(rt->anchoredPosition().x, -top));
        }
        // Groups 170 and 100 high start at 0 and -194 with a spacing of 24, and the content ends
        // up 318 high, a last gap included.
        top += height + kGroupSpacing;
    }
    if (content) content->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, top);
    if (m_ScrollRect) {
        if (content) content->ForceUpdate();
        m_ScrollRect->SetVerticalNormalizedPosition(0.0f);
    }
    if (m_ButtonClose) m_ButtonClose->onClick.AddListener([] { DebugLayer2::Close(); });
}

// The comparison with this matters when a new menu was opened before the old one's OnDestroy ran:
// the old one must not clear the new one's record.
void DebugLayer2::OnDestroy() {
    // Destroyed by a scene load as well as by Close: the next Create opens a fresh menu either way.
    if (MenuState* state = engine::EngineLocal<MenuState>(); state && state->_this.get() == this) state->_this = nullptr;
}
