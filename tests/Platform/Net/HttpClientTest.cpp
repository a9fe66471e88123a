/*
 * Runs the HTTP client against loopback servers inside the test process and checks what reaches
 * the caller, on which thread, in what order and within what limits. Many tests use the fixture's
 * fetch, which sends a request and turns the main run loop until the completion arrives. Server
 * handlers run on their own threads, so what they record is guarded by a mutex, and slow answers
 * wait at a gate the test can open. The cases about library loading and about the process's end
 * run in child processes, because they depend on state that a process has just once.
 */
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/ExitHooks.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HttpClient.h"
#include "support/CaseName.h"
#include "support/HostileAnswers.h"
#include "support/LocalHttpServer.h"
#include "support/SilentResolver.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

using corvo::test::LocalHttpServer;
using pf::HttpClient;
using pf::HttpErrorCode;
using pf::HttpRequest;
using pf::HttpResult;

namespace {

// Compresses the text in one go: the output buffer is sized up front, so a single deflate call
// with Z_FINISH can write the whole stream.
std::string gzipText(const std::string& text) {
    z_stream zs{};
    // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own,
    // which is what Content-Encoding: gzip announces.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // compressBound counts the shorter zlib wrapper; the 64 extra bytes leave room for the gzip
    // one. The string is cut to the bytes really written further down.
    std::string out(compressBound(text.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Letters that depend on the position, so bytes put in the wrong place are noticed: the text
// starts a, h, o, v, c. At offset 1000 it has a 'g', so a body sent again from the start and
// appended there would show an 'a' instead.
std::string makeFileContent(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

// Serves `content` with the Range rules a resuming client needs; `mode` picks the answer.
void serveRanged(const httplib::Request& req, httplib::Response& res, const std::string& content,
                 const std::string& mode) {
    if (mode == "416") {
        res.status = 416;
        return;
    }
    if (mode == "404") {
        res.status = 404;
        res.set_content("no such file", "text/plain");
        return;
    }
    // An absent header reads as an empty string, which leaves the start at 0. For "bytes=1000-"
    // the number after the six characters of "bytes=" is read up to the dash, giving 1000.
    const std::string range = req.get_header_value("Range");
    size_t from = 0;
    if (mode == "normal" && range.rfind("bytes=", 0) == 0)
        from = std::stoul(range.substr(6));
    // Mode "ignore-range" has no branch of its own: the range is not read, the start stays 0 and
    // the whole content goes out with status 200. "partial-from-zero" skips this to send the same
    // bytes as a 206.
    if (from == 0 && mode != "partial-from-zero") {
        res.status = 200;
        res.set_content(content, "application/octet-stream");
        return;
    }
    // For a start of 1000 in 2000 bytes the header says "bytes 1000-1999/2000": the last position
    // is inclusive and the total follows the slash.
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(content.size() - 1) + "/" +
                                        std::to_string(content.size()));
    res.set_content(content.substr(from), "application/octet-stream");
}

// A loopback server that keeps connections alive and answers GETs, but reads each POST and hangs up
// without answering, as a peer whose idle connection dies just as a request goes out. The HTTP server
// library cannot drop a connection from a handler, so this one speaks just enough HTTP by hand.
class DroppingServer {
public:
    // The port is left at 0 so that the system picks a free one, which getsockname then reads
    // back. The thread starts last, when the socket it serves is listening.
    DroppingServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~DroppingServer() {
        // The order matters: the serving thread uses the listening socket until it has ended, so
        // it is told to stop and joined before the socket is closed. It looks at the flag at least
        // about every 20 ms when idle.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int posts() const { return m_posts; }
    int connections() const { return m_connections; }

private:
    // A client's socket and the bytes received from it that do not yet make up a whole request.
    struct Connection {
        int fd;
        std::string pending;
    };

    void serve() {
        // Owned by the serving thread alone, so it needs no lock; the test sees just the atomic
        // counters.
        std::vector<Connection> open;
        while (!m_stop) {
            // Rebuilt each round with the listener at index 0, so that fds[i] belongs to open[i -
            // 1] for the rest of the round.
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const auto& c : open)
                fds.push_back({c.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                // Added at the end, so the pairing of the earlier entries holds. The new
                // connection has no entry in fds yet and is first read in the next round.
                open.push_back({::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC), {}});
                ++m_connections;
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                Connection& c = open[i - 1];
                char buf[4096];
                ssize_t n = ::read(c.fd, buf, sizeof buf);
                if (n > 0)
                    c.pending.append(buf, static_cast<size_t>(n));
                // A read of 0 means the client has closed, a negative one that it failed. Those
                // and a refusal by answer all end the connection here.
                if (n <= 0 || !answer(c)) {
                    ::close(c.fd);
                    // Marked instead of erased, because removing an element inside the loop would
                    // shift the later ones against fds. The marked ones go after the loop.
                    c.fd = -1;
                }
            }
            std::erase_if(open, [](const Connection& c) { return c.fd < 0; });
        }
        for (const auto& c : open)
            ::close(c.fd);
    }

    // Answers every whole request in c.pending; false when the connection is to be dropped.
    bool answer(Connection& c) {
        // One read may bring part of a request or several at once, so whole requests are taken off
        // the front until what remains is incomplete.
        for (;;) {
            size_t end = c.pending.find("\r\n\r\n");
            if (end == std::string::npos)
                return true;
            std::string head = c.pending.substr(0, end);
            size_t bodyLength = 0;
            // "Content-Length: " is 16 characters long, and the number follows it. Without the
            // header the body counts as empty, as for a GET.
            if (size_t at = head.find("Content-Length: "); at != std::string::npos)
                bodyLength = std::stoul(head.substr(at + 16));
            // The 4 is the blank line's "\r\n\r\n". A POST with the body "ts=1" is whole once end
            // + 4 + 4 bytes are there; until then the connection stays open and waits for more.
            if (c.pending.size() < end + 4 + bodyLength)
                return true;
            c.pending.erase(0, end + 4 + bodyLength);
            if (head.rfind("POST ", 0) == 0) {
                // Counted once the body has arrived in full, so the count is of requests a real
                // server could have acted on. Returning false then hangs up without a reply.
                ++m_posts;
                return false;
            }
            // An HTTP/1.1 reply with its length given and no wish to close, so the client may keep
            // the connection for its next request.
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
            if (::write(c.fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
                return false;
        }
    }

    int m_listen = -1;
    int m_port = 0;
    // Written on one thread and read on another while the server runs, hence atomic.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_posts{0};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

} // namespace

// Gives the tests a server with one route for each kind of answer, and the helpers to send a
// request and wait for its result.
class HttpClientTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        auto& s = m_server.server();
        s.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Answer", "42");
            res.set_content("hello " + req.get_header_value("X-Name"), "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        // Holds its answer until the test opens the gate, so a transfer can be kept in flight for
        // as long as a test needs without relying on sleeps.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            m_server.gate().wait();
            res.set_content("late", "text/plain");
        });
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello", 302); });
        s.Get("/gzip", [this](const httplib::Request& req, httplib::Response& res) {
            remember(m_acceptEncoding, req.get_header_value("Accept-Encoding"));
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzipText(std::string(5000, 'z')), "text/plain");
        });
        s.Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
            remember(m_lastRange, req.get_header_value("Range"));
            serveRanged(req, res, m_fileContent, m_fileMode);
        });
        // The size asked for is 64 MiB, 64 times the 1 MiB limit the bound tests set.
        s.Get("/bomb",
              [](const httplib::Request&, httplib::Response& res) { corvo::test::serveGzipBomb(res, 64u << 20); });
        s.Get("/huge",
              [](const httplib::Request&, httplib::Response& res) { corvo::test::serveHugeBody(res, 64u << 20); });
        // 2 MiB with the length in the header, so a client can tell from the response head that
        // 2097152 bytes are past a limit of 1048576.
        s.Get("/huge-with-length", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2u << 20, 'x'), "application/octet-stream");
        });
        s.Get("/endless", [](const httplib::Request&, httplib::Response& res) { corvo::test::serveEndlessBody(res); });
        // Range headers are left to serveRanged; the server library would otherwise cut the bodies
        // itself and the modes would not reach the client as written.
        m_server.handleRangesManually();
        m_server.start();
    }
    void TearDown() override {
        // The shared client outlives the test. Its transfers are dropped first, so that no
        // completion for this test arrives during a later one and none is cut off by the server's
        // stop.
        HttpClient::shared().cancelAll();
        m_server.stop();
        TestEnv::TearDown();
    }

    // Sends (through the shared client unless told) and runs the main loop until the completion arrives.
    HttpResult fetch(HttpRequest request, std::vector<std::pair<std::int64_t, std::int64_t>>* progress = nullptr,
                     HttpClient& client = HttpClient::shared()) {
        // The callbacks run on this thread, inside runUntil below, so plain locals are enough to
        // carry the result out.
        HttpResult out;
        bool done = false;
        pf::HttpCallbacks cb;
        cb.onComplete = [&](HttpResult& r) {
            out = std::move(r);
            done = true;
        };
        if (progress)
            cb.onProgress = [progress](std::int64_t received, std::int64_t expected) {
                progress->emplace_back(received, expected);
            };
        pf::Error refusal;
        // A null task means the request was refused at once, in which case no completion would
        // come; the reason is then in refusal and goes into the test's output.
        auto task = client.send(std::move(request), std::move(cb), &refusal);
        EXPECT_TRUE(task) << refusal.message;
        EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return done; }));
        return out;
    }

    // Handlers run on the server's threads.
    void remember(std::string& slot, const std::string& value) {
        // Handlers store on a server thread what the test reads through recalled on its own; both
        // take the same mutex.
        std::lock_guard lock(m_mutex);
        slot = value;
    }
    std::string recalled(const std::string& slot) {
        std::lock_guard lock(m_mutex);
        return slot;
    }

    LocalHttpServer m_server;
    std::mutex m_mutex;
    std::string m_acceptEncoding;
    std::string m_lastRange;
    // The resume cases count on this length of 2000: their partial files, expected sizes and final
    // progress are given in bytes of it.
    std::string m_fileContent = makeFileContent(2000);
    // The handler reads this without the lock, so a test sets it before sending its request and
    // leaves it alone while a transfer runs.
    std::string m_fileMode = "normal";
};

