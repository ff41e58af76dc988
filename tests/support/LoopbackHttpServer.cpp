#include "engine/testing/TempDir.h"
#include "tests/support/LoopbackHttpServer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "engine/testing/HeadlessGame.h"

namespace fbtest {

namespace {

// Not changed once it is in the table: serve() and fault() put a new Route in place of the old
// one, so an answer under way keeps reading the one it started with.
struct Route {
  LoopbackHttpServer::Handler handler;  // set for plain answers
  bool is_fault = false;
  HttpFault fault = HttpFault::NotFound;
  HttpFaultOptions options;
};

}  // namespace

struct LoopbackHttpServer::State {
  httplib::Server server;
  std::thread listener;
  // Written once, before the listener thread starts, and so read without the mutex.
  int port = 0;
  mutable std::mutex mutex;
  std::condition_variable stopping_cv;
  bool stopping = false;  // guarded by mutex
  std::map<std::string, std::shared_ptr<const Route>> routes;
  std::vector<HttpRequestRecord> log;

  // Waits up to `d`; false once the server is stopping.
  bool pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex);
    // With a predicate, wait_for goes back to waiting after a spurious wake-up and returns the
    // flag's value at the end, so true means that the whole time has passed.
    return !stopping_cv.wait_for(lock, d, [&] { return stopping; });
  }
  bool isStopping() {
    std::lock_guard lock(mutex);
    return stopping;
  }
};

