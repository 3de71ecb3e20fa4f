// soak_report DIR [--warmup S] [--window S]: the verdict of one soak run from what its drivers left
// in DIR: the samples (samples.csv, and proc.csv when a second sampler ran beside the driver),
// the events (events.log), the drivers' own checks (checks.txt) and the sanitizers' reports
// (asan/). Writes DIR/summary.txt, prints it, and draws DIR/soak.png with gnuplot when it is
// there. Exit code 1 when a verdict fails.
//
// A series is judged on the longest life of the launcher: its growth is the median of the life's
// last `window` seconds less the median of its first `window` seconds after the warm-up. A life
// too short for that is reported, not judged.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "report_math.h"

namespace fs = std::filesystem;
using namespace soak;

namespace {

struct table {
  std::string file;
  std::vector<std::string> columns;
  std::vector<std::vector<double>> rows;  // as numbers; NAN for an empty field

  int column(const std::string& name) const {
    auto it = std::find(columns.begin(), columns.end(), name);
    return it == columns.end() ? -1 : int(it - columns.begin());
  }
};

std::vector<std::string> split(std::string line, char sep) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(line);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  if (!line.empty() && line.back() == sep) out.emplace_back();
  return out;
}

std::optional<table> readTable(const fs::path& p) {
  std::ifstream in(p);
  if (!in) return std::nullopt;
  table t;
  t.file = p.filename();
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  t.columns = split(line, ',');
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<double> row;
    for (const std::string& f : split(line, ','))
      row.push_back(f.empty() ? NAN : std::strtod(f.c_str(), nullptr));
    row.resize(t.columns.size(), NAN);
    t.rows.push_back(std::move(row));
  }
  return t;
}

struct rule {
  enum kind { limit, pings, info } how;
  double most = 0;   // for limit: the growth allowed
  const char* unit;  // as printed
  double scale = 1;  // value / scale is printed
};

// What each series is held to. Memory in KiB, printed in MiB.
const std::map<std::string, rule> kRules = {
    // Growth is judged on the launcher's own memory: its proportional share moves by megabytes as
    // players that map the same libraries start and end.
    {"launcher_anon_kib", {rule::limit, 4 * 1024, "MiB", 1024}},
    {"launcher_pss_kib", {rule::info, 0, "MiB", 1024}},
    // The Windows launcher's memory as Windows reports it (Wine fills in the working set only).
    {"launcher_ws_kib", {rule::limit, 4 * 1024, "MiB", 1024}},
    {"launcher_private_kib", {rule::limit, 4 * 1024, "MiB", 1024}},
    {"windows", {rule::info, 0, "", 1}},
    {"web_pss_kib", {rule::info, 0, "MiB", 1024}},
    {"fds", {rule::limit, 5, "", 1}},
    {"handles", {rule::limit, 5, "", 1}},
    {"threads", {rule::limit, 5, "", 1}},
    {"user_objects", {rule::info, 0, "", 1}},
    {"gdi_objects", {rule::info, 0, "", 1}},
    {"children", {rule::info, 0, "", 1}},
    {"players", {rule::info, 0, "", 1}},
    {"helpers", {rule::info, 0, "", 1}},
    {"unseen_players", {rule::info, 0, "", 1}},
    {"ping_ms", {rule::pings, 2000, "ms", 1}},
};

std::string num(double v, int places = 1) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(places) << v;
  return o.str();
}

struct verdicts {
  std::vector<std::string> lines;
  bool failed = false;
  void add(const std::string& status, const std::string& text) {
    if (status == "FAIL") failed = true;
    lines.push_back(status + " " + text);
  }
};

// The rows of each life, as (seconds since the life's first sample, value).
std::map<long, std::vector<point>> lives(const table& t, int col) {
  std::map<long, std::vector<point>> out;
  std::map<long, double> start;
  const int lifeCol = t.column("life"), timeCol = t.column("unix_ms");
  for (const auto& row : t.rows) {
    // A missed ping is -1 and counts; elsewhere a negative value is one that could not be read.
    const double v = row[size_t(col)];
    if (std::isnan(v) || (v < 0 && t.columns[size_t(col)] != "ping_ms")) continue;
    long life = lifeCol >= 0 && !std::isnan(row[size_t(lifeCol)]) ? long(row[size_t(lifeCol)]) : 0;
    if (life < 0) continue;
    double ms = row[size_t(timeCol)];
    if (!start.count(life)) start[life] = ms;
    out[life].push_back({(ms - start[life]) / 1000, row[size_t(col)]});
  }
  return out;
}