TEST_F(HttpClientTest, GetSendsHeadersAndDeliversResponseOnTheMainLoop) {
    HttpRequest req;
    req.url = m_server.url("/hello");
    req.headers.set("X-Name", "corvo");
    // A shared counter numbers the callbacks as they come, so the response must get 1 and the
    // completion 2. The thread is noted in both.
    int order = 0;
    int responseAt = 0, completeAt = 0;
    std::string streamed;
    bool onMain = true;
    pf::HttpCallbacks cb;
    cb.onResponse = [&](const pf::HttpResponseHead& head) {
        responseAt = ++order;
        onMain = onMain && pf::RunLoop::main().isMainThread();
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.headers.get("x-answer").value_or(""), "42");
        // "hello corvo" is 11 bytes, and the length is already known when the head is delivered.
        // The header is asked for in lower case though the server sent X-Answer: names match
        // regardless of case.
        EXPECT_EQ(head.contentLength, 11);
    };
    // With a data callback set, the body is handed over in pieces and the result's own body stays
    // empty.
    cb.onData = [&](const std::uint8_t* d, std::size_t n) { streamed.append(reinterpret_cast<const char*>(d), n); };
    HttpResult result;
    cb.onComplete = [&](HttpResult& r) {
        completeAt = ++order;
        onMain = onMain && pf::RunLoop::main().isMainThread();
        result = std::move(r);
    };
    ASSERT_TRUE(HttpClient::shared().send(req, cb));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return completeAt > 0; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(responseAt, 1);
    EXPECT_EQ(completeAt, 2);
    EXPECT_TRUE(result.isSuccess());
    EXPECT_EQ(streamed, "hello corvo");
    EXPECT_TRUE(result.body.empty()) << "streamed bodies are not kept twice";
    // A transfer whose completion has been delivered no longer counts as active.
    EXPECT_EQ(HttpClient::shared().activeCount(), 0u);
}

