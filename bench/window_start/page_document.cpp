// Writes the launcher's page document and its binding script as the launcher hands them to the
// browser, for the minimal host: "page.html" and "binding.js" in the folder given.
//   page_document FOLDER
#include <fstream>
#include <string>

#include "page.h"
#include "page_channel.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string folder = argv[1];
  std::ofstream page(folder + "/page.html", std::ios::binary);
  std::ofstream script(folder + "/binding.js", std::ios::binary);
  page << page::pageHTML();
  // The launcher's one binding, over the channel its WebView2 window opens.
  script << page::bindingScript("qlmCall", "var wv=window.chrome&&window.chrome.webview;");
  return page && script ? 0 : 1;
}
