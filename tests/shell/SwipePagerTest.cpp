// The swipe pager on a headless world, driven by pointer events at screen points: three pages on
// a strip, a button on each, a vertical list on the first, page dots under them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ShellFixture.h"
#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/RectMask.h"
#include "engine/ScrollView.h"
#include "engine/World.h"
#include "engine/headless/HeadlessRunner.h"
#include "shell/SwipePager.h"
#include "shell/UiBuild.h"

namespace {

class SwipePagerTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        runner = std::make_unique<engine::HeadlessRunner>(*app);
        engine::Node& root = Root("Screen");
        engine::Node& window = UiBuild::Place(root.CreateChild("Pages"), {720, 760}, {0, 0});
        window.AddComponent<engine::RectMask>();
        window.AddComponent<engine::Image>().SetColor({0, 0, 0, 0});  // presses between items count
        engine::Node& pages = UiBuild::Place(window.CreateChild("Strip"), {720, 760}, {0, 0});
        for (int i = 0; i < 3; ++i) {
            engine::Node& page = UiBuild::Place(pages.CreateChild("Page"), {720, 760}, {720.0f * i, 0});
            engine::Node& item = UiBuild::Place(page.CreateChild("Item"), {300, 200}, {0, 200});
            item.AddComponent<engine::Image>();
            item.AddComponent<engine::Button>().onClick.AddListener([this, i] { clicks.push_back(i); });
            items.push_back(&item);
        }
        // A tall list in the lower half of the first page.
        engine::Node& list = UiBuild::Place(pages.Child(0).CreateChild("List"), {720, 300}, {0, -200});
        list.AddComponent<engine::Image>().SetColor({0, 0, 0, 0});
        scroll = &list.AddComponent<engine::ScrollView>();
        scroll->Content().SetSizeDelta({0, 2000});
        dots = UiBuild::PageDots(root, 3, 24, 40, -450);
        pager = &window.AddComponent<SwipePager>();
        pager->Setup(pages, {}, dots);
        pager->SetPageCount(3);
        pager->onPageChanged = [this](int p) { told.push_back(p); };
        pager->onSwiping = [this](bool s) { swipes += s ? 1 : 0; };
        strip = &pages;
        runner->Step(1);
    }
    void TearDown() override {
        runner.reset();
        ShellTest::TearDown();
    }

    // A horizontal drag of dx canvas units from a node's centre, then time for the spring.
    void Swipe(const engine::Node& from, float dx, float dy = 0.0f) {
        const float scale = app->GetWorld().GetCanvas().Scale();
        const engine::Vec2 a = runner->ScreenPointOf(from);
        runner->Drag(a, a + engine::Vec2{dx * scale, dy * scale}, 12);
    }
    [[nodiscard]] float StripX() const { return strip->AnchoredPosition().x; }

    std::unique_ptr<engine::HeadlessRunner> runner;
    SwipePager* pager = nullptr;
    engine::Node* strip = nullptr;
    engine::ScrollView* scroll = nullptr;
    std::vector<engine::Node*> items;
    std::vector<engine::Image*> dots;
    std::vector<int> clicks;
    std::vector<int> told;
    int swipes = 0;
};

TEST_F(SwipePagerTest, ASwipeBeyondTheThresholdTurnsOnePageAndAShortOneSpringsBack) {
    struct Case {
        float dx;
        int page;
    };
    // From page 0 on: short of the threshold, just past it, far (still one page), at the end,
    // and back.
    const Case cases[] = {{-99, 0}, {-101, 1}, {-500, 2}, {-300, 2}, {150, 1}, {99, 1}};
    for (const Case& c : cases) {
        Swipe(*items[static_cast<std::size_t>(pager->Page())], c.dx);
        EXPECT_EQ(pager->Page(), c.page) << c.dx;
        EXPECT_FALSE(pager->IsSwiping());
        runner->StepSeconds(0.6);
        EXPECT_TRUE(pager->IsResting()) << c.dx;
        EXPECT_FLOAT_EQ(StripX(), pager->PageX(c.page)) << c.dx;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dots[static_cast<std::size_t>(i)]->GetColor().a,
                      (i == c.page ? pager->activeDotColor : pager->dotColor).a)
                << c.dx << " dot " << i;
    }
    EXPECT_EQ(swipes, 6);
    EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 2, 1, 1}));
    // Every swipe started on an item, and none of them pressed it.
    EXPECT_TRUE(clicks.empty());
}

TEST_F(SwipePagerTest, TheStripFollowsTheDragAndTapsStillReachTheItems) {
    const float scale = app->GetWorld().GetCanvas().Scale();
    const engine::Vec2 a = runner->ScreenPointOf(*items[0]);
    runner->PointerDown(0, a.x, a.y);
    runner->Step(1);
    runner->PointerMove(0, a.x - 30 * scale, a.y);
    runner->Step(1);
    runner->PointerMove(0, a.x - 80 * scale, a.y + 10 * scale);
    runner->Step(1);
    EXPECT_TRUE(pager->IsSwiping());
    EXPECT_NEAR(StripX(), -80.0f, 0.5f);
    EXPECT_FALSE(pager->IsResting());
    runner->PointerUp(0, a.x - 80 * scale, a.y);
    runner->Step(1);
    EXPECT_EQ(pager->Page(), 0);
    EXPECT_FALSE(pager->IsResting());  // springing back
    runner->StepSeconds(0.6);
    EXPECT_TRUE(clicks.empty());

    runner->Tap(a.x, a.y);
    EXPECT_EQ(clicks, std::vector<int>{0});
    // A jitter under the drag threshold is still a tap.
    runner->PointerDown(0, a.x, a.y);
    runner->Step(1);
    runner->PointerMove(0, a.x + 4, a.y);
    runner->Step(1);
    runner->PointerUp(0, a.x + 4, a.y);
    runner->Step(1);
    EXPECT_EQ(clicks, (std::vector<int>{0, 0}));
    EXPECT_EQ(swipes, 1);
}

TEST_F(SwipePagerTest, VerticalDragsStayWithTheListAndFewerPagesClampThePage) {
    const float y0 = scroll->Content().AnchoredPosition().y;
    Swipe(scroll->GetNode(), 20, -250);  // upward
    EXPECT_EQ(pager->Page(), 0);
    EXPECT_FLOAT_EQ(StripX(), 0.0f);
    EXPECT_GT(scroll->Content().AnchoredPosition().y, y0 + 100.0f);
    EXPECT_EQ(swipes, 0);

    pager->SetPage(2, false);
    EXPECT_FLOAT_EQ(StripX(), -1440.0f);
    pager->SetPageCount(2);
    EXPECT_EQ(pager->Page(), 1);
    pager->SetPage(pager->Page(), true);
    runner->StepSeconds(0.6);
    EXPECT_FLOAT_EQ(StripX(), -720.0f);
    // The dots there are stay centred, at their own height.
    EXPECT_FALSE(dots[2]->GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(dots[0]->GetNode().AnchoredPosition().x, -20.0f);
    EXPECT_FLOAT_EQ(dots[1]->GetNode().AnchoredPosition().x, 20.0f);
    EXPECT_FLOAT_EQ(dots[1]->GetNode().AnchoredPosition().y, -450.0f);
    EXPECT_FLOAT_EQ(dots[1]->GetNode().LocalScale().x, 1.25f);
}

}  // namespace