namespace {

// RTLD_NOLOAD gives a handle just when the library is already in the process, so asking does not
// load it. A handle obtained this way still adds a reference, which dlclose gives back.
bool curlIsOpen() {
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

} // namespace

// libcurl (and the libraries it pulls in) is opened by the first request, not by making a client.
TEST_F(HttpClientTest, OpensTheHttpLibraryOnlyWithTheFirstRequest) {
    // An earlier test in the same process may have sent a request, and then the library's first
    // opening can no longer be seen.
    if (curlIsOpen())
        GTEST_SKIP() << "libcurl is open already in this process";
    { HttpClient idle; } // its worker starts and stops
    // Creating and destroying a client, without a request, must leave the library closed.
    EXPECT_FALSE(curlIsOpen());

    HttpClient client;
    HttpRequest req;
    req.url = m_server.url("/hello");
    bool done = false;
    pf::HttpCallbacks cb;
    cb.onComplete = [&](HttpResult& r) {
        EXPECT_TRUE(r.isSuccess());
        done = true;
    };
    ASSERT_TRUE(client.send(req, cb));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return done; }));
    EXPECT_TRUE(curlIsOpen());
}

// A caller about to fetch has the library opened ahead of its first transfer; the program may end
// while that opening (with OpenSSL's set-up beside it) is still under way. Each child starts with
// libcurl closed.
TEST_F(HttpClientTest, OpenLibraryOpensItAheadAndExitWaitsForIt) {
    // The threadsafe style starts the program afresh for the child. A plain fork would inherit the
    // libraries the parent has open, and the first check in the child would then fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child leaves through a normal exit as soon as the library shows up as loaded, which can
    // be before the opening has finished its work. Status 2 means it was open beforehand, 3 that
    // it did not appear in time; a crash or a hang at the exit fails the test as well.
    EXPECT_EXIT(
        {
            if (curlIsOpen())
                _exit(2);
            HttpClient client;
            client.openLibrary();
            client.openLibrary(); // once is enough
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::seconds(20) * corvo::test::kSlowBuildFactor;
            while (!curlIsOpen() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            std::exit(curlIsOpen() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    // Here the exit is not preceded by any wait for the library to appear: the load is finished on
    // request right after it was started, and the exit must still come out with 0.
    EXPECT_EXIT(
        {
            HttpClient::shared().openLibrary();
            HttpClient::finishLibraryLoadBeforeExit();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The echo route answers with the content type, a bar and the body, so one comparison shows that
// both arrived unchanged.
TEST_F(HttpClientTest, PostSendsJsonBody) {
    HttpRequest req;
    req.url = m_server.url("/echo");
    req.method = "POST";
    req.headers.set("Content-Type", "application/json");
    req.body = R"({"a":1})";
    HttpResult r = fetch(req);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), R"(application/json|{"a":1})");
}

// An event upload or a grid request must not be counted twice by the server when the connection it
// went out on dies: the failure reaches the caller, whose own retry rules decide what happens next.
TEST_F(HttpClientTest, PostReachesTheServerOnceWhenItsConnectionDies) {
    // The fixture's server cannot hang up in the middle of a request, so this test brings its own.
    DroppingServer server;
    HttpRequest warmUp;
    warmUp.url = server.url("/warm");
    ASSERT_TRUE(fetch(warmUp).isSuccess()); // leaves a kept-alive connection for reuse

    HttpRequest post;
    post.url = server.url("/events");
    post.method = "POST";
    post.body = "ts=1";
    // The POST goes out on the connection the warm-up left open, and that connection dies without
    // an answer. Sending it again on a new one, as is usual for a reused connection, would bring
    // the count to 2.
    HttpResult r = fetch(post);
    EXPECT_TRUE(r.error.has_value());
    EXPECT_EQ(server.posts(), 1);

    // Reads still reuse the kept-alive connection.
    const int connections = server.connections();
    // The POST's connection is gone, so the first read may open one more; the second has to reuse
    // it. That is why the count may grow by one at most.
    ASSERT_TRUE(fetch(warmUp).isSuccess());
    ASSERT_TRUE(fetch(warmUp).isSuccess());
    EXPECT_LE(server.connections(), connections + 1);
}

struct RefusedUrl {
    const char* url;
    HttpErrorCode code;
};

// Needs no server: these addresses are turned down by send itself, before anything goes out on the
// network.
class HttpClientRefusalTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<RefusedUrl> {};

// A refusal is given by the null return and the error, not by the completion, so a caller has one
// place to handle it.
TEST_P(HttpClientRefusalTest, RefusedAtOnceWithoutCallback) {
    HttpRequest req;
    req.url = GetParam().url;
    bool called = false;
    pf::HttpCallbacks cb;
    cb.onComplete = [&](HttpResult&) { called = true; };
    pf::Error refusal;
    EXPECT_EQ(HttpClient::shared().send(req, cb, &refusal), nullptr);
    EXPECT_EQ(refusal.domain, pf::kHttpErrorDomain);
    EXPECT_EQ(refusal.code, static_cast<int>(GetParam().code));
    EXPECT_FALSE(refusal.message.empty());
    // One turn of the loop lets a completion that was wrongly queued come through before the flag
    // is checked.
    pf::RunLoop::main().runFor(0);
    EXPECT_FALSE(called);
}

// The first three name a scheme the client does not speak and are reported as unsupported. The
// others are malformed: an empty text, a space or tab, a missing slash or host, a port of 99999
// past the highest 65535, a port with a letter in it, an unclosed bracket.
INSTANTIATE_TEST_SUITE_P(Urls, HttpClientRefusalTest,
                         ::testing::Values(RefusedUrl{"ftp://127.0.0.1/file", HttpErrorCode::UnsupportedURL},
                                           RefusedUrl{"file:///etc/passwd", HttpErrorCode::UnsupportedURL},
                                           RefusedUrl{"javascript:alert(1)", HttpErrorCode::UnsupportedURL},
                                           RefusedUrl{"not a url", HttpErrorCode::BadURL},
                                           RefusedUrl{"", HttpErrorCode::BadURL},
                                           RefusedUrl{"http://exa mple.com/", HttpErrorCode::BadURL},
                                           RefusedUrl{"http:/example.com/", HttpErrorCode::BadURL},
                                           RefusedUrl{"https://", HttpErrorCode::BadURL},
                                           RefusedUrl{"http://user@:80/", HttpErrorCode::BadURL},
                                           RefusedUrl{"http://example.com:99999/", HttpErrorCode::BadURL},
                                           RefusedUrl{"http://example.com:8o/", HttpErrorCode::BadURL},
                                           RefusedUrl{"http://[::1/", HttpErrorCode::BadURL},
                                           RefusedUrl{"http://exa{mple}.com/", HttpErrorCode::BadURL},
                                           RefusedUrl{"http://example.com/\tx", HttpErrorCode::BadURL}),
                         [](const auto& info) {
                             // Test names may hold just letters, digits and underscores and must
                             // differ, so the address cannot serve as it stands; the index goes in
                             // with it.
                             const auto& p = info.param;
                             return corvo::test::caseName(info.index, p.url);
                         });

// An https peer must show a certificate the system trusts, or the one CORVO_CA_FILE names.
TEST_F(HttpClientTest, AnHttpsPeerIsCheckedAgainstTheTrustedCertificates) {
    // The certificate is self-signed, so the same file serves as the server's own certificate and
    // as the authority that vouches for it.
    const std::string certificate = corvo::test::testDataPath("tls/loopback.crt");
    LocalHttpServer secure(certificate, corvo::test::testDataPath("tls/loopback.key"));
    secure.server().Get(
        "/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    secure.start();
    HttpRequest request;
    request.url = secure.url("/hello");
    // Both requests go through the same shared client. The second must succeed although the first
    // was refused, so the variable has to be taken up by a later transfer and not just once at the
    // client's start.
    const HttpResult refused = fetch(request);
    EXPECT_FALSE(refused.isSuccess()) << "a self-signed certificate the system does not trust";
    ::setenv("CORVO_CA_FILE", certificate.c_str(), 1);
    const HttpResult trusted = fetch(request);
    ::unsetenv("CORVO_CA_FILE");
    EXPECT_TRUE(trusted.isSuccess());
    EXPECT_EQ(trusted.body, std::vector<std::uint8_t>({'h', 'e', 'l', 'l', 'o'}));
}

TEST_F(HttpClientTest, TimeoutWhenNothingMoves) {
    HttpRequest req;
    req.url = m_server.url("/slow");
    // The handler waits at the closed gate and sends nothing, so the 0.3 s pass without a byte. No
    // response head arrives either, which is why the status stays 0.
    req.timeout = 0.3;
    HttpResult r = fetch(req);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->code, static_cast<int>(HttpErrorCode::TimedOut));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.isSuccess());
}

TEST_F(HttpClientTest, CancelledTransferNeverCallsBack) {
    HttpRequest req;
    req.url = m_server.url("/slow");
    bool called = false;
    pf::HttpCallbacks cb;
    cb.onComplete = [&](HttpResult&) { called = true; };
    auto task = HttpClient::shared().send(req, cb);
    // Waits until the handler is at the gate, so the cancel meets a transfer that has reached the
    // server and not one still queued.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_server.gate().waiting() == 1; }));
    task->cancel();
    EXPECT_TRUE(task->isCancelled());
    // The count drops within the cancel itself, before the main loop has run again.
    EXPECT_EQ(HttpClient::shared().activeCount(), 0u);
    // Lets the held handler go and keeps the gate open for the next request, which uses the same
    // route.
    m_server.gate().open();
    // A later transfer completes after the worker has dealt with the cancel.
    HttpRequest other;
    other.url = m_server.url("/slow");
    EXPECT_TRUE(fetch(other).isSuccess());
    EXPECT_FALSE(called);
}

// A run on app time waits for a transfer from its start until its answer has been handled: a retry the
// handler starts takes the hold over, and a cancelled transfer lets go at once.
TEST_F(HttpClientTest, ATransferIsBackgroundWorkUntilItsAnswerHasBeenHandled) {
    // Other work may be pending in the process, so the checks compare against this count and not
    // against zero.
    const auto before = pf::BackgroundWork::pending();
    HttpClient::setDeliveryDelayForTests(0.05); // the answer waits on the worker, as on a loaded machine
    HttpRequest req;
    req.url = m_server.url("/hello");
    std::vector<std::int64_t> pendingInHandlers;
    bool retried = false;
    pf::HttpCallbacks retry;
    retry.onComplete = [&](HttpResult&) {
        pendingInHandlers.push_back(pf::BackgroundWork::pending() - before);
        retried = true;
    };
    pf::HttpCallbacks first;
    // The count is noted before the retry is sent, so it shows the first transfer's own hold. In
    // the retry's handler it is again 1: the first has let go by then and the retry is still held.
    first.onComplete = [&](HttpResult&) {
        pendingInHandlers.push_back(pf::BackgroundWork::pending() - before);
        HttpClient::shared().send(req, retry);
    };
    ASSERT_TRUE(HttpClient::shared().send(req, first));
    EXPECT_EQ(pf::BackgroundWork::pending(), before + 1) << "counted from the start";
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return retried; }));
    // The delay is a static setting, so it is put back before the checks and the later tests.
    HttpClient::setDeliveryDelayForTests(0);
    EXPECT_EQ(pendingInHandlers, (std::vector<std::int64_t>{1, 1})) << "each still counted while handled";
    // The hold of the retry ends with its handler, so nothing is left over once the loop has
    // returned.
    EXPECT_EQ(pf::BackgroundWork::pending(), before);

    req.url = m_server.url("/slow");
    auto cancelled = HttpClient::shared().send(req, first);
    // No turn of the loop follows before the count is checked: the hold must be released by the
    // cancel itself, since no completion will come to do it.
    cancelled->cancel();
    EXPECT_EQ(pf::BackgroundWork::pending(), before);
}

TEST_F(HttpClientTest, RedirectsFollowedOrHandedBack) {
    HttpRequest req;
    req.url = m_server.url("/redirect");
    req.headers.set("X-Name", "again");
    HttpResult followed = fetch(req);
    EXPECT_EQ(followed.status, 200);
    // The greeting holds the X-Name value, so the header was sent again to the redirect's target.
    // The result's address is the target's, not the one asked for.
    EXPECT_EQ(std::string(followed.body.begin(), followed.body.end()), "hello again");
    EXPECT_EQ(followed.url, m_server.url("/hello"));

    // With following turned off, a redirect is an ordinary answer: status 302, its Location header
    // for the caller to use, and no error.
    req.followRedirects = false;
    HttpResult stopped = fetch(req);
    EXPECT_EQ(stopped.status, 302);
    EXPECT_EQ(stopped.headers.get("Location").value_or(""), "/hello");
    EXPECT_FALSE(stopped.error.has_value());
}

TEST_F(HttpClientTest, CompressedBodyArrivesDecoded) {
    HttpRequest req;
    req.url = m_server.url("/gzip");
    req.acceptCompressed = true;
    HttpResult r = fetch(req);
    EXPECT_EQ(r.status, 200);
    // The caller gets the 5000 original bytes and does not have to look at the encoding. The
    // server must also have been told that gzip is welcome, which is read from the header it
    // recorded.
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), std::string(5000, 'z'));
    EXPECT_EQ(r.expected, -1) << "the length on the wire is not the decoded length";
    EXPECT_NE(recalled(m_acceptEncoding).find("gzip"), std::string::npos);
}

