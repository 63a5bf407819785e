// Pages, popups and the back key: fades, close and removal callbacks, and the order in which listeners
// hear the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "testkit/EngineFixture.h"
#include "ui/framework/BackKeyListenerBase.h"
#include "ui/framework/GameBackService.h"
#include "ui/framework/UIPageBase.h"
#include "ui/framework/UIPopupBase.h"

using namespace engine;

namespace {

// Test pages, popups and listeners write what happens to them into one shared list of strings, and
// most tests compare that list with the expected order. MakePage builds a page whose closing and
// removal callbacks write to it, PressBack sends one full key press and runs a frame, and Simulate
// lets the fades play out. This pointer leads to the running fixture's list and is set only
// between SetUp and TearDown. Back key tests depend on the order of creation, since the newest
// listener hears the key first.
std::vector<std::string>* g_events = nullptr;
// Does nothing while no list is set, so a callback that arrives outside a test's run is dropped.
void Note(const std::string& e) {
    if (g_events) g_events->push_back(e);
}

class TestPage : public UIPageBase {
public:
    int shown = 0;
    void OnShowFinish() override {
        ++shown;
        Note(name() + " shown");
    }
};

// Counts its showing but writes no note, so the lists in the popup tests hold only closings and
// removals.
class TestPopup : public UIPopupBase {
public:
    int shown = 0;
    void OnShowFinish() override { ++shown; }
};

// Registers by hand and never leaves.
class StubbornListener : public Component, public IBackButtonListener {
public:
    // Answering true takes the key. The note would give away any call made to this listener after
    // it was freed.
    bool HandleBackButtonPress() override {
        Note("stubborn");
        return true;
    }
};

// Stands in for the race controller: registered first, quits on the key.
class QuitListener : public BackKeyListenerBase {
public:
    int quits = 0;
    bool HandleBackButtonPress() override {
        ++quits;
        Note("quit");
        return true;
    }
};

class PageFrameworkTest : public testkit::EngineFixture {
protected:
    void SetUp() override {
        g_events = &events;
        GameObject* c = CreateUIObject("Canvas", nullptr);
        canvas = c->AddComponent<Canvas>();
        // The service asks this on each press, so a test can switch the veto on and off just by
        // changing inAd.
        GameBackService::Instance()->disableDelegate = [this] { return inAd; };
    }
    // The list belongs to the fixture and is destroyed before the engine in the base class, so the
    // pointer is cleared first to keep late callbacks from writing into it.
    void TearDown() override { g_events = nullptr; }

    // Without withCanvas the page has no group to fade; with needShow false it appears at once
    // instead of fading in. The two flags are independent, and the tests cover all the pairings
    // between them.
    template <class T>
    T* MakePage(const std::string& name, bool withCanvas = true, bool needShow = true) {
        engine.world().BeginConstruction();  // fields set before the first calls, as a template does
        RectTransform* rt = CreateUIRect(name, &canvas->transform());
        rt->Stretch();
        T* page = rt->gameObject().template AddComponent<T>();
        page->SetName(name);
        if (withCanvas) page->canvas = rt->gameObject().template AddComponent<CanvasGroup>();
        page->needShow = needShow;
        // The name is captured by value because the callbacks run long after this function has
        // returned.
        page->OnCloseAction = [name] { Note(name + " closing"); };
        page->OnRemovedAction = [name] { Note(name + " removed"); };
        engine.world().EndConstruction();
        return page;
    }
    QuitListener* MakeRaceController() {
        auto* rc = GameObject::Create("GameManager")->AddComponent<QuitListener>();
        // The controller registers on its first frame. Listeners join at the front, so running
        // that frame before any popup exists is what puts the controller last.
        Step();
        return rc;
    }
    void PressBack() {
        engine.QueueInput({InputEvent::Type::KeyDown, {}, KeyCode::Escape});
        // The key goes up in the same frame it went down, so the next call counts as a new press.
        engine.QueueInput({InputEvent::Type::KeyUp, {}, KeyCode::Escape});
        Step();
    }
    // False as soon as removal is requested, and also once the object is gone and the reference
    // has become empty.
    bool Alive(const Ref<UIPageBase>& p) const { return p && !p->IsDestroyRequested(); }