// A sanitizer build holds freed memory in quarantine (256 MiB by default) before reuse, so its
// memory grows by design: reported, not judged.
bool sanitized = false;

void judge(const table& t, double warmup, double window, verdicts& v) {
  for (size_t c = 0; c < t.columns.size(); ++c) {
    const std::string& name = t.columns[c];
    auto r = kRules.find(name);
    if (r == kRules.end()) continue;
    const rule& how = r->second;
    auto perLife = lives(t, int(c));
    std::vector<double> all;
    for (auto& [life, pts] : perLife)
      for (auto& p : pts) all.push_back(p.v);
    if (all.empty()) continue;
    const std::string label = name + " (" + t.file + ")";
    const std::string unit = how.unit[0] ? std::string(" ") + how.unit : "";
    if (how.how == rule::pings) {
      long missed = 0;
      double worst = 0;
      std::vector<double> answered;
      for (double p : all) {
        if (p < 0 || p > how.most) ++missed;
        if (p >= 0) answered.push_back(p);
        worst = std::max(worst, p);
      }
      v.add(missed ? "FAIL" : "PASS",
            label + ": " + std::to_string(all.size()) + " pings, median " +
                num(median(answered).value_or(-1)) + " ms, worst " + num(worst) + " ms, " +
                std::to_string(missed) + " not answered within " + num(how.most, 0) + " ms");
      continue;
    }
    // The longest life carries the growth verdict.
    long longest = -1;
    double longestSpan = -1;
    for (auto& [life, pts] : perLife)
      if (pts.back().t > longestSpan) {
        longestSpan = pts.back().t;
        longest = life;
      }
    std::string text = label + ": median " + num(median(all).value_or(0) / how.scale) + unit +
                       ", max " + num(*std::max_element(all.begin(), all.end()) / how.scale) + unit;
    auto g = growthAfterWarmup(perLife[longest], warmup, window);
    if (!g) {
      v.add("INFO", text + "; longest life " + num(longestSpan / 60) +
                        " min: too short to judge growth after a " + num(warmup / 60) +
                        " min warm-up");
      continue;
    }
    text += "; life " + std::to_string(longest) + " of " + num(longestSpan / 60) +
            " min: after the warm-up " + num(g->first / how.scale, 2) + " -> " +
            num(g->last / how.scale, 2) + unit + " (median of the first and last " +
            num(window / 60) + " min), growth " + num(g->by() / how.scale, 2) + unit + ", slope " +
            num(g->perMinute / how.scale, 3) + unit + "/min";
    if (how.how == rule::info)
      v.add("INFO", text);
    else if (sanitized && how.scale != 1)
      v.add("INFO", text + " (a sanitizer build: freed memory waits in quarantine, not judged)");
    else
      // Counts may grow by the number allowed; memory must stay under its limit.
      v.add((how.scale == 1 ? g->by() <= how.most : g->by() < how.most) ? "PASS" : "FAIL",
            text + " (allowed " + (how.scale == 1 ? "at most " : "less than ") +
                num(how.most / how.scale, 0) + unit + ")");
  }
}