// One download into a file: what lies on disk before it, how the server answers, and what the
// result and the file must be afterwards. An empty error means that none is reported, even for a
// 404.
struct ResumeCase {
    const char* name;
    size_t partialBytes;    // already on disk
    const char* serverMode; // how the server answers
    int status;
    std::optional<HttpErrorCode> error;
    bool fileKept;
    size_t fileSize;  // when kept
    bool fileIsWhole; // the file equals the served content
};

class HttpClientResumeTest : public HttpClientTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(HttpClientResumeTest, DownloadIntoFile) {
    const ResumeCase& c = GetParam();
    m_fileMode = c.serverMode;
    // Neither folder exists at first. In the case without a partial file they are not made here,
    // so the client has to create them.
    const std::string path = home() + "/downloads/sub/file.bin";
    if (c.partialBytes > 0) {
        // For the answer that starts again from zero, the partial file is filled with X, which the
        // content does not contain, so leftover bytes would show. In the other cases it is a true
        // beginning of the content.
        pf::createDirectories(pf::deletingLastPathComponent(path));
        pf::writeFileAtomically(path, c.serverMode == std::string("partial-from-zero")
                                          ? std::string(c.partialBytes, 'X')
                                          : m_fileContent.substr(0, c.partialBytes));
    }
    HttpRequest req;
    req.url = m_server.url("/file");
    req.downloadPath = path;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    HttpResult r = fetch(req, &progress);

