// The scroll list and the recycling list: normalised positions, timed scrolls, and cells asked for, filled
// and handed back as they enter and leave the view.
#include <gtest/gtest.h>

#include <set>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/UiInspector.h"
#include "platform/ui/UiSystem.h"
#include "testkit/EngineFixture.h"

using namespace engine;

namespace {

// Parks cells under its own object and reuses them, as the stage map does.
class PoolSource : public IRecyclingListSource {
public:
    explicit PoolSource(Transform* parking) : m_parking(parking) {}

    // Hands out the most recently parked cell first and builds a new one only when the pool is
    // empty, so the size of made is the number of cell objects the list really needed. The index
    // is ignored because any cell can serve any row; FillCell gives it its identity afterwards.
    GameObject* ProvideCell(int) override {
        GameObject* cell;
        if (!pool.empty()) {
            cell = pool.back();
            pool.pop_back();
            cell->SetActive(true);
        } else {
            RectTransform* rt = CreateUIRect("cell", m_parking);
            // Both anchors lie on the parent's top edge, from its left to its right end, so with a
            // zero width delta the cell takes its parent's full width and stays 100 high.
            rt->SetAnchors({0, 1}, {1, 1});
            rt->SetSizeDelta({0, 100});
            rt->gameObject().AddComponent<Image>();
            cell = &rt->gameObject();
            made.insert(cell);
        }
        return cell;
    }
    // Records which rows were asked for (filled, without repeats) and how often (fills, with
    // repeats). The name written here lets ExpectCellsPlaced tell that a reused cell was filled
    // again for its new row.
    void FillCell(GameObject* cell, int index) override {
        filled.insert(index);
        ++fills;
        cell->SetName("cell_" + std::to_string(index));
        // An empty heightOf leaves the height alone. When it is set, the height is written at each
        // fill, since a reused cell still carries the height of the row it showed before.
        if (heightOf) RectOf(cell)->SetSizeWithCurrentAnchors(RectAxis::Vertical, heightOf(index));
    }
    // Switches the cell off and moves it out of the list's content before it joins the pool;
    // ProvideCell switches it on again when it is next needed.
    void TakeBackCell(GameObject* cell) override {
        cell->SetActive(false);
        cell->transform().SetParent(m_parking, false);
        pool.push_back(cell);
        ++takenBack;
    }

    std::vector<GameObject*> pool;
    // A set of distinct objects, so it does not grow when a cell is reused, unlike fills.
    std::set<GameObject*> made;
    std::set<int> filled;
    int fills = 0;
    int takenBack = 0;
    std::function<float(int)> heightOf;

private:
    Transform* m_parking;
};

class RecyclingListTest : public testkit::EngineFixture {
protected:
    void SetUp() override {
        engine.SetScreenSize(1080, 1920);
        GameObject* c = CreateUIObject("Canvas", nullptr);
        c->AddComponent<Canvas>();
        RectTransform* view = CreateUIRect("list", &c->transform());
        view->SetSizeDelta({600, 600});  // centred: screen y 660..1260
        view->gameObject().AddComponent<Image>();
        view->gameObject().AddComponent<Mask>();
        list = view->gameObject().AddComponent<RecyclingList>();
        RectTransform* content = CreateUIRect("content", &view->transform());
        content->SetAnchors({0, 1}, {1, 1});
        content->SetSizeDelta({0, 0});
        list->content = content;
        // 100 rows of 100 units make a content height of 10000. With a view 600 high, the furthest
        // scroll offset is 10000 - 600 = 9400, the number the tests below come back to.
        list->totalCount = 100;
        list->defaultCellHeight = 100;
        parking = CreateUIRect("parking", &c->transform());
        source = std::make_unique<PoolSource>(&parking->transform());
        // The list gets a bare pointer; the fixture owns the source.
        list->SetSource(source.get());
    }

