/*
 * Runs the HTTP client against real servers on the loopback interface and compares what arrived
 * there with what the request asked for. Start hands back a transfer at once, RunUntilIdle drives
 * the started transfers to their end states, and then the state, status and body are read from the
 * transfer. The plain server notes each request under a lock, because its handlers run on other
 * threads than the test. The encrypted case sets up its own server with a certificate made on the
 * spot. Servers are declared before the client, so the client is destroyed first.
 */
#include "platform/HttpClient.h"

#include "SeenRequest.h"
#include "ServerThread.h"
#include "TempFolder.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpState;

namespace {

using Seen = SeenRequest;

// A plain HTTP server that picks its behaviour by path and echoes the path in ordinary answers, so
// a test can tell which request a body belongs to.
class LoopbackServer {
public:
    LoopbackServer() {
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            Seen s = SeenRequest::From(req);
            {
                // Noted before the path is looked at, so a request that later times out or is cut
                // off is on record too. The lock ends before the slow path sleeps, so other
                // requests are not held up.
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back(std::move(s));
            }
            // Longer than the 0.3 second timeout of the failure test, so that request cannot be
            // answered in time.
            if (req.path == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(700));
            if (req.path == "/endless") {
                // Streams until the client hangs up.
                res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
                    static const std::string chunk(64 * 1024, 'x');
                    // write gives false once the client is gone, and that ends the stream.
                    return sink.write(chunk.data(), chunk.size());
                });
                // Leaves here so that the plain answer at the end does not replace the streamed
                // one.
                return;
            }
            if (req.path == "/declared") {
                // Announces a gigabyte.
                res.set_content_provider(std::size_t(1) << 30, "text/plain",
                                         [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                             static const std::string chunk(64 * 1024, 'y');
                                             // Sends at most what is still owed of the announced
                                             // length, in pieces of up to 64 KiB.
                                             return sink.write(chunk.data(), std::min(length, chunk.size()));
                                         });
                return;
            }
            if (req.path == "/dated") res.set_header("Date", "Tue, 05 Jan 2027 10:00:00 GMT");
            res.status = req.path == "/missing" ? 404 : 200;
            res.set_content("answer:" + req.path, "text/plain");
        };
        server.Get(".*", record);
        server.Post(".*", record);
        listener.Listen(server);
    }
    [[nodiscard]] std::string Url(const std::string& path) const {
        return listener.Origin() + path;
    }
    // Gives a copy taken under the lock, so a test can go through it while handlers may still be
    // adding to the list.
    [[nodiscard]] std::vector<Seen> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

private:
    httplib::Server server;
    std::mutex mutex;
    std::vector<Seen> seen;
    // Declared last and so destroyed first, while the server, the list and the mutex used by the
    // handlers still exist.
    ServerThread listener;
};

}  // namespace

TEST(HttpClient, FormIsUrlEncodedUpTo256CharactersAndMultipartBeyond) {
    LoopbackServer server;
    HttpClient client;
    // The two lengths sit on either side of the switch. It goes by the length of a value and not
    // of the whole body: with a receipt of 256 characters the body is already longer than that,
    // yet stays URL-encoded.
    for (std::size_t length : {std::size_t{256}, std::size_t{257}}) {
        auto request = HttpRequest::Post(server.Url("/form"));
        request.AddField("platform", "android").AddField("empty", "").AddField("odd", "a b&c=d+\xc3\xa9");
        request.AddField("receipt", std::string(length, 'r'));
        auto transfer = client.Start(request);
        client.RunUntilIdle(5);
        EXPECT_EQ(transfer->State(), HttpState::Finished);
        EXPECT_EQ(transfer->Body(), "answer:/form");
    }
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    // In name order, as the fields are compared sorted. "receipt" comes after "platform", so
    // appending it keeps the order.
    const std::vector<std::pair<std::string, std::string>> expectFields = {
        {"empty", ""}, {"odd", "a b&c=d+\xc3\xa9"}, {"platform", "android"}};
    auto withReceipt = [&](std::size_t n) {
        auto fields = expectFields;
        fields.emplace_back("receipt", std::string(n, 'r'));
        return fields;
    };
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].params, withReceipt(256));  // empty value kept, not omitted
    // In the order added, every reserved character escaped.
    EXPECT_EQ(seen[0].body,
              "platform=android&empty=&odd=a%20b%26c%3Dd%2B%C3%A9&receipt=" + std::string(256, 'r'));
    // libcurl may add an Expect header to a post by itself and then hold the body back until the
    // server replies or a wait runs out. None may arrive here.
    EXPECT_EQ(seen[0].expect, "");

    // Compares the start only, since the boundary text follows the type.
    EXPECT_EQ(seen[1].contentType.rfind("multipart/form-data", 0), 0u) << seen[1].contentType;
    EXPECT_TRUE(seen[1].params.empty());
    auto parts = seen[1].parts;
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, withReceipt(257));
    EXPECT_EQ(seen[1].expect, "");
}

