// The browser's HttpClient against the test's loopback server (serve.mjs, same origin): the same
// states and answers the desktop client gives. Each case starts its requests, the page's frames
// poll the client, and the case's checks run once its transfers have ended. The outcome goes to
// Module.tessaraHttpResult as JSON: {"done": true, "failures": [...]}.
#include <emscripten.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/HttpClient.h"

namespace {

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpState;
using platform::HttpTransfer;

// The two halves are tied by position: `check` receives the same vector that `start` returned, so
// t[0] is the first request started and t[1] the second. A case that starts fewer transfers than
// its check indexes would read past the end.
struct Case {
    std::string name;
    std::function<std::vector<std::shared_ptr<HttpTransfer>>(HttpClient&)> start;
    // Answers the failures seen in the ended transfers.
    std::function<std::vector<std::string>(const std::vector<std::shared_ptr<HttpTransfer>>&)> check;
};

// The script call hands back a pointer into a buffer that Emscripten owns and may reuse on the
// next call, so the text is copied into a std::string at once.
std::string Origin() {
    return emscripten_run_script_string("location.origin");
}

// The echo answers "<method> <path and query>\n<content type>\n<body>".
std::string Echo(const std::string& method, const std::string& target, const std::string& type,
                 const std::string& body) {
    // Both newlines stay even when type and body are empty, so a GET of /echo expects "GET
    // /echo\n\n". The checks compare the whole answer, which makes a stray content type or body
    // show up as a failure.
    return method + " " + target + "\n" + type + "\n" + body;
}

// Turns one condition into the list that `check` must return: empty when it holds, one message
// when it does not. The message is built by the caller before the condition is looked at, so it
// must be valid to build for a passing transfer too.
std::vector<std::string> Expect(bool ok, const std::string& what) {
    return ok ? std::vector<std::string>{} : std::vector<std::string>{what};
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"get with a query",
                     [](HttpClient& c) {
                         // The values are passed raw and the client has to escape them. The space
                         // in "1 2" must arrive as %20 and the ampersand in "x&y" as %26;
                         // unescaped, that ampersand would split b and start a third parameter.
                         return std::vector{c.Start(HttpRequest::Get(Origin() + "/echo", {{"a", "1 2"}, {"b", "x&y"}}))};
                     },
                     [](const auto& t) {
                         return Expect(t[0]->State() == HttpState::Finished && t[0]->StatusCode() == 200 &&
                                           t[0]->Body() == Echo("GET", "/echo?a=1%202&b=x%26y", "", ""),
                                       "get: " + std::string(HttpStateName(t[0]->State())) + " " + t[0]->Body());
                     }});
    cases.push_back({"url-encoded form, multipart past the threshold",
                     [](HttpClient& c) {
                         auto shortForm = HttpRequest::Post(Origin() + "/echo");
                         // The odd field gathers the characters that would break a form: space, &,
                         // = and +, then the two UTF-8 bytes of one accented letter, expected as
                         // %C3%A9. A bare + would be read back as a space, so it must become %2B.
                         // The empty field must still send its key, as "empty=".
                         shortForm.AddField("platform", "android").AddField("odd", "a b&c=d+\xc3\xa9").AddField("empty", "");
                         auto longForm = HttpRequest::Post(Origin() + "/echo");
                         longForm.AddField("receipt", std::string(257, 'r'));
                         return std::vector{c.Start(shortForm), c.Start(longForm)};
                     },
                     [](const auto& t) {
                         std::vector<std::string> failures;
                         if (t[0]->Body() != Echo("POST", "/echo", "application/x-www-form-urlencoded",
                                                  "platform=android&odd=a%20b%26c%3Dd%2B%C3%A9&empty="))
                             failures.push_back("form: " + t[0]->Body());
                         const std::string& multi = t[1]->Body();
                         // The boundary is chosen by the sender, so the body cannot be compared
                         // whole as the short form's is. Two fragments are looked for instead: the
                         // content type line, and the field's header followed by a blank line and
                         // all 257 characters. The failure message is cut to 200 characters.
                         if (multi.find("\nmultipart/form-data; boundary=") == std::string::npos ||
                             multi.find("name=\"receipt\"\r\n\r\n" + std::string(257, 'r') + "\r\n") == std::string::npos)
                             failures.push_back("multipart: " + multi.substr(0, 200));
                         return failures;
                     }});
    cases.push_back({"json body",
                     [](HttpClient& c) {
                         auto r = HttpRequest::Post(Origin() + "/echo");
                         r.SetJsonBody("{\"n\":1}");
                         return std::vector{c.Start(r)};
                     },
                     [](const auto& t) {
                         return Expect(t[0]->Body() == Echo("POST", "/echo", "application/json", "{\"n\":1}"),
                                       "json: " + t[0]->Body());
                     }});
    cases.push_back({"a missing page still finishes, with its status and date",
                     [](HttpClient& c) { return std::vector{c.Start(HttpRequest::Get(Origin() + "/missing"))}; },
                     [](const auto& t) {
                         // A 404 is an answer like any other: the state must be Finished, not
                         // Error, and callers have to look at the status code to tell it apart
                         // from a success.
                         return Expect(t[0]->State() == HttpState::Finished && t[0]->StatusCode() == 404 &&
                                           !t[0]->DateHeader().empty(),
                                       "404: " + std::string(HttpStateName(t[0]->State())) + " " +
                                           std::to_string(t[0]->StatusCode()) + " date '" + t[0]->DateHeader() + "'");
                     }});
    cases.push_back({"an answer past the limit is an error without its bytes",
                     [](HttpClient& c) {
                         auto r = HttpRequest::Get(Origin() + "/big");
                         r.maxBodyBytes = 1000;
                         return std::vector{c.Start(r)};
                     },
                     [](const auto& t) {
                         // The Error state alone would also fit a broken connection, so
                         // BodyTooLarge must be set as well. The empty body shows that bytes
                         // received before the limit was passed are not left behind.
                         return Expect(t[0]->State() == HttpState::Error && t[0]->BodyTooLarge() && t[0]->Body().empty(),
                                       "limit: " + std::string(HttpStateName(t[0]->State())));
                     }});
    cases.push_back({"a slow answer times out",
                     [](HttpClient& c) {
                         auto r = HttpRequest::Get(Origin() + "/slow");
                         r.SetTimeouts(0, 0.2);
                         return std::vector{c.Start(r)};
                     },
                     [](const auto& t) {
                         const HttpState s = t[0]->State();
                         // Either timeout state passes, because the case only asks that the wait
                         // is cut short and reported as a timeout, not which phase it is blamed
                         // on.
                         return Expect(s == HttpState::Timeout || s == HttpState::ConnectTimeout,
                                       "slow: " + std::string(HttpStateName(s)));
                     }});
    cases.push_back({"only absolute http addresses are sent",
                     [](HttpClient& c) {
                         // A browser would resolve "/echo" against the page's own origin and
                         // succeed, so the refusal has to come from the client itself. Refused
                         // transfers must also count as done, or Frame would wait on them without
                         // end.
                         return std::vector{c.Start(HttpRequest::Get("ftp://127.0.0.1/x")), c.Start(HttpRequest::Get("/echo"))};
                     },
                     [](const auto& t) {
                         return Expect(t[0]->State() == HttpState::Error && t[1]->State() == HttpState::Error,
                                       "refused addresses were started");
                     }});
    return cases;
}