    // Every cell in use sits where its index puts it, measured from the view's top edge on screen.
    void ExpectCellsPlaced() {
        // The content's y grows as the list scrolls down, so a cell's distance below the view's
        // top is its CellTop minus this offset.
        float offset = list->content->anchoredPosition().y;
        for (auto& [index, cell] : list->cells()) {
            SCOPED_TRACE(index);
            Rect r = ScreenRectOf(*cell);
            // 1260 is the view's top edge on screen, and r.y + r.height is the cell's top. At
            // offset 300, cell 5 with CellTop 500 must lie 200 below the edge, so its top is at
            // 1060.
            EXPECT_NEAR(1260 - (r.y + r.height), list->CellTop(index) - offset, 0.05f);
            EXPECT_NEAR(r.height, list->CellHeight(index), 0.05f);
            EXPECT_EQ(cell->name(), "cell_" + std::to_string(index));
            // Cells are made or parked under another object, so the list has to move each one
            // under its content.
            EXPECT_EQ(cell->transform().parent(), &list->content->transform());
        }
    }
    // The set is sorted, so its first and last elements are the topmost and lowest rows in use.
    std::set<int> InUse() const {
        std::set<int> out;
        for (auto& [index, cell] : list->cells()) out.insert(index);
        return out;
    }

