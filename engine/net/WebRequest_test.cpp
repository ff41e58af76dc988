#include "engine/net/WebRequest.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/testing/HeadlessGame.h"
#include "BuildPaths.h"

namespace {

// A tiny HTTP/1.1 server on 127.0.0.1 with a fixed set of answers, one thread per connection.
class LoopbackServer {
 public:
  LoopbackServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (auto& t : handlers_) t.join();
    ::close(listen_fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  std::vector<std::string> paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      handlers_.emplace_back([this, fd] { handle(fd); });
    }
  }
  static void sendAll(int fd, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
      ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<std::size_t>(n);
    }
  }
  static std::string answer(int status, const std::string& reason, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
  }
  void handle(int fd) {
    std::string request;
    char buf[1024];
    while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    std::string path;
    if (auto sp = request.find(' '); sp != std::string::npos) path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
    {
      std::lock_guard lock(mutex_);
      paths_.push_back(path);
    }
    if (path == "/hello") {
      sendAll(fd, answer(200, "OK", "hello, world"));
    } else if (path == "/missing") {
      sendAll(fd, answer(404, "Not Found", "no such page"));
    } else if (path == "/slow") {
      // Headers never come: hold the connection until the client gives up or the test ends.
      while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) break;
      }
    } else if (path == "/truncated") {
      sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(100, 'x'));
    } else if (path == "/big") {
      sendAll(fd, answer(200, "OK", std::string(5000, 'b')));
    } else if (path == "/big-unsized") {
      sendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'u'));
    } else if (path == "/to-ftp") {
      sendAll(fd, answer(302, "Found", "", "Location: ftp://127.0.0.1:" + std::to_string(port_) + "/hello\r\n"));
    } else if (path == "/to-file") {
      sendAll(fd, answer(302, "Found", "", "Location: file:///etc/hostname\r\n"));
    } else if (path == "/to-hello") {
      sendAll(fd, answer(302, "Found", "", "Location: /hello\r\n"));
    } else {
      sendAll(fd, answer(500, "Internal Server Error", "?"));
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> handlers_;
  std::vector<std::string> paths_;
};

class WebGet : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::testing::HeadlessGame::Options o;
    o.startup_routines = false;
    o.asset_roots = {std::filesystem::path(FB_TEST_FIXTURES) / "core"};
    game_ = std::make_unique<eng::testing::HeadlessGame>(o);
    ASSERT_TRUE(game_->ok());
  }
  // Frames until the request is done. The wall-clock cap only keeps a broken build from hanging.
  void finish(const eng::net::WebRequestRef& req) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!req->done() && std::chrono::steady_clock::now() < give_up) {
      game_->step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(req->done()) << req->url();
  }
  LoopbackServer server_;
  std::unique_ptr<eng::testing::HeadlessGame> game_;
};

TEST_F(WebGet, AnswersAndFailures) {
  struct Case {
    std::string path;
    eng::net::RequestOptions options;
    long status;
    std::string error_part;  // "" for success
    std::string body;
  };
  eng::net::RequestOptions small_limit;
  small_limit.max_body_bytes = 1000;
  eng::net::RequestOptions short_timeout;
  short_timeout.total_timeout = 0.3;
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

TEST_F(WebGet, AbortAndBadAddresses) {
  auto slow = eng::net::WebRequest::get(server_.url("/slow"));
  game_->step(2);
  slow->abort();
  finish(slow);
  EXPECT_EQ(slow->error(), "aborted");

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
  game_.reset();  // must not hang on the silent server
  EXPECT_EQ(eng::net::WebRequests::inFlight(), 0u);
}

}  // namespace

namespace {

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
