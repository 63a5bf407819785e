// The start page's and the upgrade popup's templates, built in code and registered under their paths.
#include <string>

#include "core/debug/GameSettingTestButton.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "racer/RacerEffects.h"
#include "ui/UiLook.h"
#include "ui/start/GameStartPage.h"
#include "ui/start/UserProfileLevelUpItem.h"
#include "ui/start/UserProfilePopup.h"

using engine::Color;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;

namespace {

// Upgrade cards in display order, and how far apart they stand (canvas units).
constexpr UserProfileType kCardKinds[] = {UserProfileType::Accel, UserProfileType::Break, UserProfileType::Income};
// Cards are 320 wide, so a step of 345 leaves 25 between neighbours. Centred at -345, 0 and 345,
// the row reaches from -505 to 505 and fits the 1040 wide panel with 15 to spare on either side.
constexpr float kCardSpacing = 345.0f;
constexpr Vector2 kPanelSize{1040.0f, 320.0f};
// Centre of a card's guide hand above the middle of the card row (canvas units).
constexpr float kGuideAboveCard = 200.0f;
// Top of the screen kept free for the race's gold counter.
constexpr float kGoldBarRoom = 180.0f;

// Makes a child that fills its parent. It serves for the page roots and also for inner layers such
// as StartArea, LevelGroup and GuideMask.
RectTransform* PageRoot(const char* name, Transform* parent) {
    RectTransform* root = engine::CreateUIRect(name, parent);
    root->Stretch();
    return root;
}

// A round icon button with a small caption under it.
engine::Button* SideButton(Transform* parent, const char* name, Vector2 anchor, Vector2 position, const char* icon,
                           const char* caption) {
    // The caption is a child of the button, hung from its bottom edge, so it moves and hides
    // together with the icon.
    uilook::BigButton b = uilook::MakeRoundButton(parent, name, anchor, position, 150.0f, icon);
    uilook::TextStyle style;
    style.size = uilook::kSmallSize;
    uilook::Caption(&b.rect->transform(), "Caption", Vector2(0.5f, 0.0f), Vector2(0.0f, -46.0f), Vector2(200.0f, 50.0f),
                    caption, style);
    return b.button;
}

// The three cards on a rounded strip; returns the cards in display order.
std::vector<engine::Ref<UserProfileLevelUpItem>> CardRow(Transform* parent) {
    std::vector<engine::Ref<UserProfileLevelUpItem>> items;
    int i = 0;
    for (UserProfileType kind : kCardKinds) {
        // The index minus one centres the row on the parent: 0, 1, 2 become -345, 0, 345. This
        // holds for three cards; with another number of kinds the row would sit off centre.
        items.emplace_back(BuildLevelUpItem(parent, kind, Vector2(kCardSpacing * static_cast<float>(i - 1), 0.0f)));
        ++i;
    }
    return items;
}

// A hand pointing down at a card from just above its top right corner.
GameStartPageGuideItem* GuideHand(Transform* parent, const char* name, Vector2 position) {
    // The outer rect carries the place and the half turn, while the picture sits in a child that
    // the guide holds as its hand. Scaling that child leaves the placement alone.
    RectTransform* rt = uilook::Place(parent, name, Vector2(0.5f), position, Vector2(124.0f, 124.0f));
    rt->transform().SetLocalEulerAngles(engine::Vector3(0.0f, 0.0f, 180.0f));
    auto* guide = rt->gameObject().AddComponent<GameStartPageGuideItem>();
    RectTransform* hand = uilook::Place(&rt->transform(), "Hand", Vector2(0.5f), Vector2(0.0f), Vector2(124.0f, 124.0f));
    uilook::AddPicture(hand, "hand");
    guide->hand = hand;
    // Starts inactive, and since showing() reads the object's own active flag, a new guide reports
    // that it is not shown.
    rt->gameObject().SetActive(false);
    return guide;
}

engine::Button* TestButton(Transform* parent, const char* name, int row, const char* label, uilook::Face face) {
    // Rows step down by 96 for buttons 84 high, which leaves a gap of 12; row 3 sits at -288.
    uilook::BigButton b = uilook::MakeButton(parent, name, Vector2(1.0f, 1.0f), Vector2(0.0f, -96.0f * row),
                                             Vector2(190.0f, 84.0f), face, label, nullptr, uilook::kSmallSize);
    return b.button;
}

// Builds the page's tree and fills the template references that GameStartPage declares. Sibling
// order matters: the start area comes first so that the buttons lie over it, and the guide mask
// comes last so that it covers the page.
engine::GameObject* BuildStartPage(Transform* parent) {
    RectTransform* root = PageRoot("UI_StartPage", parent);
    uilook::FitToSafeArea(root);
    auto* page = root->gameObject().AddComponent<GameStartPage>();
    page->canvas = root->gameObject().AddComponent<engine::CanvasGroup>();
    Transform* t = &root->transform();

    // Everything not covered by a button starts the race.
    RectTransform* area = PageRoot("StartArea", t);
    uilook::ReachScreenEdges(area);
    // The clear image shows nothing, but it gives the area a graphic that a pointer can hit.
    area->gameObject().AddComponent<engine::Image>()->color = Color::Clear();
    page->m_StartArea = area->gameObject().AddComponent<GameStartArea>();

    RectTransform* stage = uilook::Place(t, "StageLevel", Vector2(0.5f, 1.0f), Vector2(0.0f, -kGoldBarRoom - 10.0f),
                                         Vector2(440.0f, 120.0f));
    uilook::AddPicture(stage, "tip_bg", Color(1, 1, 1, 0.8f), true);
    uilook::TextStyle stageStyle;
    stageStyle.size = 76;
    page->m_StageText = uilook::AddCaption(stage, "等级1", stageStyle);

    // The hint sits over the lower middle, below the horse and above the cards.
    RectTransform* hint = uilook::Place(t, "PlayHint", Vector2(0.5f, 0.0f), Vector2(0.0f, 610.0f), Vector2(640.0f, 230.0f));
    // With the pivot in the middle, the pulse scales the hint evenly about its centre instead of
    // pushing it up from the bottom edge.
    hint->SetPivot(Vector2(0.5f));
    uilook::TextStyle hintStyle;
    hintStyle.size = 64;
    uilook::Caption(&hint->transform(), "Text", Vector2(0.5f, 1.0f), Vector2(0.0f, 0.0f), Vector2(640.0f, 90.0f),
                    "按住屏幕开始", hintStyle);
    RectTransform* finger = uilook::Place(&hint->transform(), "Hand", Vector2(0.5f, 0.0f), Vector2(0.0f, 0.0f),
                                          Vector2(130.0f, 130.0f));
    uilook::AddPicture(finger, "hand");
    page->m_PlayHint = hint;

    RectTransform* panel = uilook::Place(t, "UpgradePanel", Vector2(0.5f, 0.0f), Vector2(0.0f, GameStartPage::kPanelAboveBanner),
                                         kPanelSize);
    // The pivot is central, so the panel's height above the bottom is that of its middle: at 170 a
    // panel 320 high spans 10 to 330.
    panel->SetPivot(Vector2(0.5f));
    // The name "BG" is part of what the page expects of its panel, so keep it. It is added before
    // the cards to stay behind them, and the offsets let it reach 14 past the panel on each side.
    RectTransform* bg = engine::CreateUIRect("BG", &panel->transform());
    bg->Stretch(Vector2(-14.0f, -14.0f), Vector2(14.0f, 14.0f));
    uilook::AddPicture(bg, "panel_dark", Color(1, 1, 1, 0.55f), true);
    page->m_UpgradePanel = panel;
    page->m_Items = CardRow(&panel->transform());
    // The guide hands point down at the speed and brake cards from above, clear of the cards' texts.
    page->m_AccelGuide = GuideHand(&panel->transform(), "SpeedGuide", Vector2(-kCardSpacing + 95.0f, kGuideAboveCard));
    // The brake card is second in kCardKinds and stands at x 0, so 95 alone puts the hand over its
    // right half; the speed card is first and needs the -345 as well. Reordering the kinds means
    // moving both hands.
    page->m_BreakGuide = GuideHand(&panel->transform(), "BrakeGuide", Vector2(95.0f, kGuideAboveCard));

    // Both side buttons hang 180 below the top. Their anchors are opposite corners, so the same
    // inset of 40 is positive on the left and negative on the right.
    page->m_MapButton = SideButton(t, "MapButton", Vector2(0.0f, 1.0f), Vector2(40.0f, -kGoldBarRoom), "icon_map", "地图");
    page->m_SettingButton =
        SideButton(t, "SettingButton", Vector2(1.0f, 1.0f), Vector2(-40.0f, -kGoldBarRoom), "icon_gear", "设置");

    RectTransform* test = uilook::Place(t, "TestGroup", Vector2(1.0f, 1.0f), Vector2(-30.0f, -kGoldBarRoom - 250.0f),
                                        Vector2(190.0f, 500.0f));
    page->m_TestGroup = &test->gameObject();
    page->m_TestMapButton = TestButton(&test->transform(), "TestMapButton", 0, "Map", uilook::Face::Blue);
    // The level group fills the test group's rect, so its rows 1 to 4 continue below the map
    // button in row 0. Being a separate object, it can be hidden while the map button stays.
    RectTransform* level = PageRoot("LevelGroup", &test->transform());
    page->m_TestLevelGroup = &level->gameObject();
    page->m_TestNextButton = TestButton(&level->transform(), "NextButton", 1, "Next", uilook::Face::Blue);
    page->m_TestPrevButton = TestButton(&level->transform(), "PrevButton", 2, "Prev", uilook::Face::Blue);
    page->m_TestWinButton = TestButton(&level->transform(), "WinButton", 3, "Win", uilook::Face::Green);
    page->m_TestLoseButton = TestButton(&level->transform(), "LoseButton", 4, "Lose", uilook::Face::Red);
    test->gameObject().SetActive(false);
    // The debug menu's button stays out of the test group: hiding the group must not lock the menu away.
    uilook::BigButton menu = uilook::MakeButton(t, "DebugMenuButton", Vector2(0.0f, 1.0f), Vector2(30.0f, -kGoldBarRoom - 250.0f),
                                                Vector2(190.0f, 84.0f), uilook::Face::Yellow, "Debug", nullptr,
                                                uilook::kSmallSize);
    GameSettingTestButton::Attach(menu.button);
    page->m_TestMenuButton = &menu.rect->gameObject();
    menu.rect->gameObject().SetActive(false);

    // The map guide: a dim layer over the page with the map button lifted above it, a hand pointing at it.
    RectTransform* mask = PageRoot("GuideMask", t);
    mask->gameObject().AddComponent<engine::Image>()->color = uilook::kDim;
    uilook::ReachScreenEdges(mask);
    RectTransform* hand = uilook::Place(&mask->transform(), "GuideHand", Vector2(0.5f), Vector2(105.0f, -30.0f),
                                        Vector2(124.0f, 124.0f));
    uilook::AddPicture(hand, "hand");
    // Hand and mask are switched off separately, so activating the mask alone dims the page
    // without showing the hand.
    hand->gameObject().SetActive(false);
    mask->gameObject().SetActive(false);
    page->m_GuideMask = &mask->gameObject();
    page->m_GuideHand = hand;
    return &root->gameObject();
}

// Builds the popup with the same CardRow as the start page, so a change to the cards or their
// spacing shows in both. The backdrop is made first and lies behind the panel and the home button.
engine::GameObject* BuildProfilePopup(Transform* parent) {
    RectTransform* root = PageRoot("UserProfilePopup", parent);
    uilook::FitToSafeArea(root);
    auto* popup = root->gameObject().AddComponent<UserProfilePopup>();
    popup->canvas = root->gameObject().AddComponent<engine::CanvasGroup>();
    Transform* t = &root->transform();

    RectTransform* dim = PageRoot("Backdrop", t);
    dim->gameObject().AddComponent<engine::Image>()->color = uilook::kDim;
    uilook::ReachScreenEdges(dim);

    uilook::Panel panel = uilook::MakePanel(t, "Panel", Vector2(0.5f), Vector2(0.0f, 60.0f), Vector2(1060.0f, 580.0f));
    uilook::TextStyle title;
    title.size = uilook::kTitleSize - 16;
    title.color = uilook::kInk;
    title.shadow = false;
    uilook::Caption(&panel.rect->transform(), "Title", Vector2(0.5f, 1.0f), Vector2(0.0f, -36.0f), Vector2(900.0f, 110.0f),
                    "马匹升级", title);
    // The row is lowered by 56 to make room for the title: at 320 high it spans 104 to -216,
    // measured from the middle of a panel that reaches from 290 to -290.
    RectTransform* row = uilook::Place(&panel.rect->transform(), "Items", Vector2(0.5f), Vector2(0.0f, -56.0f),
                                       Vector2(kPanelSize.x, kPanelSize.y));
    popup->m_Items = CardRow(&row->transform());

    // The button is a child of the page, not of the panel, and stands below it: the panel ends at
    // -230 and the button's top is at -290.
    uilook::BigButton home = uilook::MakeButton(t, "HomeButton", Vector2(0.5f), Vector2(0.0f, -360.0f),
                                                Vector2(460.0f, 140.0f), uilook::Face::Yellow, "返回", "icon_home");
    popup->m_HomeButton = home.button;
    return &root->gameObject();
}

}  // namespace

// Passes the builder functions under their paths, so it has to run before a page or effect is
// loaded by path. The paths come from the classes' own constants, which keeps registration and
// loading in step.
void RegisterStartPagePrefabs(engine::ResourceStore& store) {
    store.RegisterPrefab(GameStartPage::kResourcePath, BuildStartPage);
    store.RegisterPrefab(UserProfilePopup::kResourcePath, BuildProfilePopup);
    store.RegisterPrefab(RacerEffects::kLevelupEffect, RacerEffects::BuildLevelupEffect);
}
