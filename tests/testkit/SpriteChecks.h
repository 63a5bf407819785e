// Checks shared by the tests of drawn pictures: registered under its name, sized, and not blank.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/ui/Sprite.h"

namespace testkit {

// At least a twentieth of the picture is more opaque than `minAlpha` (0..255).
inline void ExpectDrawnSprites(std::initializer_list<const char*> names, int minAlpha = 128) {
    for (const char* name : names) {
        SCOPED_TRACE(name);
        engine::SpritePtr s = engine::SpriteRegistry::Instance().TryGet(name);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->name, name);
        ASSERT_EQ(s->pixels.size(), static_cast<size_t>(s->width * s->height * 4));
        int visible = 0;
        for (size_t i = 3; i < s->pixels.size(); i += 4) visible += s->pixels[i] > minAlpha;
        EXPECT_GT(visible, s->width * s->height / 20) << "drawn, not empty";
    }
}

}  // namespace testkit
