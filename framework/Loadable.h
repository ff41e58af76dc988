#pragma once
// Resources that must be ready before a scene loads (the scene loader runs them first).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "framework/Scenes.h"

namespace Zell {

class ILoadable {
 public:
  virtual ~ILoadable() = default;
  virtual const std::string& identifier() const = 0;
  virtual bool isDone() const = 0;
  virtual float progress() const = 0;
  // "" when there is nothing to show.
  virtual std::string GetProgressBytesString() const = 0;
  // The loading sequence (what enumerating the loadable runs).
  virtual eng::Routine GetEnumerator() = 0;
  virtual void Dispose() = 0;
};

class LoadableObject : public ILoadable, public std::enable_shared_from_this<LoadableObject> {
 public:
  explicit LoadableObject(std::string identifier) : identifier_(std::move(identifier)) {}

  const std::string& identifier() const override { return identifier_; }
  bool isDone() const override { return isDone_; }
  bool is_prepared() const { return is_prepared_; }
  std::int64_t content_length = 0;
  std::optional<std::vector<Scenes>> necessary_for_scenes;

  // Starts the background load unless it is done, prepared or already loading under this identifier.
  std::shared_ptr<LoadableObject> LoadAsync();
  std::shared_ptr<LoadableObject> SetNecessaryAll();
  std::string GetProgressBytesString() const override;
  eng::Routine GetEnumerator() override;
  void Dispose() override { isDone_ = true; }

  static std::string BytesToString(std::int64_t current, std::int64_t total);
  // The loadables loading in the background now.
  static std::vector<std::shared_ptr<LoadableObject>>& async_load_objects();

 protected:
  virtual eng::Routine GetInstruction() = 0;

 private:
  static eng::Routine Run(std::shared_ptr<LoadableObject> self);
  std::string identifier_;
  bool isDone_ = false;
  bool is_prepared_ = false;
  eng::SequenceHandle background_;
};

}  // namespace Zell
