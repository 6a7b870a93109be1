/*
 * Sends the levels of a pack to the server one request at a time and reports how each one fared.
 * Build sets up the hidden progress bar and result panel; Begin, or Run inside another routine,
 * then carries out an upload. LoadTable and SendLevel each clear the answered flag, send a request
 * and wait until its callback sets the flag or Dropped finds that no answer can come. These steps
 * share the answer and the running result, which is why a second upload is turned away while one
 * runs. A run that has started ends in Finish, whether it succeeded or not.
 */
#include "editor/EditorPackUpload.h"

#include <algorithm>

#include "editor/LevelCreator.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "platform/HttpClient.h"
#include "server/NetRequests.h"
#include "server/NetworkManager.h"
#include "shell/UiBuild.h"

namespace {

constexpr engine::Color BAR_BACK = engine::Color::FromHex(0x3a4a72);
constexpr engine::Color UPLOAD_ERROR = engine::Color::FromHex(0xff9a8f);
constexpr const char* UNREACHABLE = "the server could not be reached";
// The result panel lists this many refused levels, then how many more there are.
// The result list: one row a line, two text lines high (a long reason wraps once).
constexpr float LIST_WIDTH = 664.0f;
constexpr float ROW_HEIGHT = 56.0f;

}  // namespace

EditorPackUpload& EditorPackUpload::Build(engine::Node& parent, LevelCreator& editor) {
    engine::Node& root = parent.CreateChild("PackUpload");
    root.Stretch();
    auto& upload = root.AddComponent<EditorPackUpload>();
    upload.editor = &editor;

    engine::Node& bar = root.CreateChild("Progress");
    UiBuild::Place(bar, {704, 6}, {0, -475.5f});  // in the gap between the upload buttons and the console
    bar.AddComponent<engine::Image>().SetSprite("white");
    bar.GetComponent<engine::Image>()->SetColor(BAR_BACK);
    engine::Node& fill = bar.CreateChild("Fill");
    fill.Stretch();
    auto& fillImage = fill.AddComponent<engine::Image>();
    fillImage.SetSprite("white");
    fillImage.SetColor(UiBuild::SUCCESS);
    // The fill amount, from 0 to 1, is the share of the bar's width that shows, so progress needs
    // no resizing.
    fillImage.SetFillMethod(engine::Image::FillMethod::Horizontal);
    fillImage.SetFillAmount(0.0f);
    bar.SetActive(false);
    upload.progressBar = &bar;
    upload.progressFill = &fillImage;

    engine::Node& panel = UiBuild::Panel(root, {704, 460}, {0, 185}, UiBuild::PANEL, true);
    panel.SetName("Result");
    engine::Text& text = UiBuild::Label(panel, "", 24, {LIST_WIDTH, 40}, {0, 195}, UiBuild::TEXT_DARK, true);
    text.SetAlignment(engine::TextAlign::Left);
    upload.resultText = &text;
    // Every refused level with its reason, however many: the list scrolls.
    engine::Node& view = UiBuild::Place(panel.CreateChild("Refused"), {LIST_WIDTH, 320}, {0, 10});
    upload.refusedList = &view.AddComponent<engine::ScrollView>();
    // The button's callback holds a weak reference, so a press after this component is gone does
    // nothing.
    engine::Weak<EditorPackUpload> self(&upload);
    UiBuild::ButtonWithLabel(panel, "Close", {160, 56}, {0, -190}, UiBuild::SECONDARY,
                             [self] {
                                 if (EditorPackUpload* u = self.Get()) u->CloseResult();
                             },
                             24)
        .GetNode()
        .SetName("Close");
    panel.SetActive(false);
    upload.resultPanel = &panel;
    return upload;
}

bool EditorPackUpload::Begin(What what) {
    // Run makes the same check, but a routine cannot tell the caller that it was turned away; this
    // one can.
    if (running) return false;
    routine = StartRoutine(Run(std::move(what)));
    return true;
}

void EditorPackUpload::CloseResult() {
    if (engine::Node* panel = resultPanel.Get()) panel->SetActive(false);
}