    // A range is asked for even without a partial file, as "bytes=0-". As the last range recorded,
    // it also shows that no second request from the start followed a 416.
    EXPECT_EQ(recalled(m_lastRange), "bytes=" + std::to_string(c.partialBytes) + "-");
    EXPECT_EQ(r.status, c.status);
    if (c.error) {
        ASSERT_TRUE(r.error.has_value());
        EXPECT_EQ(r.error->code, static_cast<int>(*c.error));
    } else {
        EXPECT_FALSE(r.error.has_value()) << r.error->message;
    }
    EXPECT_EQ(pf::fileExists(path), c.fileKept);
    if (c.fileKept) {
        auto bytes = pf::readFileText(path).value_or("");
        EXPECT_EQ(bytes.size(), c.fileSize);
        if (c.fileIsWhole) {
            EXPECT_EQ(bytes, m_fileContent);
            // Bytes already on disk count towards the totals: when resuming, 1000 from the file
            // and 1000 from the network are reported as 2000 of 2000, and the last progress call
            // says the same.
            EXPECT_EQ(r.received, 2000);
            EXPECT_EQ(r.expected, 2000);
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(progress.back(), std::make_pair(std::int64_t(2000), std::int64_t(2000)));
        }
    }
}

// A 206 is appended just where it starts at the file's end: 1000 + 1000 bytes make 2000, while a
// 206 from zero replaces the 700 on disk, which would otherwise grow to 2700. A 200 starts the
// file over. A 416 removes it, so the next attempt begins afresh, and a 404 page is kept out of
// the file, which stays at 1000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientResumeTest,
    ::testing::Values(ResumeCase{"NewFile", 0, "partial-from-zero", 206, {}, true, 2000, true},
                      ResumeCase{"Resumed", 1000, "normal", 206, {}, true, 2000, true},
                      ResumeCase{"ServerRestarts", 1000, "ignore-range", 200, {}, true, 2000, true},
                      ResumeCase{"RangeFromZeroReplacesPartial", 700, "partial-from-zero", 206, {}, true, 2000, true},
                      ResumeCase{"NotSatisfiable", 1000, "416", 416, HttpErrorCode::RangeNotSatisfiable, false, 0,
                                 false},
                      ResumeCase{"ErrorPageNotWritten", 1000, "404", 404, {}, true, 1000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, DownloadRefusedWhenFileCannotBeCreated) {
    pf::writeFileAtomically(home() + "/blocker", std::string("x"));
    HttpRequest req;
    req.url = m_server.url("/file");
    req.downloadPath = home() + "/blocker/inside.bin"; // a file stands where the folder should be
    pf::Error refusal;
    pf::HttpCallbacks callbacks;
    callbacks.onComplete = [](HttpResult&) {};
    // The file problem is found while sending, so it comes back as a refusal and not through the
    // completion.
    EXPECT_EQ(HttpClient::shared().send(req, std::move(callbacks), &refusal), nullptr);
    EXPECT_EQ(refusal.code, static_cast<int>(HttpErrorCode::FileError));
}

// One kind of oversized or endless answer, taken into memory or into a file, and the error that
// must end it.
struct BoundCase {
    const char* name;
    const char* path;
    bool download;
    HttpErrorCode error;
};

class HttpClientBoundTest : public HttpClientTest, public ::testing::WithParamInterface<BoundCase> {};

// However the peer answers, a transfer ends within its byte limit and its deadline, and a download
// leaves no file behind that a later attempt would resume.
TEST_P(HttpClientBoundTest, TransferEndsAtItsLimit) {
    const BoundCase& c = GetParam();
    HttpRequest req;
    req.url = m_server.url(c.path);
    // Lets the client decode the gzip answer, so the limit has to hold for the unpacked bytes, not
    // just for the few on the wire.
    req.acceptCompressed = true;
    req.maxBytes = 1 << 20;
    // A loaded machine may take its time to reach the byte limit: only the endless answer meets the
    // deadline.
    req.deadline = c.error == HttpErrorCode::TooLarge ? 60 : 0.5;
    const std::string path = home() + "/bounded.bin";
    if (c.download)
        req.downloadPath = path;
    HttpResult r = fetch(req);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->code, static_cast<int>(c.error)) << r.error->message;
    EXPECT_FALSE(r.isSuccess());
    // The limit is a ceiling and not a mark to stop after: the piece that would cross 1048576
    // bytes is not counted or kept.
    EXPECT_LE(r.received, 1 << 20);
    EXPECT_LE(r.body.size(), 1u << 20);
    // The message gives the bound that was met with its value, so the two causes can be told apart
    // in a log.
    const char* reason = c.error == HttpErrorCode::TooLarge ? "larger than its limit of 1048576 bytes"
                                                            : "did not finish within its deadline of 0.5 s";
    EXPECT_NE(r.error->message.find(reason), std::string::npos) << r.error->message;
    // A leftover part of an oversized body would be resumed by the next attempt. For the deadline
    // no claim is made here about the file.
    if (c.download && c.error == HttpErrorCode::TooLarge) {
        EXPECT_FALSE(pf::fileExists(path));
    }
}