    RecyclingList* list = nullptr;
    RectTransform* parking = nullptr;
    std::unique_ptr<PoolSource> source;
};

TEST_F(RecyclingListTest, AFewCellsServeTheWholeListAsItScrolls) {
    list->RefillCells(0);
    // Six cells of 100 fill the 600 view exactly. Cell 6 would begin right on the bottom edge and
    // is not in use.
    EXPECT_EQ(InUse(), (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_NEAR(list->ContentHeight(), 10000, 0.01f);
    ExpectCellsPlaced();
    // Scroll down the whole list in uneven steps.
    for (float offset = 0; offset <= 9400; offset += 137) {
        // A step of 137 is longer than a cell but much shorter than the view, so no row can be
        // jumped over. This is what lets the test expect all 100 rows in filled.
        list->content->SetAnchoredPosition({0, offset});
        list->UpdateBounds();
        // A view of 600 that starts inside a cell touches seven: at offset 137 it spans 137 to
        // 737, which is cells 1 to 7.
        EXPECT_LE(list->cells().size(), 7u);
    }
    // The loop's last step is 68 * 137 = 9316, short of the end. Position 0 is the bottom, offset
    // 9400, where cells 94 to 99 fill the view.
    list->SetVerticalNormalizedPosition(0);
    EXPECT_EQ(InUse(), (std::set<int>{94, 95, 96, 97, 98, 99}));
    ExpectCellsPlaced();
    EXPECT_EQ(source->filled.size(), 100u) << "every row was shown once on the way";
    EXPECT_LE(source->made.size(), 7u) << "cell objects were reused";
    // Each fill must either have been handed back or still be in use; a lost cell or one returned
    // twice would upset this balance.
    EXPECT_EQ(source->takenBack + static_cast<int>(list->cells().size()), source->fills);
    for (GameObject* parked : source->pool) EXPECT_EQ(parked->transform().parent(), &parking->transform());
}

TEST_F(RecyclingListTest, NormalisedPositionRunsFromTheBottomToTheTop) {
    list->RefillCells(0);
    EXPECT_NEAR(list->verticalNormalizedPosition(), 1.0f, 1e-4f);
    list->SetVerticalNormalizedPosition(0.5f);
    // Halfway along the scrollable 9400, not along the content's full 10000.
    EXPECT_NEAR(list->content->anchoredPosition().y, 4700, 0.05f);
    list->content->SetAnchoredPosition({0, 99999});
    list->UpdateBounds();
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0.0f, 1e-4f) << "kept inside the list's ends";
    EXPECT_NEAR(list->content->anchoredPosition().y, 9400, 0.05f);
}

TEST_F(RecyclingListTest, ScrollToCellTakesTheGivenTime) {
    list->RefillCells(0);
    // Cell 50 starts at 50 * 100 = 5000, so the scroll runs from 0 to 5000 in half a second.
    list->ScrollToCell(50, 0.5f);
    Simulate(0.25);
    float halfway = list->content->anchoredPosition().y;
    // The wide range only asks that the scroll is under way at half time, without fixing the shape
    // of its motion.
    EXPECT_GT(halfway, 500);
    EXPECT_LT(halfway, 4500);
    EXPECT_TRUE(list->scrollAnimating());
    // 0.25 + 0.3 = 0.55 seconds, just past the given time, so the scroll must have ended on its
    // target.
    Simulate(0.3);
    EXPECT_FALSE(list->scrollAnimating());
    EXPECT_NEAR(list->content->anchoredPosition().y, 5000, 0.05f);
    EXPECT_TRUE(list->CellAt(50));
    ExpectCellsPlaced();
    // The last cells cannot reach the top: the list stops at its end.
    list->ScrollToCell(99, 0.0f);
    // Cell 99 starts at 9900, but the offset stops at 9400. It is read without running a frame, so
    // a time of zero has to take effect at once.
    EXPECT_NEAR(list->content->anchoredPosition().y, 9400, 0.05f);
}

TEST_F(RecyclingListTest, RefillStartsAtACellWithAnOffset) {
    list->RefillCells(10, false, 30);
    // 10 * 100 + 30 = 1030. Cell 10 spans 1000 to 1100, so it is still partly in view and remains
    // the first cell in use.
    EXPECT_NEAR(list->content->anchoredPosition().y, 1030, 0.05f);
    EXPECT_EQ(*InUse().begin(), 10);
    list->RefillCells(98, true);
    // Cell 98 starts at 9800, which would leave 400 empty units below the last cell, so the offset
    // is held at 9400.
    EXPECT_NEAR(list->content->anchoredPosition().y, 9400, 0.05f) << "no empty space under the last cell";
    list->RefillCellsFromEnd();
    EXPECT_EQ(*InUse().rbegin(), 99);
    // Three rows are 300 high, less than the view, so there is nothing to scroll. The frame run
    // after the refill must not move the content.
    list->totalCount = 3;
    list->RefillCells(0);
    EXPECT_EQ(InUse(), (std::set<int>{0, 1, 2}));
    Step();
    EXPECT_NEAR(list->content->anchoredPosition().y, 0, 0.05f) << "a short list stays at the top";
}

TEST_F(RecyclingListTest, CellsOfDifferentHeightsStackWithSpacing) {
    // Heights repeat as 100, 150, 200, so a wrong sum of earlier heights shows up as a shifted
    // cell.
    source->heightOf = [](int index) { return 100.0f + static_cast<float>(index % 3) * 50.0f; };
    list->spacing = 10;
    list->paddingTop = 20;
    list->RefillCells(0);
    // 20 + 100 + 10 + 150 + 10 + 200 + 10 + 100 = 600: cells 0..3 fill the view.
    EXPECT_EQ(InUse(), (std::set<int>{0, 1, 2, 3}));
    EXPECT_NEAR(list->CellTop(3), 500, 0.01f);
    ExpectCellsPlaced();
    list->ScrollToCell(30, 0.0f);
    // The top padding of 20 stays visible above the target cell, so the offset is its CellTop less
    // 20.
    EXPECT_NEAR(list->content->anchoredPosition().y, list->CellTop(30) - 20, 0.05f);
    ExpectCellsPlaced();
}

TEST_F(RecyclingListTest, ASourceThatIsGoneIsNotCalled) {
    GameObject* owner = GameObject::Create("owner");
    // The owner stands for the source's lifetime. The source object itself outlives it here, so
    // its fill count can still be read after the owner is destroyed.
    list->SetSource(source.get(), owner);
    list->RefillCells(0);
    int fills = source->fills;
    Destroy(owner);
    Step();
    // Offset 3000 shows rows 30 to 35, none of which was filled at the start, so any call to the
    // source would raise fills.
    list->content->SetAnchoredPosition({0, 3000});
    list->UpdateBounds();
    EXPECT_EQ(source->fills, fills);
}

}  // namespace
