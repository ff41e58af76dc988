// The default web client of the text loader: the engine's web GET.

#include "engine/net/WebRequest.h"
#include "localization/LoadableLangText.h"

namespace Zell::Localization {

namespace {

// Adapts the engine's request to the loader's interface by passing each call on. The reference
// from body() comes from the held request, so it should not be used after this object is gone.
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
    // When the engine gives no request the fetcher returns null, so its caller has to check the
    // result before polling it.
    if (!request) return nullptr;
    return std::make_unique<EngineTextRequest>(std::move(request));
  };
}

}  // namespace Zell::Localization
