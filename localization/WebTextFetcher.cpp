// The default web client of the text loader: the engine's web GET, when the build has it.

#include "localization/LoadableLangText.h"

#if __has_include("engine/net/WebRequest.h")
#include "engine/net/WebRequest.h"
#define ZELL_LOCALIZATION_HAS_WEB 1
#else
#define ZELL_LOCALIZATION_HAS_WEB 0
#endif

namespace Zell::Localization {

#if ZELL_LOCALIZATION_HAS_WEB
namespace {

class EngineTextRequest : public TextRequest {
 public:
  explicit EngineTextRequest(eng::net::WebRequestRef request) : request_(std::move(request)) {}
  bool isDone() const override { return request_->done(); }
  std::string error() const override { return request_->error(); }
  long status() const override { return request_->status(); }
  const std::string& body() const override { return request_->body(); }

 private:
  eng::net::WebRequestRef request_;
};

}  // namespace

TextFetcher LoadableLangText::DefaultFetcher() {
  return [](const std::string& url) -> std::unique_ptr<TextRequest> {
    auto request = eng::net::WebRequest::get(url);
    if (!request) return nullptr;
    return std::make_unique<EngineTextRequest>(std::move(request));
  };
}
#else
TextFetcher LoadableLangText::DefaultFetcher() { return nullptr; }
#endif

}  // namespace Zell::Localization
