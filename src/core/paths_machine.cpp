/*
 * Joins both folders by Windows rules whatever system runs the code, and derives the browser's
 * folder from the machine's, so the fallback to the settings folder applies to both.
 */
#include "paths_machine.h"

#include "paths.h"
#include "product.h"

namespace paths {

std::string machineDataDir(const std::string& localAppData, const std::string& settingsDir) {
  const std::string& base = localAppData.empty() ? settingsDir : localAppData;
  return paths::join(paths::style::windows, {base, QLM_PRODUCT_NAME});
}

std::string browserDataDir(const std::string& localAppData, const std::string& settingsDir) {
  return paths::join(paths::style::windows,
                     {machineDataDir(localAppData, settingsDir), "WebView2"});
}

}  // namespace paths
