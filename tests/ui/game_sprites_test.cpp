// The game's own pictures: every one registered by name and drawn, the coin gold, button faces nine-sliced,
// and the engine's generic shapes registered alongside.
#include <gtest/gtest.h>

#include "platform/ui/Sprite.h"
#include "testkit/SpriteChecks.h"
#include "ui/GameSprites.h"

using namespace engine;

namespace {

TEST(GameSpritesTest, EveryPictureIsRegisteredByNameAndNotBlank) {
    RegisterGameSprites();
    testkit::ExpectDrawnSprites({"btn_green", "btn_yellow", "btn_blue", "btn_red", "btn_grey", "coin", "cup_1",
                                 "cup_2", "cup_3", "lock", "hand", "white", "panel", "icon_speed", "icon_brake",
                                 "icon_income", "icon_minus"});
    testkit::ExpectDrawnSprites({"shadow_soft"}, 60);  // soft by design: never fully opaque
    SpritePtr coin = GetSprite("coin");
    EXPECT_GT(coin->PixelAt(64, 64).a, 0.99f);
    EXPECT_EQ(coin->PixelAt(1, 1).a, 0.0f);
    Color centre = coin->PixelAt(64, 30);
    EXPECT_GT(centre.r, centre.b) << "gold, not grey";
    EXPECT_GT(GetSprite("btn_green")->border.x, 0.0f) << "buttons stretch by nine slices";
    Color green = GetSprite("btn_green")->PixelAt(64, 40);
    EXPECT_GT(green.g, green.r) << "the green face is green";
}

}  // namespace
