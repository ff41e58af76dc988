#pragma once
// A real HTTP server on 127.0.0.1 for tests of code that downloads things. It listens on a free port
// from construction until stop() (or destruction), answers GET requests from a table of routes that
// the test may change at any time, and serves the faults a real network brings: error statuses, a
// server that never answers, a body that trickles in, a cut-off body, garbage, a huge body and a
// redirect to another scheme. Every request is recorded.
//
//   fbtest::LoopbackHttpServer server;
//   server.serve("/Scr/getpromosetjson.php", {200, R"({"promo_set": []})", "application/json"});
//   server.fault("/icons/a.png", fbtest::HttpFault::Truncated);
//   std::string host = server.url("/Scr/");            // "http://127.0.0.1:PORT/Scr/"
//   ... run the game; then:
//   EXPECT_EQ(server.hits("/Scr/getpromosetjson.php"), 1u);
//   EXPECT_EQ(server.requests()[0].query.at("bundle"), "com.example");
//
// Routes match the path exactly (the query is not part of it); a path without a route answers 404.
// The server runs on its own threads; handlers given to serve() run there too.
//
// Tests that step a headless game while the server works use stepUntil(): it steps frames with a
// short sleep between them so transfers can progress, and stops at a wall-clock cap that only keeps a
// broken build from hanging (nothing is asserted against it).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng::testing {
class HeadlessGame;
}

namespace fbtest {

struct HttpRequestRecord {
  std::string path;                          // "/Scr/getpromosetjson.php"
  std::string target;                        // the path with its query, as sent
  std::map<std::string, std::string> query;  // decoded query values (the first of each key)
  std::map<std::string, std::string> headers;
};

struct HttpReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/octet-stream";
  std::vector<std::pair<std::string, std::string>> headers;
};

enum class HttpFault {
  NotFound,               // 404 with a short page
  ServerError,            // 500 with a short page
  Silent,                 // reads the request and never answers: the client's timeout ends it
  SlowTrickle,            // 200, then the body one byte per trickle interval
  Truncated,              // 200 whose Content-Length promises more than is sent before closing
  Garbage,                // 200 with seeded random bytes (neither text nor an image)
  Huge,                   // 200 with a body of huge_bytes, made as it is sent
  RedirectToOtherScheme,  // 302 to redirect_target (default: ftp:// on this server)
};

struct HttpFaultOptions {
  std::chrono::milliseconds silent_hold{20000};
  std::chrono::milliseconds trickle_interval{250};
  std::string trickle_body = std::string(64, '{');
  std::string truncated_body = R"({"promo_set": [{"app_bundle": "com.exam)";  // sent of twice its length
  std::size_t garbage_bytes = 4096;
  std::uint32_t garbage_seed = 7;
  std::size_t huge_bytes = std::size_t{256} * 1024 * 1024;
  bool huge_declares_length = true;  // false: chunked, so only the client's running count can stop it
  std::string redirect_target;       // "" = "ftp://127.0.0.1:PORT" + the requested path
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequestRecord&)>;

  LoopbackHttpServer();  // listening on 127.0.0.1 on a free port; throws when it cannot
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // Ends silent and trickling answers, closes the port and joins the server's threads. Idempotent.
  void stop();
  bool running() const;

  int port() const;
  std::string base() const;                      // "http://127.0.0.1:PORT"
  std::string url(std::string_view path) const;  // base() + path

  void serve(const std::string& path, HttpReply reply);
  void serve(const std::string& path, Handler handler);
  void fault(const std::string& path, HttpFault fault, HttpFaultOptions options = {});
  void remove(const std::string& path);
  void clearRoutes();

  std::vector<HttpRequestRecord> requests() const;
  std::size_t hits(std::string_view path) const;
  void clearRequests();

  // A PNG image of the given size (solid colour, RGBA), for icon routes.
  static std::string png(int width, int height, std::uint32_t rgba = 0x3399ccff);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Steps `game` until `done` holds; see above. Returns done().
bool stepUntil(eng::testing::HeadlessGame& game, const std::function<bool()>& done, double wall_cap_seconds = 30);

}  // namespace fbtest
