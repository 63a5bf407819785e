// The shared look's builders: a caption's shadow keeps up with its text, a button's icon and label sit side
// by side inside it and a press reaches its listeners, a coin row keeps the coin clear of the amount.
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiInspector.h"
#include "testkit/EngineFixture.h"
#include "ui/GameSprites.h"
#include "ui/UiLook.h"

using engine::Vector2;

namespace {

// Strict comparisons, so rectangles that merely share an edge don't overlap: with a at x 0, width
// 10 and b at x 10, the test 10 < 10 fails. An icon flush against its label therefore passes.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// Edges are inclusive, so a part may fill its button exactly, but there is no tolerance for
// rounding: a fraction of a unit outside fails.
bool Contains(const engine::Rect& outer, const engine::Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

class UiLookTest : public testkit::EngineFixture {
protected:
    // The sprites are registered here so that they are in place before a test body calls a
    // builder. The 1080 width also matters to the button test, which mixes text widths with screen
    // rectangles.
    UiLookTest() {
        engine.SetScreenSize(1080, 1920);
        RegisterGameSprites();
        engine::GameObject* c = engine::CreateUIObject("Canvas", nullptr);
        c->AddComponent<engine::Canvas>();
        root = &c->transform();
    }
    engine::Transform* root = nullptr;
};

TEST_F(UiLookTest, ACaptionsShadowFollowsItsTextAndItsVisibility) {
    engine::Text* text = uilook::Caption(root, "Title", Vector2(0.5f), Vector2(0.0f), Vector2(600, 100), "等级1");
    // The shadow is a sibling of the text, found by name under their shared parent, so renaming it
    // in the builder breaks this lookup.
    engine::Transform* shadowObject = text->transform().parent()->Find("Shadow");
    ASSERT_TRUE(shadowObject);
    engine::Text* shadow = shadowObject->gameObject().GetComponent<engine::Text>();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->text, "等级1");
    EXPECT_LT(shadowObject->GetSiblingIndex(), text->transform().GetSiblingIndex()) << "drawn behind";

    text->text = "满级";
    text->fontSize = 80;
    // The edits above are plain field writes; the shadow is given one frame to copy them before it
    // is checked.
    Step();
    EXPECT_EQ(shadow->text, "满级");
    EXPECT_EQ(shadow->fontSize, 80);
    // Deactivating the text's object does not reach a sibling, so the shadow has to be switched
    // off separately. That is why its own enabled flag is checked.
    text->gameObject().SetActive(false);
    Step();
    EXPECT_FALSE(shadow->enabled()) << "no shadow of a hidden text";
    text->gameObject().SetActive(true);
    Step();
    EXPECT_TRUE(shadow->enabled());

    uilook::TextStyle plain;
    plain.shadow = false;
    engine::Text* flat = uilook::Caption(root, "Flat", Vector2(0.5f), Vector2(0.0f), Vector2(600, 100), "x", plain);
    EXPECT_FALSE(flat->transform().parent()->Find("Shadow"));
}

TEST_F(UiLookTest, AButtonsIconAndLabelSitSideBySideInsideItAndAPressReachesItsListeners) {
    struct Case {
        const char* label;
        const char* icon;
    };
    const Case cases[] = {{"返回", "icon_home"}, {"Next", nullptr}, {"", "icon_minus"}, {"免费升级", "icon_video"}};
    int y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The counter gives each button its own name and row: the third is Button2 at offset 400.
        // Rows 200 apart leave 60 between buttons 140 high.
        uilook::BigButton b = uilook::MakeButton(root, std::string("Button") + std::to_string(y), Vector2(0.5f),
                                                 Vector2(0.0f, static_cast<float>(y) * 200.0f), Vector2(460, 140),
                                                 uilook::Face::Green, c.label, c.icon);
        ++y;
        Step();
        const engine::Rect button = engine::ScreenRectOf(b.rect->gameObject());
        // A part that wasn't asked for comes back as a null pointer, which the branches below rely
        // on.
        EXPECT_EQ(b.icon != nullptr, c.icon != nullptr);
        EXPECT_EQ(b.label != nullptr, c.label[0] != '\0');
        if (b.icon) {
            EXPECT_TRUE(Contains(button, engine::ScreenRectOf(b.icon->gameObject())));
        }
        if (b.label) {
            // What the letters cover: the centred text's width inside its rectangle (canvas and screen
            // units are the same at 1080 wide).
            const engine::Rect box = engine::ScreenRectOf(b.label->gameObject());
            engine::Rect label = box;
            // Only the horizontal extent is narrowed; y and height stay those of the box. A box at
            // x 100, width 300, with letters 200 wide gives a label from 150 to 350. This holds
            // only while the text is centred on one line.
            label.width = b.label->preferredWidth();
            label.x = box.x + (box.width - label.width) / 2;
            EXPECT_TRUE(Contains(button, label));
            if (b.icon) {
                const engine::Rect icon = engine::ScreenRectOf(b.icon->gameObject());
                EXPECT_FALSE(Overlap(icon, label));
                // Overlap is symmetric and would accept the icon on either side, so the order
                // needs its own check.
                EXPECT_LT(icon.x, label.x) << "icon first";
                // Centred together: as much room on the left of the icon as on the right of the label.
                EXPECT_NEAR(icon.x - button.x, button.x + button.width - (label.x + label.width), 6.0f);
            }
        }
        int clicks = 0;
        // The listener holds a reference to this iteration's counter, so the button must not be
        // pressed once the iteration ends.
        b.button->onClick.AddListener([&] { ++clicks; });
        // No frame passes between the press and the count, so listeners have to run inside Press,
        // and exactly once.
        EXPECT_TRUE(b.button->Press());
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(b.button->targetGraphic.get(), b.face) << "the face shows the pressed look";
    }
}

TEST_F(UiLookTest, ACoinRowKeepsTheCoinClearOfTheAmount) {
    uilook::CoinRow row = uilook::MakeCoinRow(root, "Price", Vector2(0.5f), Vector2(0.0f), Vector2(300, 60), "1,250");
    Step();
    const engine::Rect coin = engine::ScreenRectOf(row.coin->gameObject());
    // This is the whole text rectangle, not just the letters as in the button test. Together with
    // the left alignment checked below, it means the amount starts to the right of the coin
    // whatever its length.
    const engine::Rect amount = engine::ScreenRectOf(row.amount->gameObject());
    EXPECT_FLOAT_EQ(coin.width, coin.height) << "a round coin stays round";
    EXPECT_FALSE(Overlap(coin, amount));
    EXPECT_LT(coin.x, amount.x);
    EXPECT_EQ(row.amount->alignment, engine::TextAnchor::MiddleLeft);
}

}  // namespace
