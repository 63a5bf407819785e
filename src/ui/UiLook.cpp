/*
 * Builds the interface's recurring pieces from a few small steps. Place makes a positioned
 * rectangle, AddPicture and AddCaption put an image or text on it, and the Make functions combine
 * these into panels, buttons, popups and coin rows, returning the parts a caller may want to
 * change later. Drawing order follows the order of siblings, so shadows are made first or moved to
 * the front of the list. Pictures ignore touches unless a builder turns that on.
 */
#include "ui/UiLook.h"

#include "core/ui/SafeArea.h"
#include "core/sound/GameSoundManager.h"
#include "platform/render/Material.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Sprite.h"

namespace uilook {

namespace {

using engine::Color;
using engine::RectTransform;
using engine::Vector2;

constexpr Vector2 kTextShadowOffset{3.0f, -5.0f};  // canvas units, down and a little right

// Keeps a caption's shadow copy in step with the caption: its letters, size, alignment and whether it shows.
class CaptionShadow : public engine::Component {
public:
    engine::Ref<engine::Text> source;
    float alpha = kShadow.a;

    // Copies from the caption to the shadow, never back. The shadow's opacity is scaled by the
    // caption's, so a caption at half opacity has a shadow at half strength and the two fade
    // together. Nothing happens while either text is missing.
    void Sync() {
        engine::Text* own = gameObject().GetComponent<engine::Text>();
        engine::Text* text = source.get();
        if (!own || !text) return;
        own->text = text->text;
        own->fontSize = text->fontSize;
        own->fontStyle = text->fontStyle;
        own->alignment = text->alignment;
        own->horizontalOverflow = text->horizontalOverflow;
        own->verticalOverflow = text->verticalOverflow;
        own->lineSpacing = text->lineSpacing;
        own->color = Color(0, 0, 0, alpha * text->color.a);
        // The shadow is a separate object beside the caption, so hiding the caption would not hide
        // it. Only the text component is switched off, not the object, so this follower keeps
        // running and can switch it on again.
        own->SetEnabled(text->enabled() && text->gameObject().activeInHierarchy());
    }
    // Runs after the frame's ordinary updates, so a caption changed in one of them has a matching
    // shadow in the same frame.
    void LateUpdate() override { Sync(); }
};

}  // namespace

// The names must match those registered by RegisterGameSprites.
const char* FaceSprite(Face face) {
    switch (face) {
        case Face::Green: return "btn_green";
        case Face::Yellow: return "btn_yellow";
        case Face::Blue: return "btn_blue";
        case Face::Red: return "btn_red";
        case Face::Grey: return "btn_grey";
    }
    // Reached only by a value outside the enum, for instance one cast from a number.
    return "btn_grey";
}

RectTransform* Place(engine::Transform* parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform* rt = engine::CreateUIRect(std::move(name), parent);
    rt->SetAnchors(anchor, anchor);
    // With the pivot equal to the anchor, the position is the distance between matching points.
    // Anchor (1, 1) with position (-20, -20) puts the top right corner 20 in from the parent's top
    // right corner.
    rt->SetPivot(anchor);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
}

engine::Image* AddPicture(RectTransform* rect, const char* sprite, Color tint, bool sliced) {
    engine::Image* image = rect->gameObject().AddComponent<engine::Image>();
    image->SetSprite(engine::GetSprite(sprite));
    image->color = tint;
    image->type = sliced ? engine::ImageType::Sliced : engine::ImageType::Simple;
    // Off by default, so icons and shadows do not swallow taps meant for what lies beneath; faces,
    // panel bodies and the popup's dim turn it on again.
    image->raycastTarget = false;
    return image;
}

engine::Image* AddDropShadow(RectTransform* rect, Vector2 offset, float alpha, float spread) {
    RectTransform* shadow = engine::CreateUIRect("Shadow", &rect->transform());
    // The two vectors move the lower left and upper right corners. A panel's offset (0, -14) and
    // spread 12 give (-12, -26) and (12, -2): the shadow shows 26 below and 12 at the sides, and
    // stays 2 under the top edge.
    shadow->Stretch(Vector2(offset.x - spread, offset.y - spread), Vector2(offset.x + spread, offset.y + spread));
    shadow->transform().SetAsFirstSibling();
    // An alpha equal to kShadow.a gives a tint of 0.5, and other values scale in proportion.
    return AddPicture(shadow, "shadow_soft", Color(1, 1, 1, alpha / kShadow.a * 0.5f), true);
}

engine::Text* AddCaption(RectTransform* rect, std::string text, const TextStyle& style) {
    auto makeText = [&](const char* name, Vector2 shift) {
        RectTransform* rt = engine::CreateUIRect(name, &rect->transform());
        // Moving both corners by the same amount shifts the text area without resizing it, so
        // caption and shadow break their lines alike.
        rt->Stretch(shift, shift);
        engine::Text* t = rt->gameObject().AddComponent<engine::Text>();
        t->text = text;
        t->fontSize = style.size;
        t->fontStyle = style.weight;
        t->alignment = style.align;
        t->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
        t->raycastTarget = false;
        return t;
    };
    // Made before the main text, so it is drawn behind it. The string is copied into both texts,
    // which is why the helper does not move it.
    engine::Text* shadowText = style.shadow ? makeText("Shadow", kTextShadowOffset) : nullptr;
    engine::Text* main = makeText("Text", Vector2(0.0f));
    main->color = style.color;
    if (shadowText) {
        auto* follower = shadowText->gameObject().AddComponent<CaptionShadow>();
        follower->source = main;
        // The shadow has no colour of its own until the first sync, so one is done now and not
        // left to the first LateUpdate.
        follower->Sync();
    }
    return main;
}

engine::Text* Caption(engine::Transform* parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size,
                      std::string text, const TextStyle& style) {
    return AddCaption(Place(parent, std::move(name), anchor, position, size), std::move(text), style);
}

PopupFrame MakePopupFrame(engine::Transform* parent, std::string name, Vector2 panelPosition, Vector2 panelSize,
                          std::string title, bool closeButton) {
    PopupFrame frame;
    frame.root = engine::CreateUIRect(std::move(name), parent);
    frame.root->Stretch();
    engine::RectTransform* dim = engine::CreateUIRect("Dim", &frame.root->transform());
    dim->Stretch();
    // Takes touches, so a tap beside the panel does not reach what lies behind the popup.
    AddPicture(dim, "white", kDim)->raycastTarget = true;
    FitToSafeArea(frame.root);
    // The dim is a child of the root that was just fitted to the safe area, so it needs the
    // opposite treatment to cover the whole screen.
    ReachScreenEdges(dim);
    Panel panel = MakePanel(&frame.root->transform(), "Panel", Vector2(0.5f), panelPosition, panelSize);
    frame.panel = &panel.rect->transform();
    TextStyle heading;
    heading.size = kHeadingSize;
    heading.color = kInk;
    heading.shadow = false;
    // The title leaves 100 free on each side. The close button is 120 wide and hangs 30 over the
    // corner, so it takes up 90 and stays clear of the title.
    frame.title = Caption(frame.panel, "Title", Vector2(0.5f, 1.0f), Vector2(0.0f, -50.0f),
                          Vector2(panelSize.x - 200.0f, 100.0f), std::move(title), heading);
    if (closeButton) {
        frame.close = MakeRoundButton(frame.panel, "CloseButton", Vector2(1.0f, 1.0f), Vector2(30.0f, 30.0f), 120.0f,
                                      "icon_close").button;
    }
    return frame;
}

Panel MakePanel(engine::Transform* parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size,
                Color tint, bool dark) {
    Panel panel;
    panel.rect = Place(parent, std::move(name), anchor, position, size);
    // The background goes on a child, not on the panel's own rectangle, so that the shadow can lie
    // behind it as an earlier sibling.
    AddDropShadow(panel.rect, Vector2(0.0f, -14.0f), 0.35f, 12.0f);
    RectTransform* body = engine::CreateUIRect("Body", &panel.rect->transform());
    body->Stretch();
    panel.body = AddPicture(body, dark ? "panel_dark" : "panel", tint, true);
    // The body catches presses so a tap on a panel never reaches the race behind it.
    panel.body->raycastTarget = true;
    return panel;
}

BigButton MakeButton(engine::Transform* parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size,
                     Face face, std::string label, const char* icon, int fontSize) {
    BigButton b;
    b.rect = Place(parent, std::move(name), anchor, position, size);
    AddDropShadow(b.rect, Vector2(0.0f, -10.0f), 0.30f, 6.0f);
    RectTransform* faceRect = engine::CreateUIRect("Face", &b.rect->transform());
    faceRect->Stretch();
    b.face = AddPicture(faceRect, FaceSprite(face), Color::White(), true);
    b.face->raycastTarget = true;
    b.button = b.rect->gameObject().AddComponent<engine::Button>();
    b.button->targetGraphic = b.face;
    b.rect->gameObject().AddComponent<UIButtonSound>();  // every button clicks

    // The icon and label sit a little above the middle: the face's lip takes the bottom edge. Together they
    // are centred, the icon left of the label.
    const float lift = size.y * 0.04f;
    const float iconSize = icon ? size.y * 0.56f : 0.0f;
    // Has to be worked out before the label is moved into its caption further down, as the string
    // may be empty after that.
    const float gap = (icon && !label.empty()) ? size.y * 0.10f : 0.0f;
    RectTransform* labelRect = nullptr;
    float labelWidth = 0.0f;
    if (!label.empty()) {
        TextStyle style;
        style.size = fontSize;
        style.color = face == Face::Grey ? kInk : kTextLight;
        style.shadow = face != Face::Grey;
        labelRect = Place(&b.rect->transform(), "Label", Vector2(0.5f), Vector2(0.0f, lift),
                          Vector2(size.x, size.y * 0.8f));
        b.label = AddCaption(labelRect, std::move(label), style);
        labelWidth = b.label->preferredWidth();
    }
    // Half the total width to the left of the middle. With a height of 200 and a label 300 wide,
    // the icon is 112 and the gap 20, so left is -216; the label starts at -84 and ends at 216.
    // This is done once: a label changed later is not centred again.
    const float left = -(iconSize + gap + labelWidth) * 0.5f;
    if (icon) {
        RectTransform* iconRect = Place(&b.rect->transform(), "Icon", Vector2(0.5f), Vector2(0.0f),
                                        Vector2(iconSize, iconSize));
        // The pivot moves to the left edge first, so that the position set next means where the
        // icon begins.
        iconRect->SetPivot(Vector2(0.0f, 0.5f));
        iconRect->SetAnchoredPosition(Vector2(left, lift));
        b.icon = AddPicture(iconRect, icon);
        if (labelRect) {
            labelRect->SetPivot(Vector2(0.0f, 0.5f));
            labelRect->SetSizeDelta(Vector2(labelWidth + 8.0f, size.y * 0.8f));
            labelRect->SetAnchoredPosition(Vector2(left + iconSize + gap, lift));
            labelRect->transform().SetAsLastSibling();
        }
    }
    return b;
}

// Swaps the sprite only. The label keeps the colour and shadow that MakeButton chose for the first
// face.
void SetFace(const BigButton& button, Face face) {
    if (button.face) button.face->SetSprite(engine::GetSprite(FaceSprite(face)));
}

BigButton MakeRoundButton(engine::Transform* parent, std::string name, Vector2 anchor, Vector2 position,
                          float diameter, const char* icon, Color iconTint) {
    BigButton b;
    b.rect = Place(parent, std::move(name), anchor, position, Vector2(diameter, diameter));
    RectTransform* faceRect = engine::CreateUIRect("Face", &b.rect->transform());
    faceRect->Stretch();
    b.face = AddPicture(faceRect, "btn_round");
    b.face->raycastTarget = true;
    b.button = b.rect->gameObject().AddComponent<engine::Button>();
    b.button->targetGraphic = b.face;
    b.rect->gameObject().AddComponent<UIButtonSound>();  // every button clicks
    // Sizes follow the diameter: at 120 the icon is 62.4 across and sits 3.6 above the middle.
    RectTransform* iconRect = Place(&b.rect->transform(), "Icon", Vector2(0.5f), Vector2(0.0f, diameter * 0.03f),
                                    Vector2(diameter * 0.52f, diameter * 0.52f));
    b.icon = AddPicture(iconRect, icon, iconTint);
    return b;
}

// Accepts null, and a second call on the same rectangle adds no second fitter.
void FitToSafeArea(RectTransform* rect) {
    if (rect && !rect->gameObject().GetComponent<SafeAreaFitter>()) rect->gameObject().AddComponent<SafeAreaFitter>();
}

void ReachScreenEdges(RectTransform* rect) {
    if (rect && !rect->gameObject().GetComponent<SafeAreaChildAntiFitter>())
        rect->gameObject().AddComponent<SafeAreaChildAntiFitter>();
}

// Each call makes a new material, so callers that want to share one should keep the pointer.
std::shared_ptr<engine::Material> GreyMaterial() {
    auto material = std::make_shared<engine::Material>("UI_Grey", engine::ShaderKind::Unlit);
    material->SetFloat("_Saturation", 0.0f);
    return material;
}

CoinRow MakeCoinRow(engine::Transform* parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size,
                    std::string amount, const TextStyle& style) {
    CoinRow row;
    row.rect = Place(parent, std::move(name), anchor, position, size);
    const float coinSize = size.y;
    RectTransform* coinRect = Place(&row.rect->transform(), "Coin", Vector2(0.0f, 0.5f), Vector2(0.0f),
                                    Vector2(coinSize, coinSize));
    row.coin = AddPicture(coinRect, "coin");
    RectTransform* amountRect = engine::CreateUIRect("Amount", &row.rect->transform());
    // The coin is a square as tall as the row, and the amount starts 15 % of that beyond it: in a
    // row 80 high, at x = 92.
    amountRect->Stretch(Vector2(coinSize + coinSize * 0.15f, 0.0f), Vector2(0.0f));
    // A copy, so the left alignment the row needs overrides the caller's choice without touching
    // the caller's style.
    TextStyle left = style;
    left.align = engine::TextAnchor::MiddleLeft;
    row.amount = AddCaption(amountRect, std::move(amount), left);
    return row;
}

}  // namespace uilook
