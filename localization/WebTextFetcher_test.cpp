// Text tables served over a loopback connection, through the engine's web GET.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "framework/SceneLoader.h"
#include "localization/Languages.h"
#include "localization/LocalizationTestSupport.h"

using namespace Zell::Localization;
using loctest::LocalizationTest;

namespace {

// A one-thread HTTP server on 127.0.0.1 that answers GETs from a table of paths.
class LoopbackServer {
 public:
  struct Answer {
    int status;
    std::string body;
  };
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) return;
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  void route(const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(answer);
  }
  std::vector<std::string> paths() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buf[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd c{client, POLLIN, 0};
        if (::poll(&c, 1, 1000) <= 0) break;
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      std::string path;
      if (request.starts_with("GET ")) path = request.substr(4, request.find(' ', 4) - 4);
      Answer answer{404, "<html>Not Found</html>"};
      {
        std::lock_guard lock(mutex_);
        asked_.push_back(path);
        if (auto it = routes_.find(path); it != routes_.end()) answer = it->second;
      }
      std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + (answer.status == 200 ? " OK" : " Not Found") +
                          "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + answer.body;
      std::size_t sent = 0;
      while (sent < reply.size()) {
        ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Answer> routes_;
  std::vector<std::string> asked_;
};

class ServedTableTest : public LocalizationTest {
 protected:
  void startServed() {
    Zell::Localization::LoadableLangText::Fetcher = nullptr;  // the engine's client
    ASSERT_NE(server.port(), 0);
    start(R"({"first_scene": "MainMenu", "available_languages": ["Chinese", "English"], "locale_text_format": "json",
              "locale_text_path": "http://127.0.0.1:)" +
          std::to_string(server.port()) + "/LanguageText/Text\"}");
  }
  // Frames until the first switch is over; the network answers in real time, so frames are spaced.
  bool reachMainMenu() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
      if (Zell::SceneLoader::IsSceneActive("MainMenu") && !Zell::SceneLoader::in_transition()) return true;
      game->step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  LoopbackServer server;
};

}  // namespace

TEST_F(ServedTableTest, AServedTableIsLoaded) {
  server.route("/LanguageText/TextChinese.json", {200, R"j({"data":[{"key":"play_btn","text":"开始 (served)"}]})j"});
  startServed();
  ASSERT_TRUE(reachMainMenu());
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::Chinese);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "开始 (served)");
  EXPECT_EQ(server.paths(), std::vector<std::string>{"/LanguageText/TextChinese.json"});
}

TEST_F(ServedTableTest, NotFoundAndGarbageFallBackToEnglish) {
  struct Case {
    const char* name;
    LoopbackServer::Answer chinese, english;
    Language loaded;
    int not_found;
  };
  const Case cases[] = {
      {"not found twice", {404, "Not Found"}, {404, "Not Found"}, Language::None, 1},
      {"garbage, then English", {200, "\x89PNG\r\n\x1a\ngarbage"}, {200, R"({"data":[{"key":"play_btn","text":"Play"}]})"},
       Language::English, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    server.route("/LanguageText/TextChinese.json", c.chinese);
    server.route("/LanguageText/TextEnglish.json", c.english);
    startServed();
    ASSERT_TRUE(reachMainMenu());
    EXPECT_EQ(LocalizationManager::loaded_text_lang(), c.loaded);
    EXPECT_EQ(countErrors("LocalizationManager: Text file for English not found !"), c.not_found);
    EXPECT_EQ(Languages::GetLanguage(), Language::Chinese);
    stop();
  }
}
