#pragma once
// Things the game did that a player, the store or a service would notice (the headless trace).
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/value.h"

namespace mr {

struct Notice {
  std::string type;
  Value::Map fields;
};

class Notifier {
 public:
  using Observer = std::function<void(const Notice&)>;
  int subscribe(Observer observer);
  void unsubscribe(int id);
  bool hasObservers() const { return !observers_.empty(); }
  void emit(std::string type, Value::Map fields = {});

 private:
  std::vector<std::pair<int, Observer>> observers_;
  int nextId_ = 1;
};

}  // namespace mr