// Each answer comes once into memory and once into a file, as the two take their bytes in
// different ways but must keep the same bounds.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpClientBoundTest,
    ::testing::Values(BoundCase{"GzipBomb", "/bomb", false, HttpErrorCode::TooLarge},
                      BoundCase{"GzipBombIntoFile", "/bomb", true, HttpErrorCode::TooLarge},
                      BoundCase{"HugeBody", "/huge", false, HttpErrorCode::TooLarge},
                      BoundCase{"HugeBodyIntoFile", "/huge", true, HttpErrorCode::TooLarge},
                      BoundCase{"LengthPastTheLimit", "/huge-with-length", false, HttpErrorCode::TooLarge},
                      BoundCase{"LengthPastTheLimitIntoFile", "/huge-with-length", true, HttpErrorCode::TooLarge},
                      BoundCase{"EndlessBody", "/endless", false, HttpErrorCode::TimedOut},
                      BoundCase{"EndlessBodyIntoFile", "/endless", true, HttpErrorCode::TimedOut}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, RequestWithoutBoundsTakesTheClientsDefaults) {
    HttpClient::Options options;
    // The request sets no limit of its own, so the client's 1000 bytes apply and the 2 MiB answer
    // is refused. The same answer passes through the shared client below, so the small limit
    // belongs to this client alone.
    options.maxBytes = 1000;
    HttpClient client(options);
    HttpRequest req;
    req.url = m_server.url("/huge-with-length");
    const HttpResult out = fetch(req, nullptr, client);
    ASSERT_TRUE(out.error.has_value());
    EXPECT_EQ(out.error->code, static_cast<int>(HttpErrorCode::TooLarge));

    // The shared client's own default still lets an ordinary answer through.
    req.url = m_server.url("/huge-with-length");
    EXPECT_TRUE(fetch(req).isSuccess());
}