// Builds the rows to send. The list is empty when the editor or pack is gone, the level index is
// out of range or the pack id is not a number, and Run then finishes with a total of 0.
std::vector<GameTableData> EditorPackUpload::Rows(const What& what) const {
    LevelCreator* e = editor.Get();
    EditorPack* pack = e ? e->packs.packData.GetPack(what.packId) : nullptr;
    if (!pack) return {};
    auto gid = [e](int pid, int lid) { return e->uploadGids.GidOf(pid, lid); };
    std::vector<GameTableData> rows;
    // A single level is sent whatever lidLimit says; the limit applies to whole packs, where a
    // limit of 20 still lets lid 20 through.
    if (what.levelIndex) {
        const auto& levels = pack->Levels(false);
        if (*what.levelIndex < 0 || static_cast<std::size_t>(*what.levelIndex) >= levels.size()) return {};
        if (auto row = EditorPackData::LevelToTableData(*pack, *levels[static_cast<std::size_t>(*what.levelIndex)], gid))
            rows.push_back(std::move(*row));
        return rows;
    }
    if (auto all = EditorPackData::PackToTableData(*pack, gid))
        for (auto& r : *all)
            if (r.lid <= what.lidLimit) rows.push_back(std::move(r));
    return rows;
}

bool EditorPackUpload::Dropped() const {
    // Answers are handed over as they arrive: with nothing left in flight and no answer, the
    // transport dropped the request (no server, a failed connection, or the offline setting).
    NetworkManager* network = ServiceRegistry::Get<NetworkManager>();
    // The answered flag is tested first, because once an answer has arrived nothing need be in
    // flight any more, and that must not look like a dropped request.
    return !answered && (!network || network->InFlightCount() == 0);
}

engine::Routine EditorPackUpload::LoadTable() {
    // Cleared before the request goes out, so that an earlier answer cannot end this wait.
    answered = false;
    engine::Weak<EditorPackUpload> self(this);
    (void)NetRequestLoadGameTable::Request(
        [self](const ResPacketLoadGameTable* res) {
            EditorPackUpload* u = self.Get();
            if (!u) return;
            u->answered = true;
            u->answer = UploadAnswer::Of(res);
            // The editor gets the table before the wait ends, so Run builds its rows with the gids
            // as they stand after this call.
            if (LevelCreator* e = u->editor.Get()) e->OnResLoadFromServer(res);
        },
        0, this);
    co_await engine::Until([this] { return answered || Dropped(); });
}

// The row is held by reference across the wait, so the caller must keep it alive until this
// routine ends. Run does so by awaiting it while its own list of rows exists.
engine::Routine EditorPackUpload::SendLevel(const GameTableData& row) {
    answered = false;
    answer.reset();
    LevelCreator* e = editor.Get();
    // Decided at each sending, a repeat after a wait included: a gid the server already holds goes
    // as an update, any other as an insert.
    const std::string type = e && e->uploadGids.OnServer(row.gid) ? "update" : "insert";
    engine::Weak<EditorPackUpload> self(this);
    (void)NetRequestSaveGameTable::Request(
        [self](const ResPacketSaveGameTable* res) {
            EditorPackUpload* u = self.Get();
            if (!u) return;
            u->answered = true;
            u->answer = UploadAnswer::Of(res);
        },
        row, type, this);
    co_await engine::Until([this] { return answered || Dropped(); });
}

// Gives every row from this position on the same reason: with 5 rows and position 2, three
// refusals are added. This keeps accepted plus refused equal to the total when a run stops early.
void EditorPackUpload::RefuseRest(const std::vector<GameTableData>& rows, std::size_t from, const std::string& reason) {
    for (std::size_t i = from; i < rows.size(); ++i) result.refusals.push_back({rows[i].lid, reason});
}

// Takes its request by value because the routine goes on after the caller's own variables may be
// gone.
engine::Routine EditorPackUpload::Run(What what) {
    if (running) co_return;
    running = true;
    result = PackUploadResult{};
    result.packId = what.packId;
    CloseResult();
    ShowProgress();
    const std::string address = NetworkManager::Instance().URL;
    if (!platform::HttpClient::IsAbsoluteHttpUrl(address)) {
        // Nothing goes out to an address that would be guessed into a look-up.
        const auto rows = Rows(what);
        // The rows are built here only to count them and list each level as refused.
        result.total = static_cast<int>(rows.size());
        RefuseRest(rows, 0, "nothing sent: the server address \"" + address + "\" is not an absolute http(s) URL");
        Finish();
        co_return;
    }
    co_await LoadTable();
    // Built after the table has been read, since each row's gid comes from the editor's lookup at
    // this moment.
    const auto rows = Rows(what);
    result.total = static_cast<int>(rows.size());
    if (!answered) {
        RefuseRest(rows, 0, UNREACHABLE);
        Finish();
        co_return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GameTableData& row = rows[i];
        double waited = 0.0;
        // Levels are counted as sent, not requests: a level sent four times adds one.
        bool counted = false;
        for (;;) {
            co_await SendLevel(row);
            if (!counted) ++result.sent;
            counted = true;
            if (!answered) break;
            // The limit is tested before a wait, so the last wait may run past it. With waits of
            // 250 seconds, the level is sent again after 250, 500 and 750 seconds in all, and the
            // next such answer ends it because 750 is over 600. It is then listed as refused with
            // that answer's reason.
            if (answer->kind != UploadAnswer::Kind::Retry || waited >= MAX_WAIT_PER_LEVEL_SECONDS) break;
            waited += answer->retrySeconds;
            co_await engine::Seconds(answer->retrySeconds);
        }
        if (!answered) {
            // A lost connection ends the whole run: this level and those behind it are refused
            // without further tries, though this one has been counted as sent.
            RefuseRest(rows, i, UNREACHABLE);
            break;
        }
        if (answer->kind == UploadAnswer::Kind::Accepted) {
            ++result.accepted;
            if (LevelCreator* e = editor.Get()) e->MarkUploaded(row);
        } else {
            result.refusals.push_back({row.lid, answer->reason});
        }
        ShowProgress();
    }
    Finish();
}

