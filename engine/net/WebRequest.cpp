/*
 * Runs HTTP GET requests with libcurl, one worker thread per request, and reports their results on
 * the main thread. get() starts a worker that shares a Shared block with the request; the worker
 * publishes its outcome there under the mutex. Each frame update() pulls that state into the
 * request, runs its callbacks once it has finished, and joins finished workers. Dropping the last
 * reference to a request, or calling abort(), only raises a flag that the worker notices during
 * the transfer.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"

namespace eng::net {

// Owned jointly by the request and its worker, so the worker can finish writing after the request
// has been destroyed.
struct WebRequest::Shared {
  std::mutex mutex;
  // Atomic because it is set without taking the mutex.
  std::atomic<bool> abort{false};
  // Guarded by the mutex.
  bool finished = false;
  std::string error;
  long status = 0;
  std::string body;
  std::uint64_t received = 0;
  // -1 means that the size is unknown.
  std::int64_t expected = -1;
  // Worker-only while running.
  std::string buffer;
  // Set before the thread starts and only read afterwards, so it needs no lock.
  std::size_t limit = 0;
  bool over_limit = false;
};

namespace {

struct Worker {
  std::shared_ptr<WebRequest::Shared> shared;
  std::thread thread;
};

struct NetState {
  // Weak, so the list doesn't keep a request alive: a caller that drops its last reference cancels
  // the transfer and gets no callback.
  std::vector<std::weak_ptr<WebRequest>> active;  // main thread
  std::vector<Worker> workers;                    // main thread
};

NetState& N() {
  static NetState s;
  return s;
}

// curl_global_init must run before other libcurl use, and call_once keeps repeated requests from
// running it again.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning fewer bytes than were offered makes libcurl fail the transfer. With a limit of 10 and
// 8 bytes buffered, a chunk of 3 is refused whole.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* s = static_cast<WebRequest::Shared*>(user);
  std::size_t n = size * count;
  if (s->buffer.size() + n > s->limit) {
    s->over_limit = true;
    return 0;  // ends the transfer
  }
  s->buffer.append(data, n);
  return n;
}

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* s = static_cast<WebRequest::Shared*>(user);
  {
    std::lock_guard lock(s->mutex);
    s->received = static_cast<std::uint64_t>(std::max<curl_off_t>(dlnow, 0));
    if (dltotal > 0) s->expected = dltotal;
  }
  // A nonzero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, so an abort takes effect
  // at the next progress call, not at once.
  return s->abort.load() ? 1 : 0;
}

void transfer(std::shared_ptr<WebRequest::Shared> s, std::string url, RequestOptions o) {
  std::string error;
  long status = 0;
  std::int64_t expected = -1;
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "cannot start a transfer";
  } else {
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for timeouts, which doesn't work with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // libcurl takes -1 as unlimited redirects, so negative values become 0, which allows none.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(std::max(o.max_redirects, 0)));
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    // libcurl reads 0 as its default connect timeout, and as no limit for the total, so both are
    // held to at least 1 ms.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(o.connect_timeout, 0.001) * 1000));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(o.total_timeout, 0.001) * 1000));
    // Refuses a body whose announced size is too large; onBody covers bodies that turn out larger
    // while they arrive.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.max_body_bytes));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "FourBirthdays/" FB_VERSION);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, s.get());
    // libcurl calls the progress function only when this is off, and without it abort would go
    // unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, s.get());
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) expected = length;
    // Tested first, because a refusal by onBody would otherwise be reported as a plain write
    // error.
    if (s->over_limit || rc == CURLE_FILESIZE_EXCEEDED) {
      error = "the body is larger than " + std::to_string(o.max_body_bytes) + " bytes";
    } else if (rc == CURLE_ABORTED_BY_CALLBACK && s->abort.load()) {
      error = "aborted";
    } else if (rc != CURLE_OK) {
      error = curl_easy_strerror(rc);
      if (errbuf[0]) error += std::string(": ") + errbuf;
    } else if (status >= 400) {
      error = "HTTP " + std::to_string(status);
    }
    curl_easy_cleanup(curl);
  }
  // The results and the finished flag are published under one lock, so pull() never sees finished
  // with only part of the result.
  std::lock_guard lock(s->mutex);
  s->finished = true;
  s->error = std::move(error);
  s->status = status;
  s->body = std::move(s->buffer);
  s->received = s->body.size();
  if (expected >= 0) s->expected = expected;
}

}  // namespace

WebRequest::WebRequest(std::string url, RequestOptions options)
    : url_(std::move(url)), options_(options), shared_(std::make_shared<Shared>()) {}

WebRequest::~WebRequest() { shared_->abort = true; }

// The returned request is never done yet, even if the thread could not be started: the error waits
// in Shared until the next update() pulls it, so callbacks added right after get() still run.
std::shared_ptr<WebRequest> WebRequest::get(std::string url, RequestOptions options) {
  globalInit();
  std::shared_ptr<WebRequest> req(new WebRequest(std::move(url), options));
  req->shared_->limit = options.max_body_bytes;
  auto& n = N();
  try {
    n.workers.push_back({req->shared_, std::thread(transfer, req->shared_, req->url_, options)});
  } catch (const std::system_error& e) {
    std::lock_guard lock(req->shared_->mutex);
    req->shared_->finished = true;
    req->shared_->error = std::string("cannot start a worker: ") + e.what();
  }
  n.active.push_back(req);
  return req;
}

// Stays 0 while the size is unknown and reaches 1 on completion, failed or not. For example, 512
// of 2048 bytes gives 0.25.
float WebRequest::progress() const {
  if (done_) return 1.0f;
  if (expected_ <= 0) return 0.0f;
  return std::clamp(static_cast<float>(static_cast<double>(received_) / static_cast<double>(expected_)), 0.0f, 1.0f);
}

void WebRequest::abort() { shared_->abort = true; }

// On a finished request the callback runs at once, inside this call; otherwise pull() runs it
// later. An empty function is ignored.
void WebRequest::onDone(std::function<void(const WebRequest&)> callback) {
  if (!callback) return;
  if (done_) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

// Copies progress on each call and, the first time it sees finished, takes the results and
// completes the request. The lock is released before logging and callbacks, so a slow handler
// doesn't hold it.
void WebRequest::pull() {
  if (done_) return;
  {
    std::lock_guard lock(shared_->mutex);
    received_ = shared_->received;
    expected_ = shared_->expected;
    if (!shared_->finished) return;
    done_ = true;
    error_ = shared_->error;
    status_ = shared_->status;
    body_ = std::move(shared_->body);
  }
  if (!error_.empty()) log::warning("WebRequest: GET " + url_ + " failed: " + error_);
  trace::write("web_get", {{"url", url_}, {"status", status_}, {"bytes", body_.size()}, {"error", error_}});
  // Moved out before the loop, and done_ is already set, so a handler that calls onDone() runs its
  // callback directly and leaves the list being walked unchanged.
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& cb : callbacks) {
    try {
      cb(*this);
    } catch (const std::exception& e) {
      log::error(std::string("WebRequest: a completion handler threw: ") + e.what());
    }
  }
}

std::string escapeUrl(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // unsigned char keeps bytes above 127 in the range isalnum accepts and makes the shift give 0 to
  // 15. A space, 32, becomes "%20".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Turns "%41" into 4 * 16 + 1 = 65, the letter A, and "+" into a space. A percent sign without two
// hex digits after it is kept as it stands. Text from escapeUrl comes back unchanged, since that
// writes a plus sign as "%2B".
std::string unescapeUrl(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 && digit(text[i + 2]) >= 0) {
      out += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void WebRequests::update() {
  auto& n = N();
  // Handlers may start new requests: walk a snapshot.
  auto active = n.active;
  for (auto& weak : active)
    if (auto req = weak.lock()) req->pull();
  std::erase_if(n.active, [](const std::weak_ptr<WebRequest>& w) {
    auto r = w.lock();
    return !r || r->done();
  });
  // Finished workers are joined (they have returned or are about to).
  std::erase_if(n.workers, [](Worker& w) {
    bool finished;
    {
      std::lock_guard lock(w.shared->mutex);
      finished = w.shared->finished;
    }
    // finished is set at the very end of transfer(), so this join waits only briefly.
    if (finished && w.thread.joinable()) w.thread.join();
    return finished;
  });
}

// Counts workers not yet joined, so a finished or aborted transfer is included until update() has
// collected it.
std::size_t WebRequests::inFlight() { return N().workers.size(); }

void WebRequests::shutdown() {
  auto& n = N();
  // All flags are raised before the first join, so the transfers wind down side by side and not
  // one after another.
  for (auto& w : n.workers) w.shared->abort = true;
  for (auto& w : n.workers)
    if (w.thread.joinable()) w.thread.join();
  n.workers.clear();
  // update() no longer reaches these requests, so their callbacks don't run.
  n.active.clear();
}

namespace {
void netInit(const EngineConfig&) {
  // Clears workers and requests left from before this start, so none of them report into the new
  // session.
  WebRequests::shutdown();
  Engine::addSystem(Phase::FrameStart, "net", [] { WebRequests::update(); }, -90);
}
}  // namespace

FB_ENGINE_MODULE(eng::EngineModule{"net", 25, netInit, [] { WebRequests::shutdown(); }});

}  // namespace eng::net
