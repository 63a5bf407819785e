#include "game/DebugMenuTemplates.h"

#include "core/debug/DebugLayer2.h"
#include "core/debug/DebugLayer2Config.h"
#include "core/debug/ShowFPS.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Mask.h"
#include "ui/UiLook.h"

using engine::RectTransform;
using engine::Transform;
using engine::Vector2;

namespace DebugMenuTemplates {
namespace {

// Canvas units of the 1080x1920 reference screen.
constexpr Vector2 kPanelSize{1000.0f, 1400.0f};
constexpr float kListTop = 150.0f;   // the heading's band above the list
constexpr float kListInset = 36.0f;  // list to panel edge
constexpr float kGroupTitleHeight = 96.0f;
constexpr float kRowHeight = 140.0f;
constexpr float kRowInset = 24.0f;    // row to group edge
constexpr float kButtonGap = 16.0f;   // between two buttons of a row
constexpr float kGroupBottom = 24.0f;  // below the last row
constexpr int kButtonFontSize = 32;   // "Test StartPage" fits a third of a row

// A rectangle across the top of its parent, `height` tall, `inset` in from both sides.
RectTransform* TopBand(const char* name, Transform* parent, float height, float inset) {
    RectTransform* rt = engine::CreateUIRect(name, parent);
    rt->SetAnchors(Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    rt->SetPivot(Vector2(0.5f, 1.0f));
    rt->SetSizeDelta(Vector2(-2.0f * inset, height));
    rt->SetAnchoredPosition(Vector2(0.0f));
    return rt;
}

engine::GameObject* BuildMenu(Transform* parent) {
    engine::GameObject* root = engine::CreateUIObject(DebugLayer2::kResourcePath, parent);
    if (!parent) root->AddComponent<engine::Canvas>()->sortingOrder = kMenuSortingOrder;
    auto* menu = root->AddComponent<DebugLayer2>();
    uilook::PopupFrame frame = uilook::MakePopupFrame(&root->transform(), "Frame", Vector2(0.0f), kPanelSize, "Debug", true);
    menu->m_ButtonClose = frame.close;

    // The frame rate in the heading's corner while the menu is open.
    uilook::TextStyle small;
    small.size = uilook::kSmallSize;
    small.color = uilook::kInkSoft;
    small.shadow = false;
    small.align = engine::TextAnchor::MiddleLeft;
    uilook::Caption(frame.panel, "FPSCaption", Vector2(0.0f, 1.0f), Vector2(40.0f, -60.0f), Vector2(90.0f, 80.0f), "FPS",
                    small);
    engine::Text* fps = uilook::Caption(frame.panel, "FPSValue", Vector2(0.0f, 1.0f), Vector2(130.0f, -60.0f),
                                        Vector2(120.0f, 80.0f), "", small);
    fps->gameObject().AddComponent<FPSText>()->fpsText = fps;

    RectTransform* view = engine::CreateUIRect("Viewport", frame.panel);
    view->Stretch(Vector2(kListInset, kListInset), Vector2(-kListInset, -kListTop));
    // A see-through target, so a drag anywhere on the list scrolls it.
    view->gameObject().AddComponent<engine::Image>()->color = engine::Color::Clear();
    view->gameObject().AddComponent<engine::Mask>();
    auto* scroll = view->gameObject().AddComponent<engine::ScrollRect>();
    RectTransform* content = TopBand("Content", &view->transform(), 0.0f, 0.0f);
    scroll->content = content;
    menu->m_ScrollRect = scroll;
    return root;
}

engine::GameObject* BuildGroup(Transform* parent) {
    RectTransform* root = TopBand(DebugLayer2Config::kDefaultTemplate, parent, kGroupTitleHeight, 0.0f);
    auto* layer = root->gameObject().AddComponent<DebugLayer2ChildLayer>();
    RectTransform* card = engine::CreateUIRect("Card", &root->transform());
    card->Stretch();
    uilook::AddPicture(card, "panel", uilook::kCardTint, true);

    uilook::TextStyle title;
    title.size = uilook::kBodySize;
    title.color = uilook::kInk;
    title.shadow = false;
    title.align = engine::TextAnchor::MiddleLeft;
    RectTransform* band = TopBand("Title", &root->transform(), kGroupTitleHeight, 36.0f);
    layer->textName = uilook::AddCaption(band, "", title);

    engine::GameObject* row = engine::Resources::Instantiate(kButtonRowPath, &root->transform());
    row->SetActive(false);
    layer->m_ButtonRoot = engine::RectOf(row);
    layer->titleHeight = kGroupTitleHeight;
    layer->rowHeight = kRowHeight;
    layer->bottomPadding = kGroupBottom;
    return &root->gameObject();
}

engine::GameObject* BuildRow(Transform* parent) {
    return &TopBand("ButtonRow", parent, kRowHeight, kRowInset)->gameObject();
}

engine::GameObject* BuildButton(Transform* parent) {
    uilook::BigButton b = uilook::MakeButton(parent, DebugLayer2Button::kResourcePath, Vector2(0.5f), Vector2(0.0f),
                                             Vector2(0.0f), uilook::Face::Blue, "Button", nullptr, kButtonFontSize);
    // Fills the slot the group gives it, less the gap; the group sets the slot's anchors.
    b.rect->SetSizeDelta(Vector2(-kButtonGap, -kButtonGap));
    auto* button = b.rect->gameObject().AddComponent<DebugLayer2Button>();
    button->m_TextButton = b.label;
    return &b.rect->gameObject();
}

}  // namespace

void Register(engine::ResourceStore& store) {
    store.RegisterPrefab(DebugLayer2::kResourcePath, BuildMenu);
    store.RegisterPrefab(DebugLayer2Config::kDefaultTemplate, BuildGroup);
    store.RegisterPrefab(kButtonRowPath, BuildRow);
    store.RegisterPrefab(DebugLayer2Button::kResourcePath, BuildButton);
}

}  // namespace DebugMenuTemplates
