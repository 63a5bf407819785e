// The stage map's templates: the map popup with its list, one page template a track family (its colour,
// its scene and its name, the stage buttons along a winding road, the frosted mask of a page not reached),
// the guide hand, and the debug stage list with its row of five buttons.
#include <cmath>
#include <iterator>
#include <string>

#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Mask.h"
#include "platform/ui/ScrollRect.h"
#include "ui/UiLook.h"
#include "ui/map/StageSelectPopup.h"

namespace {

using engine::Color;
using engine::Vector2;

// Shared by the page template's height, the list's default cell height and the content's first
// height, so a page cell and the list's idea of it stay equal.
constexpr float kPageHeight = 1500.0f;  // canvas units of one page cell
constexpr float kButtonSize = 170.0f;
// Load walks the buttons a page was built with, so a ninth stage on a page would get no button; on
// a shorter page the surplus buttons are switched off. A larger count needs as many points in
// kRoad, since entries left out get no point of their own.
constexpr int kButtonsPerPage = 8;      // the longest page of the catalogue
// Button centres from the page's bottom middle, bottom to top: the road winds up the page.
constexpr Vector2 kRoad[kButtonsPerPage] = {{-300, 140}, {-70, 280}, {190, 410}, {300, 560},
                                            {90, 700},   {-180, 830}, {-300, 980}, {-60, 1120}};

// Holds what differs between the page templates; RegisterPage builds the rest the same way for
// each. The strings are literals, so copies of a PageLook can share the pointers.
struct PageLook {
    StageType type;
    const char* path;     // resource path of the template
    const char* name;     // shown on the page's ribbon
    const char* picture;  // the family's scene
    Color ribbon;
    Color road;
};

// The order is part of the map's logic: RegisterTemplate copies the paths into m_PageTemplates in
// this order and ProvideCell uses the page number as the index. Page 0 takes the meadow, page 5
// the derby, and from page 6 on the entries after the first repeat, so page 6 is the farm again.
// Moving a row changes which scene a page gets, and a row's type has to agree with the type the
// map data gives those pages.
const PageLook kPages[] = {
    {StageType::StageA, "UI/StagePage_Meadow", "草原赛道", "map_page_meadow", Color(0.30f, 0.69f, 0.31f, 1.0f),
     Color(1.0f, 0.97f, 0.85f, 0.9f)},
    {StageType::StageB, "UI/StagePage_Farm", "农场赛道", "map_page_farm", Color(0.85f, 0.45f, 0.16f, 1.0f),
     Color(0.55f, 0.36f, 0.20f, 0.85f)},
    {StageType::StageC, "UI/StagePage_Forest", "森林赛道", "map_page_forest", Color(0.13f, 0.45f, 0.28f, 1.0f),
     Color(0.93f, 0.86f, 0.66f, 0.9f)},
    {StageType::StageD, "UI/StagePage_Canyon", "峡谷赛道", "map_page_canyon", Color(0.70f, 0.26f, 0.16f, 1.0f),
     Color(1.0f, 0.92f, 0.78f, 0.9f)},
    {StageType::StageE, "UI/StagePage_Snow", "雪原赛道", "map_page_snow", Color(0.28f, 0.50f, 0.75f, 1.0f),
     Color(0.55f, 0.70f, 0.88f, 0.9f)},
    {StageType::Derby, "UI/StagePage_Derby", "德比赛场", "map_page_stadium", Color(0.45f, 0.25f, 0.70f, 1.0f),
     Color(1.0f, 1.0f, 1.0f, 0.85f)},
};

uilook::TextStyle NumberStyle(Color colour) {
    uilook::TextStyle style;
    style.size = 64;
    style.color = colour;
    return style;
}

// Builds one button with its looks stacked in about the same place: three backgrounds, three cups
// and three numbers, of which SetStageData later switches on the ones that fit the stage. `k` is
// the zero-based place on the page and indexes kRoad, so it must stay below kButtonsPerPage. The
// stage number is not known here; the captions read "1" until the page is loaded.
StageSelectItemButton* BuildStageButton(engine::Transform* parent, int k) {
    engine::RectTransform* root = uilook::Place(parent, "Stage" + std::to_string(k), Vector2(0.5f, 0.0f), kRoad[k],
                                                Vector2(kButtonSize));
    StageSelectItemButton* b = root->gameObject().AddComponent<StageSelectItemButton>();
    engine::Transform* t = &root->transform();

    // 170 * 1.9 = 323 units wide, nearly twice the button, so the glow shows around its edges. It
    // is made before the backgrounds to lie behind them.
    engine::RectTransform* halo = uilook::Place(t, "Halo", Vector2(0.5f), Vector2(0.0f), Vector2(kButtonSize * 1.9f));
    b->halo = uilook::AddPicture(halo, "glow", Color(1.0f, 0.85f, 0.25f, 0.9f));
    uilook::AddDropShadow(root, Vector2(0.0f, -10.0f), 0.35f, 6.0f);
    // The backgrounds fill the button and take the touches for it. A hidden one takes none, so the
    // press lands on whichever look is showing.
    auto background = [&](const char* name, const char* sprite) {
        engine::RectTransform* r = engine::CreateUIRect(name, t);
        r->Stretch();
        engine::Image* image = uilook::AddPicture(r, sprite, Color::White(), true);
        image->raycastTarget = true;
        return image;
    };
    b->lockedBackground = background("Locked", "btn_grey");
    b->playedBackground = background("Played", "btn_green");
    b->currentBackground = background("Current", "btn_yellow");
    // The highlight targets are the backgrounds themselves; SetStageData hands one of them to the
    // button as its target graphic.
    b->playedImage = b->playedBackground;
    b->currentImage = b->currentBackground;
    // A child of the grey background, so the small lock comes and goes with it and needs no
    // switching of its own.
    engine::RectTransform* lock = uilook::Place(&b->lockedBackground->rectTransform()->transform(), "Lock",
                                                Vector2(1.0f, 0.0f), Vector2(-6.0f, 10.0f), Vector2(64.0f));
    uilook::AddPicture(lock, "lock");

    const char* cupNames[] = {"Cup1", "Cup2", "Cup3"};
    // The three cups share one spot because SetStageData shows at most one of them. Element 0 is
    // first place and uses "cup_1".
    for (int place = 0; place < 3; ++place) {
        engine::RectTransform* cup = uilook::Place(t, cupNames[place], Vector2(0.5f), Vector2(0.0f, 44.0f), Vector2(84.0f));
        b->cups[place] = uilook::AddPicture(cup, ("cup_" + std::to_string(place + 1)).c_str());
    }
    b->playedNumber = uilook::Caption(t, "PlayedNumber", Vector2(0.5f), Vector2(0.0f, StageSelectItemButton::kNumberNoCup),
                                      Vector2(kButtonSize, 100.0f), "1", NumberStyle(uilook::kTextLight));
    // Caption nests the text under the rectangle it places, so the parent is the one to move. If
    // the text sat directly on that rectangle, its parent would be the button's root and
    // SetStageData would shift the whole button.
    b->playedNumberRect = b->playedNumber->transform().parent()->gameObject().GetComponent<engine::RectTransform>();
    b->currentNumber = uilook::Caption(t, "CurrentNumber", Vector2(0.5f), Vector2(0.0f, 8.0f),
                                       Vector2(kButtonSize, 100.0f), "1", NumberStyle(uilook::kTextLight));
    b->lockedNumber = uilook::Caption(t, "LockedNumber", Vector2(0.5f), Vector2(0.0f, 8.0f),
                                      Vector2(kButtonSize, 100.0f), "1", NumberStyle(Color(1.0f, 1.0f, 1.0f, 0.75f)));

    engine::RectTransform* sparks = uilook::Place(t, "Sparks", Vector2(0.5f), Vector2(0.0f), Vector2(kButtonSize));
    const Vector2 at[] = {{-110, 80}, {115, 95}, {-120, -70}, {110, -90}, {0, 130}};
    // Five stars outside the button's 85-unit half-size, alternating between 60 and 44 units. They
    // hang on one holder, so the unlock shows and hides the burst with a single switch.
    for (size_t i = 0; i < std::size(at); ++i) {
        engine::RectTransform* star = uilook::Place(&sparks->transform(), "Spark" + std::to_string(i), Vector2(0.5f),
                                                    at[i], Vector2(i % 2 ? 44.0f : 60.0f));
        uilook::AddPicture(star, "icon_star", uilook::kGold);
    }
    b->sparks = &sparks->gameObject();

    // The stage's name for testers, near the button's lower edge. SetStageData writes the text and
    // the button's Start decides whether the group shows.
    engine::RectTransform* debug = uilook::Place(t, "Debug", Vector2(0.5f, 0.0f), Vector2(0.0f, -34.0f),
                                                 Vector2(kButtonSize * 1.6f, 44.0f));
    uilook::TextStyle small;
    small.size = 28;
    b->debugName = uilook::AddCaption(debug, "", small);
    b->debugGroup = &debug->gameObject();

    engine::Button* button = root->gameObject().AddComponent<engine::Button>();
    // Starts on the yellow background so the button has a target graphic before its first
    // SetStageData.
    button->targetGraphic = b->currentBackground.get();
    b->button = button;
    return b;
}

// Registers a builder, not a page: the lambda runs when the path is instantiated and makes a
// complete but still unloaded page under the given parent. It holds its own copy of `look`, so it
// does not depend on the caller's reference living on.
void RegisterPage(engine::ResourceStore& store, const PageLook& look) {
    store.RegisterPrefab(look.path, [look](engine::Transform* parent) {
        engine::RectTransform* root = engine::CreateUIRect(std::string("Page_") + StageTypeName(look.type), parent);
        // Full width and a fixed height, hung by the top edge, the same anchoring as the list's
        // content.
        root->SetAnchors(Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
        root->SetPivot(Vector2(0.5f, 1.0f));
        root->SetSizeDelta(Vector2(0.0f, kPageHeight));
        StageSelectGroup* group = root->gameObject().AddComponent<StageSelectGroup>();
        // TakeBackCell files a parked page under this type and ProvideCell looks it up by the type
        // in the map data, so the two must match for a page to be reused.
        group->stageType = look.type;
        engine::Transform* t = &root->transform();

        engine::RectTransform* scene = engine::CreateUIRect("Scene", t);
        scene->Stretch();
        uilook::AddPicture(scene, look.picture);
        // The road: stepping stones between the stages.
        for (int k = 0; k + 1 < kButtonsPerPage; ++k) {
            // Three stones at a quarter, a half and three quarters of the way; the ends are left
            // to the buttons. From (-300, 140) to (-70, 280) they fall on (-242.5, 175), (-185,
            // 210) and (-127.5, 245). Eight buttons leave seven gaps, so the names run from Road1
            // to Road21.
            for (int d = 1; d <= 3; ++d) {
                const float f = static_cast<float>(d) / 4.0f;
                const Vector2 p = kRoad[k] + (kRoad[k + 1] - kRoad[k]) * f;
                engine::RectTransform* stone = uilook::Place(t, "Road" + std::to_string(k * 3 + d), Vector2(0.5f, 0.0f),
                                                             p, Vector2(30.0f));
                uilook::AddPicture(stone, "circle", look.road);
            }
        }
        // The family's ribbon at the page's top.
        uilook::Panel ribbon = uilook::MakePanel(t, "Ribbon", Vector2(0.5f, 1.0f), Vector2(0.0f, -36.0f),
                                                 Vector2(520.0f, 110.0f), look.ribbon);
        uilook::TextStyle name;
        name.size = uilook::kHeadingSize;
        engine::RectTransform* nameRect = engine::CreateUIRect("Name", &ribbon.rect->transform());
        nameRect->Stretch();
        uilook::AddCaption(nameRect, look.name, name);

        // Made after the stones so the buttons lie over the road. The order matters: Load gives
        // the button at place k the stage page.start + k.
        for (int k = 0; k < kButtonsPerPage; ++k) group->itemButtons.emplace_back(BuildStageButton(t, k));

        // The cover of a page not reached: frost over the scene, a big lock in the middle.
        engine::RectTransform* mask = engine::CreateUIRect("Mask", t);
        mask->Stretch();
        engine::Image* maskImage = uilook::AddPicture(mask, "map_fog", Color::White());
        // Takes the touches over the whole page, so the buttons under the frost can't be pressed
        // while the mask is on.
        maskImage->raycastTarget = true;
        engine::RectTransform* lock = uilook::Place(&mask->transform(), "Lock", Vector2(0.5f), Vector2(0.0f, -40.0f),
                                                    Vector2(260.0f));
        uilook::AddPicture(lock, "lock");
        group->mask = maskImage;
        return &root->gameObject();
    });
}

}  // namespace

// Has to run before StageSelectPopup::Load, which finds the popup by its path. The popup template
// stores just the paths of the pages; ProvideCell instantiates the pages when the list asks for
// them.
void StageSelectPopup::RegisterTemplate(engine::ResourceStore& store) {
    for (const PageLook& look : kPages) RegisterPage(store, look);
    store.RegisterPrefab(kGuideHandPath, [](engine::Transform* parent) {
        // AddStageGuide passes the stage button as parent, so the hand sits to the right of and
        // below that button's centre and scrolls with it.
        engine::RectTransform* hand = uilook::Place(parent, "GuideHand", Vector2(0.5f), Vector2(60.0f, -60.0f),
                                                    Vector2(130.0f));
        uilook::AddPicture(hand, "hand");
        return &hand->gameObject();
    });
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        // Keeps the names of the earlier stage list ("UI_StageSelectPopup/Panel/CloseButton").
        engine::RectTransform* root = engine::CreateUIRect("UI_StageSelectPopup", parent);
        root->Stretch();
        // Added before the children so its fields can be filled as they are built. The canvas
        // group is what lets the page fade; without it the popup would open and close at once.
        StageSelectPopup* popup = root->gameObject().AddComponent<StageSelectPopup>();
        popup->canvas = root->gameObject().AddComponent<engine::CanvasGroup>();
        for (const PageLook& look : kPages) popup->m_PageTemplates.emplace_back(look.path);
        uilook::FitToSafeArea(root);

        engine::RectTransform* panel = engine::CreateUIRect("Panel", &root->transform());
        panel->Stretch();
        engine::RectTransform* back = engine::CreateUIRect("Backdrop", &panel->transform());
        back->Stretch();
        // The backdrop takes touches so that they don't reach the screen under the popup.
        uilook::AddPicture(back, "gradient_v", Color(0.20f, 0.36f, 0.55f, 1.0f))->raycastTarget = true;
        uilook::ReachScreenEdges(back);

        engine::RectTransform* area = engine::CreateUIRect("List", &panel->transform());
        // Leaves 190 units at the top for the header. The bottom edge is provisional:
        // SetPageScreen raises it by the banner's height.
        area->Stretch(Vector2(0.0f, 0.0f), Vector2(0.0f, -190.0f));
        area->gameObject().AddComponent<engine::Mask>();
        uilook::AddPicture(area, "white", Color(0.16f, 0.30f, 0.46f, 1.0f))->raycastTarget = true;
        engine::RectTransform* content = engine::CreateUIRect("Content", &area->transform());
        // Pinned to the top with its pivot there, so a change of height moves the lower end and
        // leaves the upper edge where it is.
        content->SetAnchors(Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
        content->SetPivot(Vector2(0.5f, 1.0f));
        content->SetSizeDelta(Vector2(0.0f, kPageHeight));
        engine::RecyclingList* list = area->gameObject().AddComponent<engine::RecyclingList>();
        list->content = content;
        list->defaultCellHeight = kPageHeight;
        popup->m_List = list;
        popup->m_ListArea = area;

        // The header: the title on a ribbon and the home button.
        uilook::Panel header = uilook::MakePanel(&panel->transform(), "Header", Vector2(0.5f, 1.0f),
                                                 Vector2(0.0f, -30.0f), Vector2(1020.0f, 150.0f));
        uilook::TextStyle title;
        title.size = uilook::kHeadingSize;
        title.color = uilook::kInk;
        title.shadow = false;
        engine::RectTransform* titleRect = engine::CreateUIRect("Title", &header.rect->transform());
        titleRect->Stretch();
        uilook::AddCaption(titleRect, "选择关卡", title);
        // Load connects this button to ClosePage; closing this way reports no stage.
        popup->m_HomeButton = uilook::MakeRoundButton(&panel->transform(), "CloseButton", Vector2(0.0f, 1.0f),
                                                      Vector2(60.0f, -40.0f), 130.0f, "icon_home")
                                  .button;

        engine::GameObject* parking = engine::CreateUIObject("Parking", &root->transform());
        // Kept inactive, so a page that TakeBackCell moves under it stays out of sight whatever
        // its own switch says.
        parking->SetActive(false);
        popup->m_ParkingRoot = parking;
        return &root->gameObject();
    });
}

