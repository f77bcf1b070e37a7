// Test helper: key scripts written as text, "{Name}" for a special key.
#pragma once

#include <string>

#include "platform/keyboard.h"

namespace ui::testing_keys {

// Every byte is its own ASCII key, except "{Home}", "{End}", "{Left}",
// "{Right}", "{Up}", "{Down}", "{Ins}", "{Del}", "{CL}" (Ctrl-Left), "{CR}"
// (Ctrl-Right), "{CE}" (Ctrl-End), "{BS}", "{Enter}", "{Esc}", "{P}" (Ctrl-P).
inline void AddKeys(dos::ScriptedKeyboard& keys, const std::string& script) {
  struct Named {
    const char* name;
    dos::KeyCode key;
  };
  static const Named kNamed[] = {
      {"{Home}", dos::KeyCode::Scan(dos::kScanHome)},
      {"{End}", dos::KeyCode::Scan(dos::kScanEnd)},
      {"{Left}", dos::KeyCode::Scan(dos::kScanLeft)},
      {"{Right}", dos::KeyCode::Scan(dos::kScanRight)},
      {"{Up}", dos::KeyCode::Scan(dos::kScanUp)},
      {"{Down}", dos::KeyCode::Scan(dos::kScanDown)},
      {"{Ins}", dos::KeyCode::Scan(dos::kScanIns)},
      {"{Del}", dos::KeyCode::Scan(dos::kScanDel)},
      {"{CL}", dos::KeyCode::Scan(dos::kScanCtrlLeft)},
      {"{CR}", dos::KeyCode::Scan(dos::kScanCtrlRight)},
      {"{CE}", dos::KeyCode::Scan(dos::kScanCtrlEnd)},
      {"{BS}", dos::KeyCode::Ascii(dos::kKeyBackspace)},
      {"{Enter}", dos::KeyCode::Ascii(dos::kKeyEnter)},
      {"{Esc}", dos::KeyCode::Ascii(dos::kKeyEsc)},
      {"{P}", dos::KeyCode::Ascii(dos::kKeyCtrlP)},
  };
  for (std::size_t i = 0; i < script.size();) {
    bool named = false;
    for (const Named& n : kNamed) {
      const std::string name = n.name;
      if (script.compare(i, name.size(), name) == 0) {
        keys.Add(n.key);
        i += name.size();
        named = true;
        break;
      }
    }
    if (!named) keys.Key(static_cast<uint8_t>(script[i++]));
  }
}

}  // namespace ui::testing_keys
