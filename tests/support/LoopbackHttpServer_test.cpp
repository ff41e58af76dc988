// The loopback server serves what other tests rely on: each fault reaches a real client (the engine's
// web requests) as the fault it is named after.
#include "tests/support/CoreFixture.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/net/WebRequest.h"
#include "engine/testing/HeadlessGame.h"

namespace {

// Runs a real client against the server: requests go through the engine's web requests while
// fetch() steps the game until they finish.
class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<eng::testing::HeadlessGame>(fbtest::coreFixture());
    ASSERT_TRUE(game_->ok());
  }
  eng::net::WebRequestRef fetch(const std::string& path, eng::net::RequestOptions o = {}) {
    auto req = eng::net::WebRequest::get(server_.url(path), o);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    // On a failure the unfinished request is still returned to the caller.
    EXPECT_TRUE(fbtest::stepUntil(*game_, [&] { return req->done(); })) << path;
    return req;
  }
  // Declared before the game, so it is destroyed after it and outlives the client.
  fbtest::LoopbackHttpServer server_;
  std::unique_ptr<eng::testing::HeadlessGame> game_;
};

TEST_F(Loopback, RoutesAnswerAndRequestsAreRecorded) {
  server_.serve("/a.json", {200, R"({"x": 1})", "application/json"});
  server_.serve("/echo", [](const fbtest::HttpRequestRecord& r) {
    return fbtest::HttpReply{201, "bundle=" + r.query.at("bundle"), "text/plain"};
  });
  auto a = fetch("/a.json");
  EXPECT_FALSE(a->isError()) << a->error();
  EXPECT_EQ(a->body(), R"({"x": 1})");
  auto echo = fetch("/echo?bundle=com.example%2Fx&platform=0");
  EXPECT_EQ(echo->status(), 201);
  // The query value arrives decoded, "%2F" as "/", while the recorded target checked below keeps
  // the text as it was sent.
  EXPECT_EQ(echo->body(), "bundle=com.example/x");
  const std::string png = fbtest::LoopbackHttpServer::png(128, 128);
  server_.serve("/icon.png", {200, png, "image/png"});
  EXPECT_EQ(fetch("/icon.png")->body(), png) << "binary bodies arrive as sent";
  auto none = fetch("/nothing-here");
  EXPECT_EQ(none->status(), 404);

  auto log = server_.requests();
  // Two routed JSON and text requests, the icon and the path without a route, which is logged as
  // well.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].path, "/echo");
  EXPECT_EQ(log[1].target, "/echo?bundle=com.example%2Fx&platform=0");
  EXPECT_EQ(log[1].query.at("platform"), "0");
  EXPECT_EQ(server_.hits("/a.json"), 1u);

  // Routes change while the server runs.
  server_.serve("/a.json", {200, "second", "text/plain"});
  EXPECT_EQ(fetch("/a.json")->body(), "second");
  server_.remove("/a.json");
  EXPECT_EQ(fetch("/a.json")->status(), 404);
  server_.clearRequests();
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(Loopback, EveryFaultReachesTheClientAsItself) {
  using fbtest::HttpFault;
  fbtest::HttpFaultOptions quick_trickle;
  // 64 bytes at 100 ms each need 6.4 s, far more than the 0.5 timeout used below, so the client
  // gives up in the middle of the body.
  quick_trickle.trickle_interval = std::chrono::milliseconds(100);
  fbtest::HttpFaultOptions unsized;
  unsized.huge_declares_length = false;
  server_.fault("/404", HttpFault::NotFound);
  server_.fault("/500", HttpFault::ServerError);
  server_.fault("/silent", HttpFault::Silent);
  server_.fault("/trickle", HttpFault::SlowTrickle, quick_trickle);
  server_.fault("/truncated", HttpFault::Truncated);
  server_.fault("/garbage", HttpFault::Garbage);
  server_.fault("/huge", HttpFault::Huge);
  server_.fault("/huge-unsized", HttpFault::Huge, unsized);
  server_.fault("/ftp", HttpFault::RedirectToOtherScheme);

  eng::net::RequestOptions short_timeout;
  short_timeout.total_timeout = 0.5;
  eng::net::RequestOptions small_limit;
  // 1 MiB against a body of 256 MiB. With a declared length the excess is known from the headers;
  // without one it shows only as data arrives, when the 17th block of 64 KiB passes the limit.
  small_limit.max_body_bytes = 1 << 20;
  // Each case must end in an error whose text contains error_part. Garbage is not among them,
  // since to the client it is a successful answer with an odd body.
  struct Case {
    std::string path;
    eng::net::RequestOptions options;
    std::string error_part;
  } cases[] = {
      {"/404", {}, "HTTP 404"},
      {"/500", {}, "HTTP 500"},
      {"/silent", short_timeout, "Timeout"},
      {"/trickle", short_timeout, "Timeout"},
      {"/truncated", {}, "partial file"},
      {"/huge", small_limit, "larger than"},
      {"/huge-unsized", small_limit, "larger than"},
      {"/ftp", {}, "Protocol \"ftp\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto req = fetch(c.path, c.options);
    ASSERT_TRUE(req->isError());
    EXPECT_NE(req->error().find(c.error_part), std::string::npos) << req->error();
  }
  auto garbage = fetch("/garbage");
  EXPECT_FALSE(garbage->isError());
  EXPECT_EQ(garbage->body().size(), 4096u);
  EXPECT_EQ(garbage->body()[0], '\x9d');
  EXPECT_EQ(garbage->body(), fetch("/garbage")->body());  // seeded: the same bytes each time
}

TEST_F(Loopback, StopEndsHeldAnswersAndIsFinal) {
  server_.fault("/silent", fbtest::HttpFault::Silent);
  auto held = eng::net::WebRequest::get(server_.url("/silent"));
  // Waits until the request is recorded, which happens before the answer is held, so that stop()
  // really meets a held answer.
  ASSERT_TRUE(fbtest::stepUntil(*game_, [&] { return server_.hits("/silent") == 1; }));
  server_.stop();  // returns although an answer was being held
  EXPECT_FALSE(server_.running());
  // A second call must return without trying to join the listener again.
  server_.stop();
  ASSERT_TRUE(fbtest::stepUntil(*game_, [&] { return held->done(); }));
  EXPECT_TRUE(held->isError());
  // The port is closed by now, so a new request has to fail instead of waiting for an answer.
  auto refused = eng::net::WebRequest::get(server_.url("/silent"));
  ASSERT_TRUE(fbtest::stepUntil(*game_, [&] { return refused->done(); }));
  EXPECT_TRUE(refused->isError());
}

TEST(LoopbackPng, MakesDecodableImagesOfTheAskedSize) {
  auto bytes = fbtest::LoopbackHttpServer::png(128, 64);
  ASSERT_GT(bytes.size(), 8u);
  // The PNG signature starts with a non-text byte, so the letters are at bytes 1 to 3.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // Width and height are the first fields of the IHDR chunk (big-endian, at bytes 16 and 20).
  auto be32 = [&](std::size_t at) {
    // The casts matter where char is signed: the width 128 is stored as 00 00 00 80, and 0x80
    // would widen to a negative number whose upper bits spoil the result.
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  EXPECT_EQ(be32(16), 128u);
  EXPECT_EQ(be32(20), 64u);
}

}  // namespace