TEST(HttpClient, JsonBodyCarriesItsTwoHeadersAndExactBytes) {
    LoopbackServer server;
    HttpClient client;
    // The accented letter takes two bytes in UTF-8, so this text has 21 characters but 22 bytes,
    // and the length header must say 22.
    const std::string json = "{\"name\":\"caf\xc3\xa9\",\"n\":1}";
    auto request = HttpRequest::Post(server.Url("/json"));
    request.SetJsonBody(json);
    auto transfer = client.Start(request);
    client.RunUntilIdle(5);
    ASSERT_EQ(transfer->State(), HttpState::Finished);
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].contentType, "application/json");
    EXPECT_EQ(seen[0].contentLength, std::to_string(json.size()));
    EXPECT_EQ(seen[0].body, json);
    EXPECT_EQ(seen[0].expect, "");
}

TEST(HttpClient, GetEscapesQueryAndNonSuccessStatusStillFinishes) {
    LoopbackServer server;
    HttpClient client;
    // Both requests are started before either is driven, so they may reach the server in either
    // order. That is why the record is looked up by path further down.
    auto ok = client.Start(HttpRequest::Get(server.Url("/q"), {{"a", "1 2"}, {"b", "x&y"}}));
    auto missing = client.Start(HttpRequest::Get(server.Url("/missing")));
    client.RunUntilIdle(5);
    EXPECT_EQ(ok->State(), HttpState::Finished);
    EXPECT_EQ(ok->StatusCode(), 200);
    // The state tells whether an answer came through, and the status code tells what it said. A
    // 404 is therefore a finished transfer with a readable body.
    EXPECT_EQ(missing->State(), HttpState::Finished);
    EXPECT_EQ(missing->StatusCode(), 404);
    EXPECT_EQ(missing->Body(), "answer:/missing");
    // The server sends a date on one path alone; without the header the text is empty.
    EXPECT_EQ(ok->DateHeader(), "");
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    auto& q = seen[0].path == "/q" ? seen[0] : seen[1];
    std::vector<std::pair<std::string, std::string>> expect = {{"a", "1 2"}, {"b", "x&y"}};
    EXPECT_EQ(q.params, expect);
}

// Query and form values are escaped by the client's own encoder, which the browser build shares:
// it must write every byte exactly as libcurl does.
TEST(HttpClient, PercentEncodingMatchesLibcurlForEveryByte) {
    std::string all;
    // Counts in an int, because an unsigned char would wrap from 255 to 0 and the loop would never
    // end.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    CURL* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    for (const std::string& text : {all, std::string("a b&c=d/é~"), std::string()}) {
        // The length is passed along because the text holds a zero byte, which would end a C
        // string early. For the empty text, length 0 makes libcurl measure the string itself,
        // which also gives 0.
        char* escaped = curl_easy_escape(easy, text.data(), static_cast<int>(text.size()));
        ASSERT_NE(escaped, nullptr);
        // The escaped text can be read as a C string, since the zero byte is written as %00.
        EXPECT_EQ(platform::PercentEncode(text), std::string(escaped));
        curl_free(escaped);
    }
    curl_easy_cleanup(easy);
}