void EditorPackUpload::ShowProgress() {
    if (engine::Node* bar = progressBar.Get()) bar->SetActive(running);
    // Refused levels count as done too: 3 accepted and 1 refused out of 8 fill half the bar.
    // Before the total is known the bar stays empty and the console is left alone.
    const int done = result.accepted + static_cast<int>(result.refusals.size());
    if (engine::Image* fill = progressFill.Get())
        fill->SetFillAmount(result.total > 0 ? static_cast<float>(done) / static_cast<float>(result.total) : 0.0f);
    if (LevelCreator* e = editor.Get(); e && running && result.total > 0)
        e->SetConsole("Uploading pack " + result.packId + ": " + std::to_string(done) + " of " +
                      std::to_string(result.total) + " answered");
}

void EditorPackUpload::ListRefusals() {
    engine::ScrollView* list = refusedList.Get();
    if (!list) return;
    engine::Node& content = list->Content();
    while (content.ChildCount() > 0) {
        engine::Node& row = content.Child(content.ChildCount() - 1);
        // Detached before it is destroyed, because the loop ends only when the content's child
        // count has fallen to 0.
        row.SetParent(nullptr, false);
        row.Destroy();
    }
    const auto lines = result.RefusalLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        engine::Node& row = content.CreateChild("Row" + std::to_string(i));
        row.SetAnchors({0, 1}, {0, 1});
        row.SetPivot({0, 1});
        row.SetSizeDelta({LIST_WIDTH, ROW_HEIGHT});
        // Rows hang from the top left corner, so y runs downwards as negative numbers: row 2 sits
        // at -112.
        row.SetAnchoredPosition({0, -ROW_HEIGHT * static_cast<float>(i)});
        engine::Text& text = UiBuild::Label(row, lines[i], 20, {LIST_WIDTH - 8, ROW_HEIGHT}, {0, 0}, UiBuild::TEXT_DARK);
        text.SetWrap(true);
        text.SetAlignment(engine::TextAlign::Left);
    }
    // The content has to be as high as its rows for the list to scroll: 10 rows make 560, more
    // than the view's 320.
    content.SetSizeDelta({LIST_WIDTH, ROW_HEIGHT * static_cast<float>(lines.size())});
    list->SetVerticalNormalizedPosition(1.0f);
}

void EditorPackUpload::Finish() {
    // Cleared first, so that ShowProgress hides the bar and writes no progress line, and so that a
    // listener called at the end can start the next upload.
    running = false;
    ShowProgress();
    if (engine::Text* t = resultText.Get())
        t->SetText("Pack " + result.packId + ": " + std::to_string(result.sent) + " sent, " +
                   std::to_string(result.accepted) + " accepted, " + std::to_string(result.refusals.size()) +
                   " refused (of " + std::to_string(result.total) + ")");
    ListRefusals();
    if (engine::Node* panel = resultPanel.Get()) panel->SetActive(true);
    if (LevelCreator* e = editor.Get()) {
        if (result.AllAccepted())
            e->SetConsole("Uploaded pack " + result.packId + ": " + result.Summary());
        else
            e->SetConsole("Upload of pack " + result.packId + " incomplete: " + result.Summary(), UPLOAD_ERROR);
    }
    // Comes last, when the panel and console already show this result. The listener gets a
    // reference to the stored result, which the next run clears, so it should copy what it wants
    // to keep.
    if (onFinished) onFinished(result);
}