// The state that outlives single frames. One client serves the whole run, so whatever a case
// leaves active still shows in the final ActiveCount check.
struct Run {
    HttpClient client;
    std::vector<Case> cases = Cases();
    // Index of the next case to start, so the case now in flight is `current - 1` and 0 means that
    // none has been started.
    std::size_t current = 0;
    std::vector<std::shared_ptr<HttpTransfer>> transfers;
    std::vector<std::string> failures;
    std::shared_ptr<HttpTransfer> aborted;
    bool abortChecked = false;
};

void Report(const std::vector<std::string>& failures) {
    std::string list = "[";
    for (const std::string& f : failures) {
        if (list.size() > 1) list += ",";
        list += "\"";
        // Quotes and backslashes get a backslash in front, since the list is parsed as JSON on the
        // page. Line breaks, which the echoed bodies contain, become spaces because a JSON string
        // may not hold them raw.
        for (char ch : f) list += (ch == '"' || ch == '\\') ? std::string("\\") + ch : (ch == '\n' || ch == '\r') ? std::string(" ") : std::string(1, ch);
        list += "\"";
    }
    list += "]";
    // The script runs before EM_ASM returns, so the pointer into `list` is still valid when it is
    // read. The parentheses round the object keep its comma from being taken as a macro argument
    // separator.
    EM_ASM({ Module.tessaraHttpResult = ({done : true, failures : JSON.parse(UTF8ToString($0))}); }, list.c_str());
}

// One step of the run. It returns early while a transfer is pending; otherwise it checks the case
// that just ended and starts the next one in the same frame. On the first call `transfers` is
// empty and `current` is 0, so it falls straight through to starting case 0.
void Frame(void* arg) {
    auto* run = static_cast<Run*>(arg);
    run->client.Poll();
    for (const auto& t : run->transfers)
        if (!t->IsDone()) return;
    if (run->current > 0) {
        for (std::string& f : run->cases[run->current - 1].check(run->transfers)) run->failures.push_back(std::move(f));
    }
    // Tested after the check above, so the last case is judged before the run closes. With seven
    // cases, the frame that finds `current` at 7 first checks case 6 and then finishes.
    if (run->current == run->cases.size()) {
        // An aborted transfer stays aborted and is never handed over as ended.
        std::vector<std::shared_ptr<HttpTransfer>> ended;
        run->client.Poll(&ended);
        if (run->aborted->State() != HttpState::Aborted || !ended.empty() || run->client.ActiveCount() != 0)
            run->failures.push_back("abort: " + std::string(HttpStateName(run->aborted->State())));
        // Without this the loop would call Frame again and report once more.
        emscripten_cancel_main_loop();
        Report(run->failures);
        return;
    }
    run->transfers = run->cases[run->current++].start(run->client);
}

}  // namespace

int main() {
    // Static because main returns while the page keeps calling Frame with this address; a local
    // would be gone by the first frame.
    static Run run;
    // Started and aborted before the first case, so the transfer has the whole run in which to
    // change state wrongly. `aborted` keeps it alive for the check at the end.
    run.aborted = run.client.Start(HttpRequest::Get(Origin() + "/slow"));
    run.client.Abort(run.aborted);
    emscripten_set_main_loop_arg(&Frame, &run, 0, false);
    return 0;
}
