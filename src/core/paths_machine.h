// The Windows launcher's folders for what belongs to this machine rather than to the user's
// roaming settings.
#pragma once

#include <string>

namespace paths {

// The folder of what belongs to this machine rather than to the user's roaming settings:
// LOCALAPPDATA\Quellmar, or inside the settings folder when LOCALAPPDATA is empty.
std::string machineDataDir(const std::string& localAppData, const std::string& settingsDir);

// The browser's user-data folder: "WebView2" in the machine's folder.
std::string browserDataDir(const std::string& localAppData, const std::string& settingsDir);

}  // namespace paths
