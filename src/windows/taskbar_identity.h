// The launcher's taskbar identity for a window of another program (the game's).
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <wtypes.h>

#include <optional>
#include <string>
#include <vector>

struct IPropertyStore;

namespace win {

struct appIdProperty {
  PROPERTYKEY key;
  std::optional<std::wstring> value;  // none: the text cannot be passed and is left out
};

// The four properties in the order they are written, for the launcher executable `exePath`.
std::vector<appIdProperty> appIdProperties(const std::string& exePath);

// Writes appIdProperties into `store`, then commits it, whatever each step gives. The caller keeps
// its reference.
void writeAppID(IPropertyStore* store, const std::string& exePath);

// Writes appIdProperties into the window's property store. Quiet on every failure; COM must be
// initialised on the calling thread.
void setWindowAppID(HWND w, const std::string& exePath);

}  // namespace win
