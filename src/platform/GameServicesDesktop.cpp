/*
 * Runs the leaderboard calls as form posts to the configured server and keeps the name, best
 * scores and device secret in preferences. A public call checks its input, answers at once when no
 * server is configured, and otherwise queues a transfer through Post. Update later polls the
 * transfers and runs the handlers of the finished ones, where Read sorts the reply into done,
 * refused or unreachable. Configure and Activate have to come before Authenticate, and ReportScore
 * takes a score only after a sign-in has succeeded. The queue of pending calls also decides when a
 * requested view may open.
 */
#include "platform/GameServicesDesktop.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Prefs.h"
#include "engine/Random.h"
#include "tables/BoundedJson.h"

namespace platform {

namespace {

// How one server call ended.
struct Outcome {
    // Starts as Unreachable so that Read can return early with the outcome untouched; data is
    // filled only for Done and reason only for Refused.
    enum Kind { Unreachable, Done, Refused } kind = Unreachable;
    nlohmann::json data;
    std::string reason;
};

// Sorts a reply by its status and its JSON envelope. Status 200 with network_result 0 is Done;
// status 200 with network_result 5, or status 403 with a complete envelope, is Refused. A 404 that
// carries an HTML page has no envelope and stays Unreachable, so a stray page is not taken for the
// server's refusal.
Outcome Read(const HttpTransfer& t) {
    Outcome out;
    // No answer, or the server failing on its side: the same as no server for now.
    if (!t.Succeeded() || t.StatusCode() == 0 || t.StatusCode() >= 500) return out;
    auto body = tables::ParseBoundedJson<nlohmann::json>(t.Body());
    if (!body.is_object()) return out;
    auto result = body.find("network_result");
    auto data = body.find("data");
    if (result == body.end() || !result->is_number_integer() || data == body.end() || !data->is_object()) return out;
    if (t.StatusCode() == 200 && result->get<long>() == 0) {
        out.kind = Outcome::Done;
        out.data = *data;
        return out;
    }
    out.kind = Outcome::Refused;
    // The message is optional: without one the reason stays empty and SetDisplayName uses its own
    // text.
    if (auto m = data->find("message"); m != data->end() && m->is_string())
        out.reason = m->get<std::string>().substr(0, 200);
    return out;
}

// A line is taken whole or not at all: one missing member, wrong type or number out of range gives
// none.
std::optional<LeaderboardLine> ReadLine(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto rank = j.find("rank");
    auto name = j.find("name");
    auto score = j.find("score");
    if (rank == j.end() || !rank->is_number_integer() || name == j.end() || !name->is_string() ||
        score == j.end() || !score->is_number_integer())
        return std::nullopt;
    long r = rank->get<long>();
    long s = score->get<long>();
    // Places start at 1, so 0 is rejected. The upper bound on the rank keeps the cast to int below
    // from overflowing, and the score bound equals the cap ReportScore puts on stored scores.
    if (r < 1 || r > 100'000'000 || s < 0 || s > 1'000'000'000) return std::nullopt;
    // A name longer than the rules allow is cut, so one line never widens the view.
    return LeaderboardLine{static_cast<int>(r), name->get<std::string>().substr(0, 4 * GameServicesDesktop::NAME_LONGEST), s};
}

// Compares ranges directly instead of using isalnum, so the locale plays no part and the bytes of
// a non-ASCII character match nothing.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
           c == '-' || c == '.';
}

}  // namespace

void GameServicesDesktop::Configure(Config c) {
    config = std::move(c);
    // Post appends paths directly, so a base ending in "/api" becomes "/api/". An empty base stays
    // empty, because HasServer reads that as no server.
    if (!config.serverBase.empty() && config.serverBase.back() != '/') config.serverBase += '/';
}

std::optional<std::string> GameServicesDesktop::NameProblem(const std::string& name) {
    // Sizes count bytes, which equal characters for the ASCII names that pass the check below.
    if (name.size() < NAME_SHORTEST) return "A name needs at least 3 characters.";
    if (name.size() > NAME_LONGEST) return "A name has at most 20 characters.";
    if (!std::all_of(name.begin(), name.end(), IsNameChar))
        return "Use letters, digits, spaces, '_', '-' or '.'.";
    // front() and back() need a non-empty string, which the length check above guarantees.
    if (name.front() == ' ' || name.back() == ' ' || name.find("  ") != std::string::npos)
        return "No spaces at the ends or two in a row.";
    return std::nullopt;
}

std::string GameServicesDesktop::FriendlyName(engine::Random& random) {
    // Both tables hold 12 words, the bound passed to Range below; change them together. The words
    // have at most 6 letters, so a generated name such as "Bright Falcon 42" (16 characters)
    // passes NameProblem.
    static constexpr const char* FIRST[] = {"Brave", "Clever", "Lucky", "Swift", "Sunny", "Quiet",
                                            "Bold",  "Merry",  "Keen",  "Calm",  "Witty", "Bright"};
    static constexpr const char* SECOND[] = {"Otter", "Falcon", "Badger", "Panda", "Heron", "Lynx",
                                             "Fox",   "Robin",  "Koala",  "Puffin", "Gecko", "Bison"};
    std::string name = FIRST[random.Range(0, 12)];
    name += ' ';
    name += SECOND[random.Range(0, 12)];
    name += ' ';
    name += std::to_string(random.Range(10, 100));
    return name;
}

std::string GameServicesDesktop::DisplayName() const {
    return config.prefs ? config.prefs->GetString(PREF_NAME, "") : std::string();
}

std::string GameServicesDesktop::Secret() const {
    return config.secretPrefs ? config.secretPrefs->GetString(PREF_SECRET, "") : std::string();
}

// Writes a generated name only when none is stored, so a name the player chose is never replaced
// here.
void GameServicesDesktop::EnsureName() {
    if (!config.prefs || !DisplayName().empty()) return;
    engine::Random fallback(0x7e55a);
    config.prefs->SetString(PREF_NAME, FriendlyName(config.random ? *config.random : fallback));
}

long GameServicesDesktop::OwnBest(const std::string& leaderboardId) const {
    if (!config.prefs) return 0;
    // A missing or negative stored value counts as 0.
    return std::max(0, config.prefs->GetInt(PREF_BEST_PREFIX + leaderboardId, 0));
}

void GameServicesDesktop::Post(const std::string& path, std::vector<std::pair<std::string, std::string>> fields,
                               std::function<void(const HttpTransfer&)> onDone) {
    auto request = HttpRequest::Post(config.serverBase + path);
    for (auto& [k, v] : fields) request.AddField(k, std::move(v));
    // The second limit covers the whole call, connecting included: with the default of 10 seconds,
    // 10 to connect and 20 in all.
    request.SetTimeouts(config.timeoutSeconds, config.timeoutSeconds * 2);
    // The longest answer is 50 short lines.
    request.maxBodyBytes = 64 * 1024;
    // The handler is stored, not run, even if the transfer has already failed; it runs from a
    // later Update.
    pending.push_back({http.Start(request), std::move(onDone)});
}

void GameServicesDesktop::CancelAll() {
    pending.clear();
    viewWaiting.reset();
    // Has to be cleared along with pending: a leftover entry would make Authenticate believe a
    // sign-in is still on its way, and later callers would wait forever.
    signInWaiting.clear();
    http.AbortAll();
}

void GameServicesDesktop::Update() {
    if (pending.empty()) {
        if (viewWaiting) {
            // The id is taken out before the view opens, so a request made from inside onShowView
            // is not wiped by the reset.
            std::string id = std::move(*viewWaiting);
            viewWaiting.reset();
            if (onShowView) onShowView(id);
        }
        return;
    }
    http.Poll();
    // Answers may start further calls; those wait for the next frame.
    std::deque<Pending> waiting;
    // Handlers may call Post, which appends to pending. Walking a separate queue keeps that from
    // disturbing the loop; unfinished calls go back into pending for the next frame.
    waiting.swap(pending);
    for (auto& p : waiting) {
        if (!p.transfer->IsDone()) {
            pending.push_back(std::move(p));
            continue;
        }
        try {
            if (p.onDone) p.onDone(*p.transfer);
        } catch (const std::exception&) {
            // A broken answer handler must not stop the other answers.
        }
    }
}

// Sends the stored secret if there is one; without it the request is a first registration. A call
// that got no usable answer reaches next with both ok and refused false.
void GameServicesDesktop::ServerSignIn(const std::string& name,
                                       std::function<void(bool ok, bool refused, std::string reason)> next) {
    std::vector<std::pair<std::string, std::string>> fields = {
        {"device_id", config.deviceId ? config.deviceId() : std::string()}, {"name", name}};
    if (auto secret = Secret(); !secret.empty()) fields.emplace_back("secret", secret);
    Post("leaderboard/sign_in", std::move(fields), [this, next](const HttpTransfer& t) {
        Outcome o = Read(t);
        if (o.kind == Outcome::Done) {
            // Stored before next runs, because ReportScore goes straight on to SubmitBest, which
            // reads the secret back from preferences.
            if (auto s = o.data.find("secret"); s != o.data.end() && s->is_string() && config.secretPrefs &&
                                                s->get<std::string>().size() <= 256)
                config.secretPrefs->SetString(PREF_SECRET, s->get<std::string>());
        }
        if (next) next(o.kind == Outcome::Done, o.kind == Outcome::Refused, o.reason);
    });
}

void GameServicesDesktop::Authenticate(Answer onAnswer) {
    if (!activated) {
        if (onAnswer) onAnswer(false);
        return;
    }
    // Comes first because the sign-in sends the display name, and the on-device path needs one
    // too.
    EnsureName();
    if (!HasServer()) {
        signedIn = true;
        if (onAnswer) onAnswer(true);
        return;
    }
    // A non-empty list is the mark that a sign-in is on its way. That is why even an empty
    // callback is pushed below.
    const bool inFlight = !signInWaiting.empty();
    signInWaiting.push_back(std::move(onAnswer));
    if (inFlight) return;
    ServerSignIn(DisplayName(), [this](bool, bool refused, const std::string&) {
        // Refused (this device's secret does not match): not signed in. No answer: signed in on
        // the device, the server is tried again with the next score.
        signedIn = !refused;
        // Emptied before the answers run, so an answer that calls Authenticate again starts a new
        // sign-in instead of joining the one that just ended.
        std::vector<Answer> answers;
        answers.swap(signInWaiting);
        for (auto& answer : answers)
            if (answer) answer(signedIn);
    });
}

void GameServicesDesktop::ReportScore(long score, const std::string& leaderboardId, Answer onAnswer) {
    if (!signedIn || leaderboardId.empty() || score < 0) {
        if (onAnswer) onAnswer(false);
        return;
    }
    // The best is stored before any network step, so a failed call loses nothing. A score of
    // 2,000,000,000 is stored as 1,000,000,000, which fits an int.
    if (config.prefs && score > OwnBest(leaderboardId))
        config.prefs->SetInt(PREF_BEST_PREFIX + leaderboardId, static_cast<int>(std::min(score, 1'000'000'000L)));
    if (!HasServer()) {
        if (onAnswer) onAnswer(true);  // kept on the device
        return;
    }
    // No secret means this device has not registered yet, as after an on-device sign-in while the
    // server was down. It registers first and submits only if that succeeds.
    if (Secret().empty()) {
        ServerSignIn(DisplayName(), [this, leaderboardId, onAnswer](bool ok, bool refused, const std::string&) {
            if (ok) {
                SubmitBest(leaderboardId, onAnswer);
            } else if (onAnswer) {
                // No answer still counts as success, since the score is kept on the device; only a
                // refusal reports failure.
                onAnswer(!refused);
            }
        });
        return;
    }
    SubmitBest(leaderboardId, onAnswer);
}

void GameServicesDesktop::SubmitBest(const std::string& leaderboardId, Answer onAnswer) {
    // Sends the stored best, not the score just played: with 900 kept from an offline game and 700
    // played now, 900 goes out.
    long best = OwnBest(leaderboardId);
    Post("leaderboard/submit",
         {{"device_id", config.deviceId ? config.deviceId() : std::string()},
          {"secret", Secret()},
          {"leaderboard_id", leaderboardId},
          {"score", std::to_string(best)}},
         [this, leaderboardId, best, onAnswer](const HttpTransfer& t) {
             Outcome o = Read(t);
             if (o.kind == Outcome::Done && config.prefs)
                 config.prefs->SetInt(PREF_SENT_PREFIX + leaderboardId, static_cast<int>(best));
             // Unreachable: kept on the device for the next call.
             if (onAnswer) onAnswer(o.kind != Outcome::Refused);
         });
}

void GameServicesDesktop::ShowLeaderboardUI(const std::string& leaderboardId) {
    if (!pending.empty()) {
        viewWaiting = leaderboardId;
        return;
    }
    if (onShowView) onShowView(leaderboardId);
}

void GameServicesDesktop::FetchLeaderboard(const std::string& leaderboardId, const std::string& period,
                                           PageAnswer onAnswer) {
    // Runs when the page is needed, so after a failed call it shows the name and best of that
    // moment. Rank 0 means the place is unknown.
    auto offlinePage = [this, leaderboardId, period] {
        LeaderboardPage page;
        page.period = period;
        page.own = LeaderboardLine{0, DisplayName(), OwnBest(leaderboardId)};
        return page;
    };
    if (!HasServer() || leaderboardId.empty()) {
        if (onAnswer) onAnswer(offlinePage());
        return;
    }
    Post("leaderboard/top",
         {{"device_id", config.deviceId ? config.deviceId() : std::string()},
          {"leaderboard_id", leaderboardId},
          {"period", period},
          {"count", std::to_string(TOP_COUNT)}},
         [offlinePage, period, onAnswer](const HttpTransfer& t) {
             Outcome o = Read(t);
             if (o.kind != Outcome::Done) {
                 if (onAnswer) onAnswer(offlinePage());
                 return;
             }
             LeaderboardPage page;
             page.online = true;
             page.period = period;
             if (auto e = o.data.find("entries"); e != o.data.end() && e->is_array())
                 for (const auto& line : *e) {
                     // Counts accepted lines, so a malformed entry is skipped without using up one
                     // of the 50 places.
                     if (page.lines.size() >= static_cast<std::size_t>(TOP_COUNT)) break;
                     if (auto l = ReadLine(line)) page.lines.push_back(*l);
                 }
             // A null or malformed own entry leaves page.own empty while the rest of the page
             // still shows.
             if (auto own = o.data.find("own"); own != o.data.end()) page.own = ReadLine(*own);
             if (onAnswer) onAnswer(page);
         });
}

void GameServicesDesktop::SetDisplayName(const std::string& name, NameAnswer onAnswer) {
    if (auto problem = NameProblem(name)) {
        if (onAnswer) onAnswer(false, *problem);
        return;
    }
    // Kept apart from the checks because the name may be stored only once nothing has refused it;
    // until then the old name stays in use.
    auto keep = [this, name] {
        if (config.prefs) config.prefs->SetString(PREF_NAME, name);
    };
    if (!HasServer()) {
        keep();
        if (onAnswer) onAnswer(true, "");
        return;
    }
    // Only a refusal rejects the name. If the server does not answer, the name is stored anyway
    // and goes out with the next sign-in.
    ServerSignIn(name, [keep, onAnswer](bool, bool refused, const std::string& reason) {
        if (refused) {
            if (onAnswer) onAnswer(false, reason.empty() ? "The server refused that name." : reason);
            return;
        }
        keep();
        if (onAnswer) onAnswer(true, "");
    });
}

}  // namespace platform