// The gnuplot script for soak.png: one panel per kind of series, minutes on the x axis.
std::string plotScript(const fs::path& dir, const std::vector<table>& tables, double t0) {
  struct panel {
    const char* title;
    std::vector<std::pair<const char*, double>> series;  // column, divisor
  };
  const panel panels[] = {
      {"memory (MiB)",
       {{"launcher_anon_kib", 1024},
        {"launcher_pss_kib", 1024},
        {"web_pss_kib", 1024},
        {"launcher_ws_kib", 1024},
        {"launcher_private_kib", 1024}}},
      {"descriptors, handles, threads, windows",
       {{"fds", 1},
        {"handles", 1},
        {"threads", 1},
        {"user_objects", 1},
        {"gdi_objects", 1},
        {"windows", 1}}},
      {"processes", {{"children", 1}, {"players", 1}, {"helpers", 1}, {"unseen_players", 1}}},
      {"window ping (ms)", {{"ping_ms", 1}}},
  };
  std::ostringstream g;
  g << "set terminal pngcairo size 1400,1200 font ',9'\n"
    << "set output '" << (dir / "soak.png").string() << "'\n"
    << "set datafile separator ','\nset key outside right\nset grid\nset termoption noenhanced\n"
    << "set multiplot layout 4,1 title 'Quellmar soak: " << dir.filename().string() << "'\n";
  for (const panel& p : panels) {
    std::vector<std::string> parts;
    for (const table& t : tables)
      for (auto [col, div] : p.series)
        if (t.column(col) >= 0)
          parts.push_back("'" + (dir / t.file).string() + "' using (($1-" + num(t0, 0) +
                          ")/60000):(column('" + col + "')<0?NaN:column('" + col + "')/" +
                          num(div, 0) + ") with lines title '" + col + " (" + t.file + ")'");
    if (parts.empty()) continue;
    g << "set title '" << p.title << "'\nset xlabel 'minutes'\nplot ";
    for (size_t i = 0; i < parts.size(); ++i) g << (i ? ", \\\n  " : "") << parts[i];
    g << "\n";
  }
  g << "unset multiplot\n";
  return g.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soak_report DIR [--warmup SECONDS] [--window SECONDS]\n");
    return 2;
  }
  fs::path dir = argv[1];
  double warmup = 120, window = 120;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--warmup") warmup = std::atof(argv[i + 1]);
    if (a == "--window") window = std::atof(argv[i + 1]);
  }
  std::vector<table> tables;
  for (const char* name : {"samples.csv", "proc.csv"})
    if (auto t = readTable(dir / name)) tables.push_back(std::move(*t));

  verdicts v;
  sanitized = fs::exists(dir / "asan");
  double t0 = 0, t1 = 0;
  for (const table& t : tables) {
    if (t.rows.empty()) continue;
    double a = t.rows.front()[0], b = t.rows.back()[0];
    t0 = t0 == 0 ? a : std::min(t0, a);
    t1 = std::max(t1, b);
    judge(t, warmup, window, v);
  }
  if (tables.empty()) v.add("FAIL", "samples: none in " + dir.string());

  // The drivers' checks, each a verdict line of its own.
  std::ifstream checks(dir / "checks.txt");
  for (std::string line; std::getline(checks, line);) {
    if (line.empty()) continue;
    auto sp = line.find(' ');
    v.add(line.substr(0, sp), sp == std::string::npos ? "" : line.substr(sp + 1));
  }
  // Sanitizer reports: any file the sanitizers wrote.
  long reports = 0;
  std::string firstReport;
  if (fs::exists(dir / "asan"))
    for (auto& f : fs::directory_iterator(dir / "asan"))
      if (f.is_regular_file() && f.file_size() > 0) {
        ++reports;
        if (firstReport.empty()) firstReport = f.path().string();
      }
  if (fs::exists(dir / "asan"))
    v.add(reports ? "FAIL" : "PASS",
          "sanitizer reports: " + std::to_string(reports) +
              (firstReport.empty() ? "" : " (first: " + firstReport + ")"));

  // What happened, counted from the events.
  std::map<std::string, long> counts;
  std::ifstream events(dir / "events.log");
  for (std::string line; std::getline(events, line);) {
    std::istringstream in(line);
    std::string ms, kind;
    in >> ms >> kind;
    if (!kind.empty()) ++counts[kind];
  }

  std::ostringstream out;
  out << "soak " << dir.string() << ": " << num((t1 - t0) / 60000) << " min sampled\n";
  out << "events:";
  for (auto& [kind, n] : counts) out << " " << kind << "=" << n;
  out << "\n";
  for (const std::string& l : v.lines) out << l << "\n";
  out << (v.failed ? "SOAK FAILED" : "SOAK PASSED") << "\n";
  std::ofstream(dir / "summary.txt") << out.str();
  std::fputs(out.str().c_str(), stdout);

  if (!tables.empty() && std::system("command -v gnuplot >/dev/null 2>&1") == 0) {
    std::ofstream(dir / "plot.gp") << plotScript(dir, tables, t0);
    std::string cmd =
        "gnuplot '" + (dir / "plot.gp").string() + "' 2>'" + (dir / "plot.log").string() + "'";
    if (std::system(cmd.c_str()) != 0)
      std::fprintf(stderr, "soak_report: gnuplot failed, see %s\n",
                   (dir / "plot.log").string().c_str());
  }
  return v.failed ? 1 : 0;
}
