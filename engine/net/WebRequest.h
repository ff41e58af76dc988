#pragma once
// Web GET requests. The transfer runs on a worker thread; what game code sees is updated on the
// main thread at the start of every frame, so a request's state never changes during a frame and
// nothing waits for the network.
//
//   auto req = eng::net::WebRequest::get("http://example.org/data.json");
//   ... every frame: if (req->done()) { if (req->isError()) log(req->error()); else use(req->body()); }
//
// A request is not awaitable itself: a sequence (eng::Routine) polls it once a frame, with
//   while (!req->done()) co_await eng::wait::nextFrame();
// or, the same as one wait, co_await eng::wait::until([&req] { return req->done(); }) (by
// reference: see eng::wait::until), and resumes in the frame whose start took in the result, since
// sequences run after that. The sequence holds `req` meanwhile: a request whose last reference goes
// is aborted.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng::net {

struct RequestOptions {
  double connect_timeout = 10;                    // seconds to connect
  double total_timeout = 30;                      // seconds for the whole transfer
  std::size_t max_body_bytes = 32u * 1024 * 1024;  // a longer body ends the request as an error
  int max_redirects = 8;                          // redirects stay on http and https
};

class WebRequest {
 public:
  static std::shared_ptr<WebRequest> get(std::string url, RequestOptions options = {});
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& url() const { return url_; }
  bool done() const { return done_; }
  bool isError() const { return done_ && !error_.empty(); }
  // Empty unless the request failed: the transfer's error, or "HTTP <status>" for a 4xx/5xx answer.
  const std::string& error() const { return error_; }
  long status() const { return status_; }  // 0 until the server answered
  // The whole body once done (also the body of an error page); empty before.
  const std::string& body() const { return body_; }
  std::uint64_t bytesReceived() const { return received_; }
  std::int64_t bytesExpected() const { return expected_; }  // -1 while unknown
  float progress() const;                                    // 0..1 (1 once done)

  // Stops the transfer; the request ends with the error "aborted" at the start of the first frame
  // after the worker has seen it (libcurl asks about once a second while it waits on the server).
  void abort();
  // Runs on the main thread when the request is done (at once if it already is).
  void onDone(std::function<void(const WebRequest&)> callback);

  struct Shared;  // the state shared with the worker

 private:
  WebRequest(std::string url, RequestOptions options);
  friend class WebRequests;
  void pull();  // main thread: copies the worker's progress and result

  std::string url_;
  RequestOptions options_;
  std::shared_ptr<Shared> shared_;
  bool done_ = false;
  std::string error_;
  long status_ = 0;
  std::string body_;
  std::uint64_t received_ = 0;
  std::int64_t expected_ = -1;
  std::vector<std::function<void(const WebRequest&)>> callbacks_;
};

using WebRequestRef = std::shared_ptr<WebRequest>;

// Percent-encodes every byte except letters, digits and "-_.~" (a space becomes "%20"), for query
// values.
std::string escapeUrl(std::string_view text);
// The reverse; "+" reads as a space, a broken escape is kept as it is.
std::string unescapeUrl(std::string_view text);

// The requests in flight; the engine module updates them each frame and ends them at shut-down.
class WebRequests {
 public:
  static void update();
  static std::size_t inFlight();
  static void shutdown();  // aborts every transfer and waits for the workers
};

}  // namespace eng::net
