#include "platform/dos_handles.h"

#include <map>

namespace dos {

namespace {

std::map<Handle, HandleEntry>& Table() {
  static std::map<Handle, HandleEntry> table;
  return table;
}

}  // namespace

HandleEntry* FindHandle(Handle handle) {
  auto it = Table().find(handle);
  return it == Table().end() ? nullptr : &it->second;
}

void AddHandle(Handle handle, HandleEntry file) { Table()[handle] = std::move(file); }

void RemoveHandle(Handle handle) { Table().erase(handle); }

void ForEachHandle(const std::function<void(Handle, HandleEntry&)>& visit) {
  for (auto& [handle, entry] : Table()) visit(handle, entry);
}

}  // namespace dos