// ---- The debug stage list ------------------------------------------------------------------------------

namespace {
constexpr float kTestRowHeight = 200.0f;
constexpr float kTestListWidth = 1000.0f;
constexpr const char* kTestRowPath = "UI/StageSelectPopup_Test_Group";
}  // namespace

// Registers the row and the popup that holds the rows. Both must be known before
// StageSelectPopup_Test::Load, since it fills the list straight away and instantiates the rows by
// path.
void StageSelectPopup_Test::RegisterTemplate(engine::ResourceStore& store) {
    store.RegisterPrefab(kTestRowPath, [](engine::Transform* parent) {
        engine::RectTransform* root = engine::CreateUIRect("StageGroup", parent);
        root->SetAnchors(Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
        root->SetPivot(Vector2(0.5f, 1.0f));
        root->SetSizeDelta(Vector2(0.0f, kTestRowHeight));
        StageSelectTestGroup* group = root->gameObject().AddComponent<StageSelectTestGroup>();
        const float pitch = kTestListWidth / kButtonsPerGroup;
        for (int k = 0; k < kButtonsPerGroup; ++k) {
            // Half a pitch in from the left edge, then measured from the row's middle. With five
            // buttons the pitch is 200, so button 0 stands at 0.5 * 200 - 500 = -400 and button 4
            // at 400.
            const Vector2 at{(static_cast<float>(k) + 0.5f) * pitch - kTestListWidth * 0.5f, 0.0f};
            uilook::BigButton b = uilook::MakeButton(&root->transform(), "Stage" + std::to_string(k), Vector2(0.5f), at,
                                                     Vector2(pitch - 20.0f, kTestRowHeight - 30.0f), uilook::Face::Blue, "");
            // Kept by place so that Fill can reach a button, its number and its name without
            // searching the row's children.
            group->buttons[k] = b.button;
            uilook::TextStyle number;
            number.size = 60;
            group->numbers[k] = uilook::Caption(&b.rect->transform(), "Number", Vector2(0.5f), Vector2(0.0f, 22.0f),
                                                Vector2(pitch, 80.0f), "1", number);
            uilook::TextStyle name;
            name.size = 24;
            group->names[k] = uilook::Caption(&b.rect->transform(), "Name", Vector2(0.5f), Vector2(0.0f, -40.0f),
                                              Vector2(pitch - 24.0f, 40.0f), "", name);
        }
        return &root->gameObject();
    });
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        // 60 units wider than the row layout, for the 30-unit margins the view keeps on both
        // sides.
        uilook::PopupFrame frame = uilook::MakePopupFrame(parent, "StageSelectPopup_Test", Vector2(0.0f),
                                                          Vector2(kTestListWidth + 60.0f, 1600.0f), "全部关卡", true);
        engine::RectTransform* root = frame.root;
        StageSelectPopup_Test* popup = root->gameObject().AddComponent<StageSelectPopup_Test>();
        popup->canvas = root->gameObject().AddComponent<engine::CanvasGroup>();
        popup->m_HomeButton = frame.close;
        // A path rather than a row: Fill instantiates as many rows as the catalogue needs.
        popup->m_GroupTemplate = kTestRowPath;
        engine::RectTransform* view = engine::CreateUIRect("List", frame.panel);
        view->Stretch(Vector2(30.0f, 30.0f), Vector2(-30.0f, -150.0f));
        view->gameObject().AddComponent<engine::Mask>();
        uilook::AddPicture(view, "white", Color(0.93f, 0.95f, 0.98f, 1.0f))->raycastTarget = true;
        engine::RectTransform* content = engine::CreateUIRect("Content", &view->transform());
        content->SetAnchors(Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
        content->SetPivot(Vector2(0.5f, 1.0f));
        // One row high to begin with; Fill sets the full height once it knows the number of rows.
        content->SetSizeDelta(Vector2(0.0f, kTestRowHeight));
        // A plain scroll view, not a recycling one: the rows exist together, which lets
        // GetStageButton return a button that is scrolled out of view.
        engine::ScrollRect* scroll = view->gameObject().AddComponent<engine::ScrollRect>();
        scroll->content = content;
        popup->m_Content = content;
        return &root->gameObject();
    });
}