    Canvas* canvas = nullptr;
    std::vector<std::string> events;
    bool inAd = false;
};

TEST_F(PageFrameworkTest, TwoPopupsTakeTheBackKeyNewestFirstAndTheRaceControllerLast) {
    QuitListener* rc = MakeRaceController();
    Ref<UIPageBase> older = MakePage<TestPopup>("older");
    Step();
    Ref<UIPageBase> newer = MakePage<TestPopup>("newer");
    Step();
    // The list now reads newer, older, controller.
    ASSERT_EQ(GameBackService::Instance()->Listeners().size(), 3u);

    PressBack();
    EXPECT_EQ(events, (std::vector<std::string>{"newer closing"}));
    // Pressed again during the close fade: the closing popup still takes it and nothing more happens.
    Simulate(0.1);
    PressBack();
    EXPECT_EQ(events, (std::vector<std::string>{"newer closing"}));
    // Together with the 0.1 s and the frame of the second press, this takes the close past its 0.2
    // s fade.
    Simulate(0.2);
    EXPECT_FALSE(Alive(newer));
    EXPECT_EQ(events, (std::vector<std::string>{"newer closing", "newer removed"}));

    PressBack();
    EXPECT_EQ(events.back(), "older closing");
    Simulate(0.3);
    EXPECT_FALSE(Alive(older));
    EXPECT_EQ(rc->quits, 0);
    PressBack();
    EXPECT_EQ(rc->quits, 1);
    // Both popups left the list when they were removed; only the controller remains.
    EXPECT_EQ(GameBackService::Instance()->Listeners().size(), 1u);
}

TEST_F(PageFrameworkTest, AnInactivePopupPassesTheKeyOn) {
    QuitListener* rc = MakeRaceController();
    Ref<UIPageBase> visible = MakePage<TestPopup>("visible");
    Step();
    TestPopup* hidden = MakePage<TestPopup>("hidden");
    Step();
    // This popup is the newest and would hear the key first, so it is its inactive state alone
    // that lets the key through to the visible one.
    hidden->gameObject().SetActive(false);
    PressBack();
    EXPECT_EQ(events, (std::vector<std::string>{"visible closing"}));
    EXPECT_FALSE(hidden->inClose());
    Simulate(0.3);
    PressBack();
    EXPECT_EQ(rc->quits, 1) << "the inactive popup passes again";
}

TEST_F(PageFrameworkTest, TheVetoDropsPressesWhileAnAdShows) {
    QuitListener* rc = MakeRaceController();
    inAd = true;
    PressBack();
    PressBack();
    EXPECT_EQ(rc->quits, 0);
    inAd = false;
    // A press that had been stored instead of dropped would come out during these idle frames.
    Step(3);
    EXPECT_EQ(rc->quits, 0) << "dropped, not queued";
    PressBack();
    EXPECT_EQ(rc->quits, 1);
}

TEST_F(PageFrameworkTest, APageShownAtOnceWithoutACanvasNeverFinishesShowing) {
    TestPage* page = MakePage<TestPage>("play", false, false);
    Step(3);
    // Compare the bare page in the fade test below: it also has no canvas, but needShow is true,
    // and it does finish showing.
    EXPECT_EQ(page->shown, 0);
    EXPECT_FALSE(page->inShow());
}

TEST_F(PageFrameworkTest, APageShownAtOnceTurnsItsCanvasFullyOn) {
    TestPage* page = MakePage<TestPage>("play", false, false);
    RectTransform* content = CreateUIRect("content", &page->transform());
    CanvasGroup* cg = content->gameObject().AddComponent<CanvasGroup>();
    cg->alpha = 0.2f;
    cg->interactable = false;
    cg->blocksRaycasts = false;
    content->gameObject().SetActive(false);
    // The group sits on a child that is switched off and is handed over before the page's first
    // frame, so that frame must both activate the child and set all three of the group's values.
    page->canvas = cg;
    Step();
    EXPECT_TRUE(content->gameObject().activeSelf());
    EXPECT_EQ(page->canvas->alpha, 1.0f);
    EXPECT_TRUE(page->canvas->interactable);
    EXPECT_TRUE(page->canvas->blocksRaycasts);
    EXPECT_EQ(page->shown, 1);
    // A later ShowPage still fades once (the play page's countdown relies on it).
    page->ShowPage();
    // The new fade starts again from near zero although the page was fully visible, and it ends
    // with a second OnShowFinish.
    EXPECT_LT(page->canvas->alpha, 0.1f);
    Simulate(0.3);
    EXPECT_EQ(page->shown, 2);
}

TEST_F(PageFrameworkTest, ShowFadesInOverAFifthOfASecondOnce) {
    TestPage* page = MakePage<TestPage>("start");
    Step();
    CanvasGroup* cg = page->canvas.get();
    // One frame of a 0.2 s fade is about a twelfth of the way, well under this bound.
    EXPECT_LT(cg->alpha, 0.2f);
    EXPECT_TRUE(cg->blocksRaycasts) << "the fade to 1 turns pointer input on as it starts";
    Simulate(0.1);
    // About 0.117 s have passed, a little over half of the fade; the wide range leaves room for
    // easing.
    EXPECT_GT(cg->alpha, 0.3f);
    EXPECT_LT(cg->alpha, 0.8f);
    EXPECT_EQ(page->shown, 0);
    Simulate(0.15);
    EXPECT_EQ(cg->alpha, 1.0f);
    EXPECT_EQ(page->shown, 1);
    // This page has already had its fade, so the call neither restarts it nor reports a second
    // finish.
    page->ShowPage();
    Simulate(0.3);
    EXPECT_EQ(page->shown, 1);

    // Without a canvas, showing finishes at once.
    TestPage* bare = MakePage<TestPage>("bare", false);
    Step();
    EXPECT_EQ(bare->shown, 1);
}

TEST_F(PageFrameworkTest, CloseFadesOutThenDestroysOnce) {
    Ref<UIPageBase> page = MakePage<TestPage>("result");
    Simulate(0.3);
    // Drops the note of the finished showing, so that the lists below start with the close.
    events.clear();
    page->ClosePage();
    // The second call must be ignored: the list would otherwise hold two closings.
    page->ClosePage();
    EXPECT_EQ(events, (std::vector<std::string>{"result closing"}));
    EXPECT_FALSE(page->canvas->blocksRaycasts);
    Simulate(0.1);
    EXPECT_TRUE(Alive(page));
    Simulate(0.15);
    EXPECT_FALSE(page);
    EXPECT_EQ(events, (std::vector<std::string>{"result closing", "result removed"}));

    Ref<UIPageBase> bare = MakePage<TestPage>("bare", false);
    Step();
    events.clear();
    bare->ClosePage();
    // With nothing to fade, both callbacks run inside ClosePage itself; the object goes only with
    // the next frame.
    EXPECT_EQ(events, (std::vector<std::string>{"bare closing", "bare removed"}));
    Step();
    EXPECT_FALSE(bare);
}

TEST_F(PageFrameworkTest, APageDestroyedDuringItsFadesNeverFinishesThem) {
    TestPage* showing = MakePage<TestPage>("showing");
    Step();
    Destroy(&showing->gameObject());
    Ref<UIPageBase> closing = MakePage<TestPage>("closing");
    Simulate(0.3);
    closing->ClosePage();
    Step();
    Destroy(&closing->gameObject());
    Simulate(0.3);
    // The first page never reports that it was shown, and the second reports its closing but no
    // removal: a fade cut off by destruction does not run its end callback.
    EXPECT_EQ(events, (std::vector<std::string>{"closing shown", "closing closing"}));
}

TEST_F(PageFrameworkTest, ClosingWhileShowingStopsTheShowFade) {
    Ref<UIPageBase> page = MakePage<TestPage>("quick");
    Simulate(0.05);
    page->ClosePage();
    CanvasGroup* cg = page->canvas.get();
    float before = cg->alpha;
    Step(2);
    // If the show fade were still running alongside the close, alpha could keep rising over these
    // two frames.
    EXPECT_LT(cg->alpha, before);
    EXPECT_FALSE(cg->blocksRaycasts);
    Simulate(0.3);
    // There is no "quick shown" entry, because the interrupted fade never reached its end.
    EXPECT_EQ(events, (std::vector<std::string>{"quick closing", "quick removed"}));
}

TEST_F(PageFrameworkTest, ListenersJoinAtTheFrontAndLeaveByIdentity) {
    GameBackService* service = GameBackService::Instance();
    auto* a = GameObject::Create("a")->AddComponent<QuitListener>();
    auto* b = GameObject::Create("b")->AddComponent<QuitListener>();
    Step();  // their own first frames register them; this test adds them by hand
    service->list.clear();
    GameBackService::AddListener(a);
    GameBackService::AddListener(b);
    GameBackService::AddListener(a);
    GameBackService::AddListener(nullptr);
    // The list grows as {a}, {b, a}, {a, b, a}: a duplicate is accepted and null is not. Removing
    // a then takes out only the first match and leaves {b, a}.
    EXPECT_EQ(service->Listeners(), (std::vector<IBackButtonListener*>{a, b, a}));
    GameBackService::RemoveListener(a);
    EXPECT_EQ(service->Listeners(), (std::vector<IBackButtonListener*>{b, a}));
    // A listener freed without leaving is skipped, not called.
    service->list.clear();
    auto* gone = GameObject::Create("gone")->AddComponent<StubbornListener>();
    GameBackService::AddListener(b);
    GameBackService::AddListener(gone);
    // The freed listener stands at the front and its entry stays in the list, so the key has to
    // get past it to reach b.
    Destroy(&gone->gameObject());
    Step();
    ASSERT_EQ(service->list.size(), 2u);
    service->HandleBackKey();
    EXPECT_EQ(b->quits, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"quit"}));
}

TEST_F(PageFrameworkTest, NothingJoinsOnceTheApplicationIsQuitting) {
    GameBackService::Instance()->list.clear();
    GameBackService::SetApplicationIsQuitting(true);
    auto* a = GameObject::Create("a")->AddComponent<QuitListener>();
    GameBackService::AddListener(a);
    // The flag is put back before the check so that it does not carry over. No frame is run,
    // because on its first frame the listener would register itself.
    GameBackService::SetApplicationIsQuitting(false);
    EXPECT_TRUE(GameBackService::Instance()->list.empty());
}

}  // namespace
