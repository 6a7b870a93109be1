/*
 * Shows a leaderboard with two tabs, a scrolling list and a separate line for the player. Build
 * creates the fixed parts, and SelectPeriod marks the tab and asks the services layer for that
 * period's page. The answer comes back through a callback to ShowPage, which rebuilds the rows
 * from nothing. The services layer has to be set before a period is selected, or the popup shows
 * its offline state.
 */
#include "progression/PopupLeaderboard.h"

#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/RectMask.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "platform/GameServicesDesktop.h"
#include "progression/PopupSignIn.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

namespace {
constexpr float ROW_HEIGHT = 62.0f;
constexpr float LIST_WIDTH = 560.0f;
constexpr float LIST_HEIGHT = 580.0f;
// Rows alternate PANEL and this slightly darker tint, light enough that SECONDARY, PRIMARY and
// ACCENT_TEXT keep 4.5:1 on it (and on the own line's blue tint).
constexpr engine::Color ROW_TINT = engine::Color::FromHex(0xf0f4fc);
constexpr engine::Color OWN_TINT = engine::Color::FromHex(0xebf2fe);

engine::Text& Cell(engine::Node& row, const std::string& text, float width, float x, bool bold,
                   engine::Color color = UiBuild::TEXT_DARK) {
    return UiBuild::Label(row, text, 28, {width, ROW_HEIGHT}, {x, 0}, color, bold);
}

void FillRow(engine::Node& row, const platform::LeaderboardLine& line, bool own) {
    // A rank of 0 or below means unranked and shows as a dash.
    Cell(row, line.rank > 0 ? "#" + std::to_string(line.rank) : "-", 90, -230, true,
         own ? UiBuild::PRIMARY : UiBuild::SECONDARY)
        .GetNode()
        .SetName("Rank");
    engine::Text& name = Cell(row, line.name, 320, -20, own);
    name.SetTranslatable(false);  // a player's name, shown as they chose it
    name.GetNode().SetName("Name");
    Cell(row, std::to_string(line.score), 120, 215, true, UiBuild::ACCENT_TEXT).GetNode().SetName("Score");
}
}  // namespace

engine::Node& PopupLeaderboard::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupLeaderboard");
    PopupLeaderboard& popup = root.AddComponent<PopupLeaderboard>();
    // Every callback below goes through this weak reference, so a click that outlives the popup
    // finds null and does nothing.
    engine::Weak<PopupLeaderboard> weak(&popup);
    engine::Node& card = UiBuild::Panel(root, {640, 1060});
    card.SetName("Card");
    UiBuild::Icon(card, "icon_leaderboard", {84, 84}, {-200, 455}, UiBuild::PRIMARY);
    UiBuild::Label(card, "Leaderboard", 48, {400, 70}, {30, 455}, UiBuild::TEXT_DARK, true);
    UiBuild::IconButton(card, "icon_close", {84, 84}, {282, 492}, UiBuild::DANGER, [weak] {
        if (PopupLeaderboard* p = weak.Get()) p->OnEventClose();
    }).GetNode().SetName("ButtonClose");

    auto& today = UiBuild::ButtonWithLabel(card, "Today", {260, 80}, {-135, 355}, UiBuild::SECONDARY, [weak] {
        if (PopupLeaderboard* p = weak.Get()) p->SelectPeriod("today");
    });
    today.GetNode().SetName("ButtonToday");
    auto& all = UiBuild::ButtonWithLabel(card, "All Time", {260, 80}, {135, 355}, UiBuild::PRIMARY, [weak] {
        if (PopupLeaderboard* p = weak.Get()) p->SelectPeriod("all");
    });
    all.GetNode().SetName("ButtonAllTime");
    // Kept so that SelectPeriod can recolour both tabs.
    popup.todayButton = &today;
    popup.allButton = &all;

    // Two lines of room: the offline message wraps rather than shrinking out of reach.
    auto& status = UiBuild::Label(card, "Loading...", 28, {560, 72}, {0, 272}, UiBuild::SECONDARY);
    status.SetBestFit(24.0f);
    status.GetNode().SetName("Status");
    popup.statusText = &status;

    engine::Node& listNode = UiBuild::Place(card.CreateChild("List"), {LIST_WIDTH, LIST_HEIGHT}, {0, -60});
    // Clips the rows to the list's frame while they scroll.
    listNode.AddComponent<engine::RectMask>();
    auto& hit = listNode.AddComponent<engine::Image>();
    hit.SetSprite("white");
    hit.SetColor(UiBuild::PANEL);
    auto& scroll = listNode.AddComponent<engine::ScrollView>();
    scroll.SetHorizontal(false);
    popup.list = &scroll;

    // The player's own line, always in view.
    engine::Node& own = UiBuild::Place(card.CreateChild("Own"), {LIST_WIDTH, ROW_HEIGHT + 10}, {0, -395});
    auto& ownBack = own.AddComponent<engine::Image>();
    ownBack.SetSprite("white");
    ownBack.SetColor(OWN_TINT);
    auto& ownText = UiBuild::Label(own, "", 28, {LIST_WIDTH - 20, ROW_HEIGHT}, {0, 0}, UiBuild::TEXT_DARK, true);
    ownText.GetNode().SetName("OwnLine");
    popup.ownText = &ownText;

    UiBuild::ButtonWithLabel(card, "Change Name", {300, 80}, {0, -475}, UiBuild::PRIMARY, [weak] {
        PopupLeaderboard* p = weak.Get();
        // Changing the name goes through the services layer, so without one the button does
        // nothing. Whatever the sign-in popup reports, the current period is then fetched again,
        // so that the rows and the own line are up to date. The popup is looked up anew at that
        // point because it may have gone in the meantime.
        if (!p || !p->services.Get()) return;
        (void)PopupSignIn::Open(*p->services.Get(), [weak](bool, const EventData&) {
            if (PopupLeaderboard* again = weak.Get()) again->SelectPeriod(again->period);
        });
    }).GetNode().SetName("ButtonName");
    return root;
}

