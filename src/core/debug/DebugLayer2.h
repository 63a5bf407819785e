// The debug menu: a window of button groups over the game, rebuilt from the menu model every time it opens.
// Each group is a copy of its own template; a group template that carries a DebugLayer2ChildLayer gets the
// group's title and its buttons, three to a row. At most one menu is open at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/debug/DebugLayer2Config.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

class DebugLayer2Button : public engine::Component {
public:
    static constexpr const char* kResourcePath = "layer2_ItemButton";

    engine::Ref<engine::Text> m_TextButton;
    std::function<void()> OnClickAction;

    void Start() override;
};

class DebugLayer2ChildLayer : public engine::Component {
public:
    static constexpr int kButtonsPerRow = 3;

    engine::Ref<engine::Text> textName;
    // The row template (inactive, a copy of its own template resource so it can be copied again).
    engine::Ref<engine::RectTransform> m_ButtonRoot;
    int32_t m_ButtonCount = 0;
    engine::Ref<engine::RectTransform> m_CurrentButtonRoot;

    // Canvas units: the title's band, one row's height and the room under the last row, used to stack
    // the rows under the title.
    float titleHeight = 0.0f;
    float rowHeight = 0.0f;
    float bottomPadding = 0.0f;

    void SetLayerName(const std::string& name);
    DebugLayer2Button* AddButton(const std::string& text, std::function<void()> callback);
    // Rows made so far.
    int RowCount() const { return m_RowCount; }
    // The group's height once its rows are in (canvas units).
    float Height() const;

private:
    int m_RowCount = 0;
};

class DebugLayer2 : public engine::Component {
public:
    static constexpr const char* kResourcePath = "DebugLayer2";
    // Canvas units between two groups in the list.
    static constexpr float kGroupSpacing = 24.0f;

    engine::Ref<engine::Button> m_ButtonClose;
    engine::Ref<engine::ScrollRect> m_ScrollRect;

    // The menu model of the running engine, created empty on first use.
    static DebugLayer2Config& Config();
    // The open menu, opening a copy of the "DebugLayer2" template when none is open (null if it cannot).
    static DebugLayer2* Create();
    // Destroys the open menu, if any.
    static void Close();
    // The open menu, or null.
    static DebugLayer2* Current();

    void Start() override;
    void OnDestroy() override;
};
