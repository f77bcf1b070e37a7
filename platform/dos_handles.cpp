#include "platform/dos_handles.h"

#include <memory>
#include <vector>

namespace dos {

namespace {

// Indexed by the descriptor, which the kernel keeps small: every file call
// finds its entry at once. An entry stays where it is while it is open.
std::vector<std::unique_ptr<HandleEntry>>& Table() {
  static std::vector<std::unique_ptr<HandleEntry>> table;
  return table;
}

}  // namespace

HandleEntry* FindHandle(Handle handle) {
  auto& table = Table();
  if (handle < 0 || static_cast<size_t>(handle) >= table.size()) return nullptr;
  return table[static_cast<size_t>(handle)].get();
}

void AddHandle(Handle handle, HandleEntry file) {
  if (handle < 0) return;
  auto& table = Table();
  const auto at = static_cast<size_t>(handle);
  if (at >= table.size()) table.resize(at + 1);
  table[at] = std::make_unique<HandleEntry>(std::move(file));
}

void RemoveHandle(Handle handle) {
  auto& table = Table();
  if (handle >= 0 && static_cast<size_t>(handle) < table.size()) {
    table[static_cast<size_t>(handle)].reset();
  }
}

void ForEachHandle(const std::function<void(Handle, HandleEntry&)>& visit) {
  auto& table = Table();
  for (size_t at = 0; at < table.size(); ++at) {
    if (table[at]) visit(static_cast<Handle>(at), *table[at]);
  }
}

}  // namespace dos
