/*
 * Hands each notice to the observers in the order they subscribed; the number subscribe() returns
 * is what unsubscribe() needs.
 */
#include "platform/engine/notice.h"

#include <algorithm>

namespace mr {

int Notifier::subscribe(Observer observer) {
  observers_.emplace_back(nextId_, std::move(observer));
  return nextId_++;
}

void Notifier::unsubscribe(int id) {
  std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

void Notifier::emit(std::string type, Value::Map fields) {
  // Without observers no Notice is built.
  if (observers_.empty()) return;
  Notice n{std::move(type), std::move(fields)};
  for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i].second(n);
}

}  // namespace mr