namespace {

void answerFault(LoopbackHttpServer::State& s, const Route& route, const httplib::Request& req, httplib::Response& res) {
  const HttpFaultOptions& o = route.options;
  switch (route.fault) {
    case HttpFault::NotFound:
      res.status = 404;
      res.set_content("<html><body>Not Found</body></html>", "text/html");
      return;
    case HttpFault::ServerError:
      res.status = 500;
      res.set_content("<html><body>Internal Server Error</body></html>", "text/html");
      return;
    case HttpFault::Silent:
      // Hold the connection until the test ends it or the hold is over (the client gives up first).
      for (auto held = std::chrono::milliseconds(0); held < o.silent_hold && s.pause(std::chrono::milliseconds(50));
           held += std::chrono::milliseconds(50)) {
      }
      // Reached after 400 pauses of 50 ms with the default hold of 20 s, or early once stop() is
      // called.
      res.status = 503;
      return;
    case HttpFault::SlowTrickle: {
      // The provider runs after this function has returned, while the response is being written,
      // so it shares ownership of the body instead of referring to the route's options.
      auto body = std::make_shared<std::string>(o.trickle_body);
      auto state = &s;
      auto interval = o.trickle_interval;
      res.status = 200;
      res.set_content_provider(body->size(), "application/json",
                               [body, state, interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // One wait and one byte per call: the default 64 bytes at 250 ms
                                 // take 16 s. Returning false aborts the transfer.
                                 if (!state->pause(interval)) return false;
                                 return sink.write(body->data() + offset, 1);
                               });
      return;
    }
    case HttpFault::Truncated: {
      auto body = std::make_shared<std::string>(o.truncated_body);
      res.status = 200;
      // Promise twice the bytes, send the first half of the promise, then end the connection.
      res.set_content_provider(body->size() * 2, "application/json",
                               [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // The default body has 39 bytes, so 78 are promised: the first
                                 // call, at offset 0, sends all 39, and the next, at offset 39,
                                 // returns false and leaves the client short.
                                 if (offset >= body->size()) return false;
                                 return sink.write(body->data() + offset, body->size() - offset);
                               });
      return;
    }
    case HttpFault::Garbage: {
      // Seeded anew for each request, so repeated requests to one route get identical bytes.
      std::mt19937 random(o.garbage_seed);
      std::string bytes(o.garbage_bytes, '\0');
      for (auto& c : bytes) c = static_cast<char>(random() & 0xff);
      if (!bytes.empty()) bytes[0] = '\x9d';  // never a JSON or PNG start
      res.status = 200;
      res.set_content(bytes, "application/octet-stream");
      return;
    }
    case HttpFault::Huge: {
      auto state = &s;
      std::size_t total = o.huge_bytes;
      // One 64 KiB block is sent over and over, so the default 256 MiB goes out in about 4096
      // writes without ever being held in memory.
      auto chunk = std::make_shared<std::string>(64 * 1024, ' ');
      res.status = 200;
      if (o.huge_declares_length) {
        res.set_content_provider(total, "application/json",
                                 [chunk, state, total](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   if (state->isStopping()) return false;
                                   // The last block is cut to what remains, so the body never
                                   // exceeds its declared length.
                                   return sink.write(chunk->data(), std::min(chunk->size(), total - offset));
                                 });
      } else {
        // The count is shared because the lambda is not mutable and copies of the provider must go
        // on from the same value.
        auto sent = std::make_shared<std::size_t>(0);
        res.set_chunked_content_provider(
            "application/json", [chunk, state, total, sent](std::size_t, httplib::DataSink& sink) {
              if (state->isStopping()) return false;
              if (*sent >= total) {
                // A chunked body has no declared length, so its end has to be signalled here;
                // returning false instead would look like a broken transfer.
                sink.done();
                return true;
              }
              std::size_t n = std::min(chunk->size(), total - *sent);
              *sent += n;
              return sink.write(chunk->data(), n);
            });
      }
      return;
    }
    case HttpFault::RedirectToOtherScheme: {
      std::string target = o.redirect_target.empty() ? "ftp://127.0.0.1:" + std::to_string(s.port) + req.path
                                                     : o.redirect_target;
      res.set_redirect(target, 302);
      return;
    }
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() : state_(std::make_shared<State>()) {
  auto& s = *state_;
  // One request per connection, so no idle kept-alive connection holds up stop().
  s.server.set_keep_alive_max_count(1);
  s.server.set_read_timeout(5, 0);
  s.server.set_write_timeout(5, 0);
  // A plain pointer, because State owns the server and the server owns this handler: a shared_ptr
  // here would form a cycle and State would never be freed. It stays valid because the destructor
  // joins the listener before releasing State.
  State* sp = state_.get();
  s.server.Get(".*", [sp](const httplib::Request& req, httplib::Response& res) {
    HttpRequestRecord rec;
    rec.path = req.path;
    rec.target = req.target;
    // try_emplace keeps the first value of a repeated key: "?a=1&a=2" records "1".
    for (const auto& [k, v] : req.params) rec.query.try_emplace(k, v);
    for (const auto& [k, v] : req.headers) rec.headers.try_emplace(k, v);
    std::shared_ptr<const Route> route;
    {
      std::lock_guard lock(sp->mutex);
      // Recorded before the route is looked up and answered, so requests without a route are
      // logged too, and a test can see a silent request while it is still held.
      sp->log.push_back(rec);
      if (auto it = sp->routes.find(req.path); it != sp->routes.end()) route = it->second;
    }
    if (!route) {
      res.status = 404;
      res.set_content("no route", "text/plain");
      return;
    }
    if (route->is_fault) {
      answerFault(*sp, *route, req, res);
      return;
    }
    // Called without the mutex, so a handler may itself call serve() or requests() without
    // deadlocking.
    HttpReply reply = route->handler(rec);
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers) res.set_header(k, v);
    res.set_content(reply.body, reply.content_type);
  });
  s.port = s.server.bind_to_any_port("127.0.0.1");
  // No thread exists yet at this point, so throwing leaves nothing to join.
  if (s.port <= 0) throw std::runtime_error("LoopbackHttpServer: cannot bind 127.0.0.1");
  s.listener = std::thread([sp] { sp->server.listen_after_bind(); });
  // Serve only once the accept loop runs, so the first request of a test never races it.
  for (int i = 0; i < 2000 && !s.server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

void LoopbackHttpServer::stop() {
  auto& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    // A repeated call finds the listener already joined and has nothing left to do.
    if (s.stopping && !s.listener.joinable()) return;
    s.stopping = true;
  }
  // Wakes the answers waiting in pause(), which the join below would otherwise wait for. The mutex
  // is released by now, as those threads need it to see the flag.
  s.stopping_cv.notify_all();
  s.server.stop();
  if (s.listener.joinable()) s.listener.join();
}

bool LoopbackHttpServer::running() const { return state_->server.is_running(); }
int LoopbackHttpServer::port() const { return state_->port; }
std::string LoopbackHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(state_->port); }
std::string LoopbackHttpServer::url(std::string_view path) const { return base() + std::string(path); }

void LoopbackHttpServer::serve(const std::string& path, HttpReply reply) {
  // The reply is kept in the handler and copied for each request, so one call serves any number of
  // them.
  serve(path, [reply = std::move(reply)](const HttpRequestRecord&) { return reply; });
}

void LoopbackHttpServer::serve(const std::string& path, Handler handler) {
  auto route = std::make_shared<Route>();
  route->handler = std::move(handler);
  std::lock_guard lock(state_->mutex);
  state_->routes[path] = std::move(route);
}

void LoopbackHttpServer::fault(const std::string& path, HttpFault fault, HttpFaultOptions options) {
  auto route = std::make_shared<Route>();
  route->is_fault = true;
  route->fault = fault;
  route->options = std::move(options);
  std::lock_guard lock(state_->mutex);
  state_->routes[path] = std::move(route);
}

void LoopbackHttpServer::remove(const std::string& path) {
  std::lock_guard lock(state_->mutex);
  state_->routes.erase(path);
}

void LoopbackHttpServer::clearRoutes() {
  std::lock_guard lock(state_->mutex);
  state_->routes.clear();
}

std::vector<HttpRequestRecord> LoopbackHttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

std::size_t LoopbackHttpServer::hits(std::string_view path) const {
  std::lock_guard lock(state_->mutex);
  // Compares the path without its query, and counts requests that found no route as well.
  return static_cast<std::size_t>(
      std::count_if(state_->log.begin(), state_->log.end(), [&](const HttpRequestRecord& r) { return r.path == path; }));
}

void LoopbackHttpServer::clearRequests() {
  std::lock_guard lock(state_->mutex);
  state_->log.clear();
}

std::string LoopbackHttpServer::png(int width, int height, std::uint32_t rgba) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA8888);
  if (!surface) return {};
  // The fill value is already packed as this pixel format expects, so 0x3399ccff means red 33,
  // green 99, blue cc and alpha ff. The result is empty if the surface cannot be made or the file
  // cannot be saved or opened.
  SDL_FillRect(surface, nullptr, rgba);
  std::string out;
  // Write to a temporary file and read it back: SDL's memory streams do not grow.
  const eng::testing::TempDir dir("fb-png");
  auto file = dir / "image.png";
  if (IMG_SavePNG(surface, file.string().c_str()) == 0) {
    SDL_RWops* in = SDL_RWFromFile(file.string().c_str(), "rb");
    if (in) {
      Sint64 size = SDL_RWsize(in);
      if (size > 0) {
        out.resize(static_cast<std::size_t>(size));
        SDL_RWread(in, out.data(), 1, out.size());
      }
      SDL_RWclose(in);
    }
  }
  SDL_FreeSurface(surface);
  return out;
}

bool stepUntil(eng::testing::HeadlessGame& game, const std::function<bool()>& done, double wall_cap_seconds) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(wall_cap_seconds);
  while (!done()) {
    // Asked once more at the cap, so a condition that has just come true still counts. The check
    // at the loop's head comes before the first step, so a condition that already holds costs no
    // frame.
    if (std::chrono::steady_clock::now() >= give_up) return done();
    game.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace fbtest