namespace {

// --- The process's end while a name lookup never answers

enum class LookupWaiter { Running, Cancelled };

// Runs once with the transfer still waiting for its lookup and once with it cancelled beforehand;
// in both the worker may still be held up by the resolver.
class HttpClientExitTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<LookupWaiter> {};

// The worker would otherwise wait with the resolver, which gives up only after its time-outs (30 s
// three times over), for the transfer it drops or that was cancelled.
TEST_P(HttpClientExitTest, TheSharedClientStopsAtOnceWhileALookupHangs) {
    using corvo::test::SilentResolver;
    // The same test body runs in two processes: the child takes this branch and ends inside it,
    // while the parent goes on below to start the child and judge how it ended.
    if (SilentResolver::inChild()) {
        // Done before the request is sent, so a signal from the parent is caught and does not end
        // the child on the spot.
        SilentResolver::catchSignals();
        HttpRequest request;
        request.url = std::string("http://") + SilentResolver::kHost + "/events";
        HttpCallbacks callbacks;
        callbacks.onComplete = [](HttpResult&) {};
        auto task = HttpClient::shared().send(request, callbacks);
        // SIGTERM stands for the process's end and leaves the loop; another signal cancels the
        // transfer, and the child waits on.
        while (SilentResolver::waitForSignal() != SIGTERM)
            task->cancel();
        // The hooks must return although the lookup is still hanging. _Exit then skips the static
        // destructors, so the child's end depends on the hooks alone.
        pf::runExitHooks();
        std::_Exit(0);
    }
    // The flag is true for the cancelled case, where the child is to cancel its transfer before
    // SIGTERM comes.
    const auto run = SilentResolver::runThisTestAndTerminate(home(), GetParam() == LookupWaiter::Cancelled);
    CORVO_EXPECT_CHILD_ENDED_AT_ONCE(run, "");
}

INSTANTIATE_TEST_SUITE_P(HttpClient, HttpClientExitTest,
                         ::testing::Values(LookupWaiter::Running, LookupWaiter::Cancelled), [](const auto& info) {
                             return std::string(info.param == LookupWaiter::Running ? "Running" : "Cancelled");
                         });

} // namespace
