/*
 * Checks WebRequest against a real HTTP server on the loopback address, inside a headless game
 * whose frames the tests step by hand. Results reach a request only at the start of a frame, so a
 * test starts a request, steps the game until done() turns true and then reads status, error and
 * body. The cases cover success, server faults, size and time limits, aborting, shut-down and the
 * frame in which a waiting sequence resumes. The URL escaping test at the end needs neither server
 * nor game.
 */
#include "engine/net/WebRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/testing/HeadlessGame.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

// The answers the tests ask for, from a real HTTP server on 127.0.0.1.
class LoopbackServer : public fbtest::LoopbackHttpServer {
 public:
  LoopbackServer() {
    using fbtest::HttpFault;
    serve("/hello", fbtest::HttpReply{200, "hello, world", "text/plain"});
    serve("/missing", fbtest::HttpReply{404, "no such page", "text/plain"});
    fault("/slow", HttpFault::Silent);  // headers never come
    fbtest::HttpFaultOptions truncated;
    truncated.truncated_body = std::string(100, 'x');
    fault("/truncated", HttpFault::Truncated, truncated);
    serve("/big", fbtest::HttpReply{200, std::string(5000, 'b'), "text/plain"});
    // Sends as many bytes as "/big" but without announcing the length, so the size limit is tried
    // both when it can be known up front and when it shows only as bytes come in.
    fbtest::HttpFaultOptions unsized;
    unsized.huge_bytes = 5000;
    unsized.huge_declares_length = false;
    fault("/big-unsized", HttpFault::Huge, unsized);
    fault("/to-ftp", HttpFault::RedirectToOtherScheme);
    fbtest::HttpFaultOptions to_file, to_hello;
    to_file.redirect_target = "file:///etc/hostname";
    // A redirect that stays on http, the counterpart of the two refused ones: it shows that the
    // scheme is what stops those, not redirects as such.
    to_hello.redirect_target = "/hello";
    fault("/to-file", HttpFault::RedirectToOtherScheme, to_file);
    fault("/to-hello", HttpFault::RedirectToOtherScheme, to_hello);
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : requests()) out.push_back(r.target);
    return out;
  }
};

class WebGet : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<eng::testing::HeadlessGame>(fbtest::coreFixture());
    ASSERT_TRUE(game_->ok());
  }
  // Frames until the request is done.
  void finish(const eng::net::WebRequestRef& req) {
    // A failed ASSERT in a helper leaves the helper alone, not the test that called it, so the
    // caller goes on with a request that is not done.
    ASSERT_TRUE(fbtest::stepUntil(*game_, [&] { return req->done(); })) << req->url();
  }
  // Members are destroyed in reverse order: the game goes first and the server its transfers talk
  // to goes last.
  LoopbackServer server_;
  std::unique_ptr<eng::testing::HeadlessGame> game_;
};

