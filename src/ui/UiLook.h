// The game's shared look: one palette and the small builders every screen is made of (rounded panels, big
// raised buttons, captions with a soft shadow, a coin-and-number row), so every page reads as one game.
// Sizes are canvas units of the 1080x1920 reference screen. Call RegisterGameSprites() before building.
#pragma once
#include <memory>
#include <string>

#include "platform/math/Math.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace engine {
class Material;
}

namespace uilook {

// Palette.
inline constexpr engine::Color kInk{0.17f, 0.20f, 0.29f, 1.0f};         // dark text on light panels
inline constexpr engine::Color kInkSoft{0.42f, 0.47f, 0.58f, 1.0f};     // secondary text on light panels
inline constexpr engine::Color kTextLight{1.0f, 1.0f, 1.0f, 1.0f};      // text on buttons and over the race
inline constexpr engine::Color kGold{1.0f, 0.80f, 0.18f, 1.0f};         // amounts of gold
inline constexpr engine::Color kGoodGreen{0.30f, 0.78f, 0.30f, 1.0f};   // gains, bonuses
inline constexpr engine::Color kWarnRed{0.90f, 0.25f, 0.22f, 1.0f};     // losses, errors
inline constexpr engine::Color kShadow{0.0f, 0.0f, 0.0f, 0.35f};        // drop shadows under text and shapes
inline constexpr engine::Color kDim{0.04f, 0.05f, 0.10f, 0.62f};        // backdrop behind popups
inline constexpr engine::Color kPanelTint{1.0f, 1.0f, 1.0f, 1.0f};      // light panel body
inline constexpr engine::Color kCardTint{1.0f, 0.97f, 0.90f, 1.0f};     // warm cards on a panel

// Font sizes (canvas units).
inline constexpr int kTitleSize = 96;
inline constexpr int kHeadingSize = 64;
inline constexpr int kBodySize = 48;
inline constexpr int kSmallSize = 36;

enum class Face { Green, Yellow, Blue, Red, Grey };
const char* FaceSprite(Face face);

// A UI rectangle whose anchors and pivot both sit at `anchor` of the parent, `position` away from it.
engine::RectTransform* Place(engine::Transform* parent, std::string name, engine::Vector2 anchor,
                             engine::Vector2 position, engine::Vector2 size);

// A picture on `rect` itself; it lets the pointer through unless made a target.
engine::Image* AddPicture(engine::RectTransform* rect, const char* sprite, engine::Color tint = engine::Color::White(),
                          bool sliced = false);

// A soft shadow drawn first under `rect`'s other children, `offset` away (down is negative y).
engine::Image* AddDropShadow(engine::RectTransform* rect, engine::Vector2 offset = engine::Vector2(0.0f, -12.0f),
                             float alpha = 0.30f, float spread = 10.0f);

struct TextStyle {
    int size = kBodySize;
    engine::Color color = kTextLight;
    engine::FontStyle weight = engine::FontStyle::Bold;
    engine::TextAnchor align = engine::TextAnchor::MiddleCenter;
    // A dark copy behind the letters keeps light text readable over the 3D race.
    bool shadow = true;
};

// A caption filling `rect`: the returned text is the one to change; its shadow copy follows it each frame.
engine::Text* AddCaption(engine::RectTransform* rect, std::string text, const TextStyle& style = {});
// A caption in its own rectangle.
engine::Text* Caption(engine::Transform* parent, std::string name, engine::Vector2 anchor, engine::Vector2 position,
                      engine::Vector2 size, std::string text, const TextStyle& style = {});

// A rounded panel with a drop shadow; children added later sit on its body.
struct Panel {
    engine::RectTransform* rect = nullptr;
    engine::Image* body = nullptr;
};
Panel MakePanel(engine::Transform* parent, std::string name, engine::Vector2 anchor, engine::Vector2 position,
                engine::Vector2 size, engine::Color tint = kPanelTint, bool dark = false);

// A popup's frame: a full-screen rectangle named `name` whose backdrop dims (and takes the pointer from) what
// lies behind, a rounded panel in its middle, a dark heading at the panel's top and, when asked, a round close
// button on the panel's corner. The popup's component goes on `root`.
struct PopupFrame {
    engine::RectTransform* root = nullptr;
    engine::Transform* panel = nullptr;
    engine::Text* title = nullptr;
    engine::Button* close = nullptr;  // null without a close button
};
PopupFrame MakePopupFrame(engine::Transform* parent, std::string name, engine::Vector2 panelPosition,
                          engine::Vector2 panelSize, std::string title, bool closeButton);

// A big raised button: shadow, face (the pressed look's target), an optional icon left of the label.
struct BigButton {
    engine::RectTransform* rect = nullptr;
    engine::Button* button = nullptr;
    engine::Image* face = nullptr;
    engine::Image* icon = nullptr;  // null without an icon
    engine::Text* label = nullptr;  // null without a label
};
BigButton MakeButton(engine::Transform* parent, std::string name, engine::Vector2 anchor, engine::Vector2 position,
                     engine::Vector2 size, Face face, std::string label, const char* icon = nullptr,
                     int fontSize = kHeadingSize);
// Changes the face of a built button (keeps its look's pressed and disabled tints).
void SetFace(const BigButton& button, Face face);

// A round icon button (settings, map, close): a white disc with a dark icon.
BigButton MakeRoundButton(engine::Transform* parent, std::string name, engine::Vector2 anchor,
                          engine::Vector2 position, float diameter, const char* icon,
                          engine::Color iconTint = kInk);

// Keeps `rect` (a full-screen rectangle) clear of the screen's cut-outs: its anchors follow the safe area.
void FitToSafeArea(engine::RectTransform* rect);
// Lets a child of a fitted rectangle (a backdrop) reach the screen's edges again.
void ReachScreenEdges(engine::RectTransform* rect);

// The greyed-out look for graphics of something the player cannot use now (one material for every screen).
std::shared_ptr<engine::Material> GreyMaterial();

// A coin at the left of its rectangle followed by an amount; the amount is the text to change.
struct CoinRow {
    engine::RectTransform* rect = nullptr;
    engine::Image* coin = nullptr;
    engine::Text* amount = nullptr;
};
CoinRow MakeCoinRow(engine::Transform* parent, std::string name, engine::Vector2 anchor, engine::Vector2 position,
                    engine::Vector2 size, std::string amount, const TextStyle& style = {});

}  // namespace uilook