// The answer's date is kept for the server-time clock.
TEST(HttpClient, TheAnswersDateHeaderIsKept) {
    LoopbackServer server;
    HttpClient client;
    auto dated = client.Start(HttpRequest::Get(server.Url("/dated")));
    client.RunUntilIdle(5);
    ASSERT_EQ(dated->State(), HttpState::Finished);
    EXPECT_EQ(dated->DateHeader(), "Tue, 05 Jan 2027 10:00:00 GMT");
}

TEST(HttpClient, FailuresEndInTheirOwnStates) {
    LoopbackServer server;
    HttpClient client;
    auto slow = client.Start(HttpRequest::Post(server.Url("/slow")).SetTimeouts(0, 0.3));
    // Sent to the slow path so that no answer can arrive before the abort.
    auto aborted = client.Start(HttpRequest::Post(server.Url("/slow")));
    // A port nobody listens on: take one from a server that is gone again.
    int deadPort = 0;
    {
        httplib::Server gone;
        // The system picks a free port. Once this server has stopped, a connection to that port is
        // refused.
        deadPort = gone.bind_to_any_port("127.0.0.1");
        std::thread t([&] { gone.listen_after_bind(); });
        while (!gone.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gone.stop();
        t.join();
    }
    auto refused = client.Start(HttpRequest::Get("http://127.0.0.1:" + std::to_string(deadPort) + "/"));
    auto badScheme = client.Start(HttpRequest::Get("file:///etc/hostname"));
    // Start alone leaves the transfer running; it takes polling to bring out a result.
    EXPECT_EQ(slow->State(), HttpState::Running);
    client.Poll();
    client.Abort(aborted);
    // The run goes on after the abort, so the check below also shows that an aborted transfer
    // keeps its state.
    client.RunUntilIdle(5);
    EXPECT_EQ(slow->State(), HttpState::Timeout);
    EXPECT_EQ(aborted->State(), HttpState::Aborted);
    EXPECT_EQ(refused->State(), HttpState::Error);
    EXPECT_FALSE(refused->ErrorText().empty());
    EXPECT_EQ(badScheme->State(), HttpState::Error);
    // However a transfer ends, it must leave the active set, or RunUntilIdle would have something
    // left to wait for.
    EXPECT_EQ(client.ActiveCount(), 0u);
}

TEST(HttpClient, OnlyAbsoluteHttpAddressesAreSent) {
    struct Case {
        const char* url;
        bool sent;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8088/tessara/load_game", true},
        {"https://example.invalid/tessara/", true},
        {"", false},
        {"load_game", false},            // an unset base address and a command
        {"example.com/tessara/", false},  // no scheme: would be guessed into a look-up
        {"//example.com/x", false},
        {"ftp://127.0.0.1/x", false},
        {"http://", false},
    };
    HttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HttpClient::IsAbsoluteHttpUrl(c.url), c.sent);
        // Accepted addresses are checked by the predicate alone and never started, so this test
        // sends nothing.
        if (c.sent) continue;
        // Refused at once: nothing is queued, so no look-up or connection is ever made.
        auto t = client.Start(HttpRequest::Post(c.url));
        // Read without any polling: the refusal has to be there as soon as Start returns.
        EXPECT_EQ(t->State(), HttpState::Error);
        EXPECT_FALSE(t->ErrorText().empty());
        EXPECT_EQ(client.ActiveCount(), 0u);
    }
}

namespace {

// A self-signed certificate for 127.0.0.1, written as PEM files into a temporary folder.
struct SelfSignedCertificate {
    // Must stay above the two paths, which are built from it in declaration order. The folder
    // lives as long as this object, so the object has to outlast the server's use of the files.
    TempFolder folder;
    std::filesystem::path cert = folder.path / "cert.pem";
    std::filesystem::path key = folder.path / "key.pem";
    SelfSignedCertificate() {
        EVP_PKEY* pkey = EVP_RSA_gen(2048);
        X509* x = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from a minute ago until an hour from now, so a start time rounded to whole seconds
        // cannot lie in the future.
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, pkey);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, which makes the certificate its own authority.
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        for (const char* ext : {"IP:127.0.0.1"}) {
            // The client connects by IP address, and that is matched against an IP entry among the
            // alternative names.
            X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, ext);
            X509_add_ext(x, e, -1);
            // X509_add_ext stores a copy, so the extension made here still has to be freed.
            X509_EXTENSION_free(e);
        }
        // Marks the certificate as an authority, since the client is given this same file as its
        // authority file.
        X509_EXTENSION* ca = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        X509_add_ext(x, ca, -1);
        X509_EXTENSION_free(ca);
        // Signing comes after all fields and extensions are set, because the signature covers
        // them.
        X509_sign(x, pkey, EVP_sha256());
        FILE* f = std::fopen(cert.c_str(), "wb");
        PEM_write_X509(f, x);
        std::fclose(f);
        f = std::fopen(key.c_str(), "wb");
        // No cipher is given, so the key is written unencrypted and the server can load it without
        // a passphrase.
        PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        X509_free(x);
        EVP_PKEY_free(pkey);
    }
};

}  // namespace