TEST_F(WebGet, AnswersAndFailures) {
  struct Case {
    std::string path;
    eng::net::RequestOptions options;
    long status;
    // Matched as a substring, so the rest of the message may vary.
    std::string error_part;  // "" for success
    // In a failing case "" means that the body is not checked, not that it must be empty.
    std::string body;
  };
  eng::net::RequestOptions small_limit;
  small_limit.max_body_bytes = 1000;
  eng::net::RequestOptions short_timeout;
  short_timeout.total_timeout = 0.3;
  // The status is that of the last answer whose headers arrived, even if the request failed
  // afterwards: 0 for the silent server, 200 for a body cut short or too long, 302 for a refused
  // redirect.
  const Case cases[] = {
      {"/hello", {}, 200, "", "hello, world"},
      {"/to-hello", {}, 200, "", "hello, world"},  // a redirect on http is followed
      {"/missing", {}, 404, "HTTP 404", "no such page"},
      {"/slow", short_timeout, 0, "Timeout", ""},
      {"/truncated", {}, 200, "Transferred a partial file", ""},
      {"/big", small_limit, 200, "larger than 1000 bytes", ""},
      {"/big-unsized", small_limit, 200, "larger than 1000 bytes", ""},
      {"/to-ftp", {}, 302, "Protocol \"ftp\"", ""},
      {"/to-file", {}, 302, "Protocol \"file\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto req = eng::net::WebRequest::get(server_.url(c.path), c.options);
    EXPECT_FALSE(req->done());  // never finished inside the call
    finish(req);
    EXPECT_EQ(req->status(), c.status);
    if (c.error_part.empty()) {
      EXPECT_FALSE(req->isError()) << req->error();
      EXPECT_EQ(req->body(), c.body);
      EXPECT_EQ(req->bytesReceived(), c.body.size());
      EXPECT_EQ(req->bytesExpected(), static_cast<std::int64_t>(c.body.size()));
      EXPECT_FLOAT_EQ(req->progress(), 1.0f);
    } else {
      EXPECT_TRUE(req->isError());
      EXPECT_NE(req->error().find(c.error_part), std::string::npos) << req->error();
      if (!c.body.empty()) {
        EXPECT_EQ(req->body(), c.body);  // an error page keeps its text
      }
    }
  }
  // Only http(s) was ever asked of the server: the ftp redirect never reached it as a request.
  for (auto& p : server_.paths()) EXPECT_EQ(p.front(), '/');
}

TEST_F(WebGet, FramesRunWhileTheServerIsSilentAndResultsArriveOnAFrame) {
  eng::net::RequestOptions o;
  // Has to outlast the five frames stepped below, where the request must still be pending, yet end
  // the wait on the silent server soon.
  o.total_timeout = 0.5;
  auto slow = eng::net::WebRequest::get(server_.url("/slow"), o);
  bool called = false;
  std::thread::id handler_thread;
  slow->onDone([&](const eng::net::WebRequest& r) {
    called = true;
    handler_thread = std::this_thread::get_id();
    EXPECT_TRUE(r.isError());
  });
  auto frames_before = eng::Time::frameCount();
  game_->step(5);
  EXPECT_EQ(eng::Time::frameCount(), frames_before + 5);
  EXPECT_FALSE(slow->done());
  finish(slow);
  EXPECT_TRUE(called);
  EXPECT_EQ(handler_thread, std::this_thread::get_id());  // the main thread
  bool late = false;
  slow->onDone([&](const eng::net::WebRequest&) { late = true; });  // already done: runs at once
  EXPECT_TRUE(late);
}

struct Waiter : eng::Component {};

// The two ways a sequence waits for a request; each notes the frame it resumed in.
eng::Routine pollEachFrame(eng::net::WebRequestRef req, std::uint64_t& resumed) {
  while (!req->done()) co_await eng::wait::nextFrame();
  resumed = eng::Time::frameCount();
}
eng::Routine waitUntilDone(eng::net::WebRequestRef req, std::uint64_t& resumed) {
  // `req` is a by-value parameter and so lives in the coroutine's frame; the lambda's reference to
  // it stays valid while the sequence is suspended.
  co_await eng::wait::until([&req] { return req->done(); });
  resumed = eng::Time::frameCount();
}

TEST_F(WebGet, ASequenceWaitingForARequestResumesInTheFrameItsResultArrives) {
  struct Case {
    const char* name;
    eng::Routine (*wait)(eng::net::WebRequestRef, std::uint64_t&);
  };
  for (const Case& c : {Case{"polling each frame", pollEachFrame}, Case{"one wait until done", waitUntilDone}}) {
    SCOPED_TRACE(c.name);
    auto* host = eng::GameObject::create("Waiter")->addComponent<Waiter>();
    std::uint64_t arrived = 0, resumed = 0;
    auto req = eng::net::WebRequest::get(server_.url("/hello"));
    req->onDone([&](const eng::net::WebRequest&) { arrived = eng::Time::frameCount(); });
    host->startSequence(c.wait(req, resumed));
    EXPECT_EQ(resumed, 0u);  // nothing is done inside the call
    finish(req);
    // Without this check the next one would also pass if neither the callback nor the sequence had
    // run, as 0 == 0.
    EXPECT_NE(arrived, 0u);
    EXPECT_EQ(resumed, arrived);
    EXPECT_EQ(req->body(), "hello, world");
  }
}

TEST_F(WebGet, ARequestWhoseLastReferenceGoesIsAborted) {
  // The server and the request would both wait far longer than the test steps the game for.
  fbtest::HttpFaultOptions hold;
  hold.silent_hold = std::chrono::minutes(10);
  server_.fault("/silent-for-long", fbtest::HttpFault::Silent, hold);
  eng::net::RequestOptions patient;
  patient.connect_timeout = patient.total_timeout = 600;
  auto slow = eng::net::WebRequest::get(server_.url("/silent-for-long"), patient);
  game_->step();
  // Shows that the transfer is really running, so that the 0 awaited below means it ended and not
  // that it never began.
  ASSERT_EQ(eng::net::WebRequests::inFlight(), 1u);
  slow.reset();
  // The worker notices an abort with some delay, so the count is polled over frames instead of
  // being read right after the reset.
  EXPECT_TRUE(fbtest::stepUntil(*game_, [] { return eng::net::WebRequests::inFlight() == 0; }))
      << "the silent server's transfer was never ended";
}

TEST_F(WebGet, AbortAndBadAddresses) {
  auto slow = eng::net::WebRequest::get(server_.url("/slow"));
  game_->step(2);
  slow->abort();
  finish(slow);
  EXPECT_EQ(slow->error(), "aborted");

  // A malformed address, a refused scheme and a failed connection all surface in the same way:
  // get() returns a request, which then ends with an error on a later frame.
  for (std::string bad : {"", "not a url", "ftp://127.0.0.1/x", "file:///etc/hostname", "http://127.0.0.1:1/"}) {
    SCOPED_TRACE(bad);
    auto req = eng::net::WebRequest::get(bad);
    finish(req);
    EXPECT_TRUE(req->isError());
    EXPECT_TRUE(req->body().empty());
  }
  EXPECT_EQ(eng::net::WebRequests::inFlight(), 0u);
}

TEST_F(WebGet, ShutdownEndsTransfersInFlight) {
  auto slow = eng::net::WebRequest::get(server_.url("/slow"));
  game_->step();
  // `slow` still holds its reference here, so it is the shut-down that ends the transfer and not
  // the loss of the last reference.
  game_.reset();  // must not hang on the silent server
  EXPECT_EQ(eng::net::WebRequests::inFlight(), 0u);
}

}  // namespace

namespace {

// Each row is checked in both directions. The "+" form stands apart below, since escapeUrl writes
// a space as "%20" and that case would not round-trip.
TEST(UrlEscape, QueryValuesRoundTrip) {
  struct Case {
    std::string plain, escaped;
  } cases[] = {
      {"com.example.game", "com.example.game"},
      {"a b&c=d?e/f", "a%20b%26c%3Dd%3Fe%2Ff"},
      {"~under_score-dash.", "~under_score-dash."},
      {"\xD0\x9F\xD1\x80\xD0\xB8", "%D0%9F%D1%80%D0%B8"},  // UTF-8 bytes one by one
      {"100%", "100%25"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eng::net::escapeUrl(c.plain), c.escaped);
    EXPECT_EQ(eng::net::unescapeUrl(c.escaped), c.plain);
  }
  EXPECT_EQ(eng::net::unescapeUrl("a+b%2"), "a b%2");  // a cut-off escape stays as it is
  EXPECT_EQ(eng::net::unescapeUrl("%zz%4"), "%zz%4");
}

}  // namespace