// The first data item, if it is a string, names the leaderboard; otherwise the id set before
// stays. If the services layer is not set yet, nothing is fetched here and the status keeps its
// text until SelectPeriod runs.
void PopupLeaderboard::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    if (!inData.empty() && inData[0].Is<std::string>()) leaderboardId = inData[0].Get<std::string>();
    // Opened through the game services, which hand over their layer and then ask for the page.
    if (services.Get()) SelectPeriod(period);
}

void PopupLeaderboard::SelectPeriod(const std::string& which) {
    // Anything other than "today" counts as "all", so one of the two tabs is always lit. The
    // argument can be the period member itself, as in OnShow, so it must not be read after this
    // assignment.
    period = which == "today" ? "today" : "all";
    if (engine::Button* b = todayButton.Get())
        b->GetNode().GetComponent<engine::Image>()->SetColor(period == "today" ? UiBuild::PRIMARY : UiBuild::SECONDARY);
    if (engine::Button* b = allButton.Get())
        b->GetNode().GetComponent<engine::Image>()->SetColor(period == "all" ? UiBuild::PRIMARY : UiBuild::SECONDARY);
    if (engine::Text* t = statusText.Get()) t->SetText("Loading...");
    platform::GameServicesDesktop* layer = services.Get();
    if (!layer) {
        // An offline page with no lines and no own score clears the list and explains why, instead
        // of leaving "Loading..." on screen.
        ShowPage({false, period, {}, std::nullopt});
        return;
    }
    engine::Weak<PopupLeaderboard> weak(this);
    // A copy, because the period member can change while the request is under way.
    std::string asked = period;
    // Answers are matched by period only. After a quick today, all, today, both answers for today
    // are accepted and the later one to arrive stays on screen.
    layer->FetchLeaderboard(leaderboardId, period, [weak, asked](const platform::LeaderboardPage& page) {
        PopupLeaderboard* p = weak.Get();
        // A late answer for the other tab is dropped.
        if (p && p->period == asked) p->ShowPage(page);
    });
}

void PopupLeaderboard::ShowPage(const platform::LeaderboardPage& page) {
    if (engine::Text* t = statusText.Get()) {
        // Tested before the empty case, since an offline page can have no lines either and would
        // then claim that there are no scores.
        if (!page.online)
            t->SetText("Offline: the leaderboard shows when the server can be reached.");
        else if (page.lines.empty())
            t->SetText(page.period == "today" ? "No scores yet today." : "No scores yet.");
        else
            t->SetText(page.period == "today" ? "Best of today" : "Best of all time");
    }
    if (engine::Text* own = ownText.Get()) {
        if (page.own) {
            // A player without a rank gets the words "Your score" in its place.
            std::string rank = page.own->rank > 0 ? "#" + std::to_string(page.own->rank) : "Your score";
            own->SetText(rank + "   " + page.own->name + "   " + std::to_string(page.own->score));
        } else {
            own->SetText("Your score shows here once it is in.");
        }
    }
    engine::ScrollView* scroll = list.Get();
    // The status and own line are already updated by now; only the rows need the list.
    if (!scroll) return;
    engine::Node& content = scroll->Content();
    while (content.ChildCount() > 0) {
        engine::Node& child = content.Child(content.ChildCount() - 1);
        // The loop ends when the child count reaches 0. Detaching lowers the count at once,
        // whenever Destroy itself takes effect; without it the loop could meet the same child
        // again.
        child.SetParent(nullptr, false);
        child.Destroy();
    }
    // Serves as the row's number in its name, its position and its stripe, and ends as the count
    // that sizes the content.
    rowsShown = 0;
    for (const auto& line : page.lines) {
        engine::Node& row = content.CreateChild("Row" + std::to_string(rowsShown));
        // Anchor and pivot are both the top left corner, so rows are placed downward with negative
        // y: row 2 sits at -124.
        row.SetAnchors({0, 1}, {0, 1});
        row.SetPivot({0, 1});
        row.SetSizeDelta({LIST_WIDTH, ROW_HEIGHT});
        row.SetAnchoredPosition({0, -ROW_HEIGHT * static_cast<float>(rowsShown)});
        auto& back = row.AddComponent<engine::Image>();
        back.SetSprite("white");
        // The player's row is recognised by rank, not by name.
        const bool mine = page.own && page.own->rank == line.rank;
        // The own tint wins over the stripes; otherwise odd rows are tinted and even ones take the
        // panel colour.
        back.SetColor(mine ? OWN_TINT : (rowsShown % 2 ? ROW_TINT : UiBuild::PANEL));
        FillRow(row, line, mine);
        ++rowsShown;
    }
    // The content is as tall as its rows, which sets how far the list scrolls: 20 rows make 1240
    // units in a 580 unit frame.
    content.SetSizeDelta({LIST_WIDTH, ROW_HEIGHT * static_cast<float>(rowsShown)});
    // A new page starts at the top. The size is set first because a normalised position is
    // relative to the content's height.
    scroll->SetVerticalNormalizedPosition(1.0f);
}

// The callback is copied and the member cleared before closing, so a second close cannot report
// twice. It runs last, from the local copy, and so does not depend on what closing did to the
// popup.
void PopupLeaderboard::OnEventClose() {
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(true, {});
}