TEST(HttpClient, HttpsVerifiesThePeer) {
    SelfSignedCertificate tls;
    httplib::SSLServer server(tls.cert.c_str(), tls.key.c_str());
    std::string body;
    server.Post("/secure", [&](const httplib::Request& req, httplib::Response& res) {
        body = req.body;
        res.set_content("{\"ok\":1}", "application/json");
    });
    // Short waits for a refused handshake and no kept-alive connection, so the server stops at once.
    server.set_read_timeout(0, 200'000);
    server.set_keep_alive_max_count(1);
    // Binding before the thread starts makes the port known for the address below.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    HttpClient client;
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/secure";
    auto trusted = HttpRequest::Post(url);
    trusted.SetJsonBody("{\"a\":1}");
    trusted.caFile = tls.cert.string();
    auto ok = client.Start(trusted);
    client.RunUntilIdle(10);
    EXPECT_EQ(ok->State(), HttpState::Finished) << ok->ErrorText();
    EXPECT_EQ(ok->Body(), "{\"ok\":1}");
    EXPECT_EQ(body, "{\"a\":1}");

    // Without the private authority the certificate is refused.
    auto refused = client.Start(HttpRequest::Post(url).SetJsonBody("{}"));
    client.RunUntilIdle(10);
    EXPECT_EQ(refused->State(), HttpState::Error);
    server.stop();
    thread.join();
}

// An answer past the request's limit ends as an error and leaves nothing of itself behind, whether
// it streams without end, announces its size, or is only a little too long.
TEST(HttpClient, AnswersPastTheSizeLimitEndAsErrorsWithoutKeepingTheirBytes) {
    LoopbackServer server;
    HttpClient client;
    struct Case {
        std::string path;
        std::size_t limit;
        bool tooLarge;
    };
    const std::vector<Case> cases = {
        {"/endless", std::size_t(1) << 20, true},
        {"/declared", std::size_t(1) << 20, true},
        {"/small", 13, false},  // "answer:/small" is exactly 13 bytes
        {"/small", 12, true},
        {"/small", 0, false},  // no limit
    };
    for (const auto& c : cases) {
        // The ten seconds are a backstop. The endless answer never stops by itself, so it has to
        // end through the size limit, which gives the error state and not the timeout one.
        auto request = HttpRequest::Post(server.Url(c.path)).SetTimeouts(2, 10);
        request.maxBodyBytes = c.limit;
        auto transfer = client.Start(request);
        client.RunUntilIdle(10);
        const std::string label = c.path + " limit " + std::to_string(c.limit);
        EXPECT_EQ(transfer->BodyTooLarge(), c.tooLarge) << label;
        if (c.tooLarge) {
            EXPECT_EQ(transfer->State(), HttpState::Error) << label;
            EXPECT_TRUE(transfer->Body().empty()) << label;
            // The message must name the limit, so that this error can be told from a failed
            // connection.
            EXPECT_NE(transfer->ErrorText().find("limit"), std::string::npos) << label;
        } else {
            EXPECT_EQ(transfer->State(), HttpState::Finished) << label;
            EXPECT_EQ(transfer->Body(), "answer:/small") << label;
        }
    }
    // A request that sets no limit of its own starts with the default one; having none takes an
    // explicit 0.
    EXPECT_EQ(HttpRequest().maxBodyBytes, HttpRequest::DEFAULT_MAX_BODY_BYTES);
}
