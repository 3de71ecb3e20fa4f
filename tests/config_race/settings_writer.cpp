// A second launcher, reduced to its saves: saves one of the race records again and again through
// save, into the settings folder its environment names.
//   settings_writer WHICH SAVES SYNC_DIR
// It creates SYNC_DIR/ready.WHICH and waits for SYNC_DIR/go, so that both writers start saving
// together however long each took to start.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "race_records.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int which = std::atoi(argv[1]);
  const int saves = std::atoi(argv[2]);
  const std::filesystem::path sync = argv[3];
  std::ofstream(sync / ("ready." + std::to_string(which))).close();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(sync / "go")) {
    if (std::chrono::steady_clock::now() > giveUp) return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const settings::record c = raceRecord(which);
  for (int i = 0; i < saves; ++i) settings::save(c);
  return 0;
}
