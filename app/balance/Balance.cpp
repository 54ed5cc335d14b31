/*
 * Plays a range of levels over seeds 1 to N and reports how often the player wins. The parent
 * forks one child per play, and each child sends one line of text back through its own pipe, so a
 * play that crashes costs only its own result. Lines that parse become plays, the rest become
 * faults. The plays are then summed per level, in rising level order, and those sums feed the
 * table on standard output, the SVG plot and the optional JSON report. A child must be started
 * before one is waited for.
 */
#include "app/balance/Balance.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "app/runner/TextFiles.h"
#include "engine/content/ContentError.h"

namespace arena {

namespace {

// What a play in a process of its own sends back: its text, or why it has none.
struct ChildResult {
  bool ok = false;
  std::string text;
};

// Runs `work` in a forked process and hands back what it returned. The parent holds no game
// state, so every child starts from a clean one.
class Children {
 public:
  using Work = std::function<std::string()>;

  /// Starts `work` in a child; false when no process could be made.
  bool Start(size_t job, const Work& work) {
    // Each child gets its own pipe: it writes to fds[1] and the parent reads from fds[0], so the
    // texts of parallel plays cannot mix.
    int fds[2];
    if (pipe(fds) != 0)
      return false;
    // Buffered output would be written twice, by the parent and by the child.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    if (pid == 0) {
      close(fds[0]);
      std::string text;
      try {
        // The "ok " in front marks a result, so "ok 12" reaches the caller as "12". A content
        // fault goes without it, and Next() then leaves the result not ok and the message as its
        // text.
        text = "ok " + work();
      } catch (const engine::ContentError& e) {
        text = std::string("content fault: ") + e.what();
      }
      // write() may take only part of the text, so the loop goes on from the first byte not yet
      // sent.
      for (size_t at = 0; at < text.size();) {
        const ssize_t n = write(fds[1], text.data() + at, text.size() - at);
        if (n <= 0)
          break;
        at += static_cast<size_t>(n);
      }
      close(fds[1]);
      // _exit ends the child here without running the exit handlers or flushing the stdio buffers
      // copied from the parent, and keeps it from returning into the parent's job loop.
      _exit(0);
    }
    // The parent must drop its copy of the write end: while one stays open, the read in Next()
    // would never see the end of the text, and children forked later would inherit it too.
    close(fds[1]);
    running_[pid] = Child{job, fds[0]};
    return true;
  }

  // Counts children started but not yet collected by Next(), including those that have already
  // ended.
  size_t Running() const { return running_.size(); }

  /// Waits for a child to end: its job and what it sent (nothing when it did not end well).
  std::pair<size_t, ChildResult> Next() {
    // Needs at least one child in running_. Children are collected in the order they end, not the
    // order they were started, so the job number is what ties a result to its play.
    for (;;) {
      int status = 0;
      const pid_t pid = waitpid(-1, &status, 0);
      if (pid < 0 && errno == EINTR)
        continue;
      auto it = running_.find(pid);
      // A process that was not started through Start() is passed over.
      if (it == running_.end())
        continue;
      Child child = it->second;
      running_.erase(it);
      ChildResult result;
      char buf[4096];
      for (ssize_t n; (n = read(child.fd, buf, sizeof buf)) > 0;)
        result.text.append(buf, static_cast<size_t>(n));
      close(child.fd);
      // A signal outranks whatever text arrived, since a play that was cut off may have sent only
      // part of its line.
      if (WIFSIGNALED(status)) {
        result.text = "the play ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                      strsignal(WTERMSIG(status)) + ")";
      } else if (result.text.rfind("ok ", 0) == 0) {
        result.ok = true;
        result.text.erase(0, 3);
      } else if (result.text.empty()) {
        result.text = "the play ended without a result (exit status " +
                      std::to_string(WEXITSTATUS(status)) + ")";
      }
      return {child.job, result};
    }
  }

 private:
  struct Child {
    size_t job = 0;
    int fd = -1;
  };
  std::map<pid_t, Child> running_;
};

void ShowProgress(size_t done, size_t total) {
  constexpr int kWidth = 40;
  // Multiplies before dividing so that whole-number division keeps the fraction: 3 of 16 plays
  // gives 120 / 16 = 7 marks and 33 dots. A total of 0 shows a full bar.
  const int filled = total ? static_cast<int>(kWidth * done / total) : kWidth;
  std::fprintf(stderr, "\rbalance [%s%s] %zu/%zu plays", std::string(filled, '#').c_str(),
               std::string(kWidth - filled, '.').c_str(), done, total);
  if (done == total)
    std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The processors this process may run on (taskset narrows them on a shared machine).
size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<size_t>(CPU_COUNT(&set));
  // Used when the affinity mask cannot be read. sysconf may return -1, so the result is held to at
  // least 1; with 0 no play would ever start.
  return static_cast<size_t>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

std::string Fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

// Twice the standard error of the win rate, as a fraction: 50 wins in 100 plays gives 2 *
// sqrt(0.25 / 100) = 0.1, or 10 points either way. It is 0 with no plays, and also when every play
// was won or every play was lost.
double LevelBalance::Noise() const {
  if (!plays)
    return 0;
  const double p = WinRate();
  return 2 * std::sqrt(p * (1 - p) / plays);
}

// The order of the plays does not matter: the map sorts by level, and the won seeds are sorted at
// the end because plays arrive as they finish. A level without any finished play gets no entry.
std::vector<LevelBalance> SumUp(const std::vector<LevelPlay>& plays) {
  std::map<int, LevelBalance> byLevel;
  for (const LevelPlay& play : plays) {
    LevelBalance& b = byLevel[play.level];
    b.level = play.level;
    b.levelTime = std::max(b.levelTime, play.levelTime);
    ++b.plays;
    b.survivedTotal += play.survived;
    if (play.won) {
      ++b.wins;
      b.wonSeeds.push_back(play.seed);
    } else {
      // killedBy is read only for a lost play, and its number is the index into the deaths, the
      // same index the table and the report turn into a hazard name.
      ++b.deaths[static_cast<int>(play.killedBy)];
    }
  }
  std::vector<LevelBalance> out;
  for (auto& [level, b] : byLevel) {
    std::sort(b.wonSeeds.begin(), b.wonSeeds.end());
    out.push_back(std::move(b));
  }
  return out;
}

std::string BalanceTable(const std::vector<LevelBalance>& levels) {
  std::string text = "level   time  plays   wins   win %    ±   survived";
  for (int k = 0; k < kHazardKinds; ++k) {
    char head[16];
    std::snprintf(head, sizeof head, " %8s", HazardName(static_cast<HazardKind>(k)));
    text += head;
  }
  text += "\n";
  for (const LevelBalance& b : levels) {
    char row[128];
    // The strings made by Fixed live until this call ends, so their c_str() pointers stay valid
    // while the row is formatted.
    std::snprintf(row, sizeof row, "%5d %5.0f s %6d %6d %7s %4s %8s s", b.level, b.levelTime,
                  b.plays, b.wins, Fixed(100 * b.WinRate(), 1).c_str(),
                  Fixed(100 * b.Noise(), 0).c_str(), Fixed(b.MeanSurvival(), 1).c_str());
    text += row;
    for (int k = 0; k < kHazardKinds; ++k) {
      char cell[16];
      std::snprintf(cell, sizeof cell, " %8d", b.deaths[k]);
      text += cell;
    }
    text += "\n";
  }
  return text;
}

// Rates and noise are fractions from 0 to 1 here, while the table shows them times 100.
nlohmann::json BalanceReport(const std::vector<LevelBalance>& levels, int seeds) {
  nlohmann::json rows = nlohmann::json::array();
  for (const LevelBalance& b : levels) {
    nlohmann::json deaths = nlohmann::json::object();
    for (int k = 0; k < kHazardKinds; ++k)
      deaths[HazardName(static_cast<HazardKind>(k))] = b.deaths[k];
    rows.push_back({{"level", b.level},
                    {"time", b.levelTime},
                    {"plays", b.plays},
                    {"wins", b.wins},
                    {"winRate", b.WinRate()},
                    {"noise", b.Noise()},
                    {"meanSurvival", b.MeanSurvival()},
                    {"deaths", deaths},
                    {"wonSeeds", b.wonSeeds}});
  }
  return {{"seeds", seeds}, {"levels", rows}};
}

std::string BalancePlot(const std::vector<LevelBalance>& levels, int seeds) {
  // A chart 720 by 400 points: the plot area inside margins, win rate up, levels across.
  constexpr double kWidth = 720, kHeight = 400, kLeft = 60, kRight = 20, kTop = 40, kBottom = 50;
  const double plotW = kWidth - kLeft - kRight;
  const double plotH = kHeight - kTop - kBottom;
  // Taking the ends as lowest and highest relies on the levels being sorted, as SumUp returns
  // them.
  const int first = levels.empty() ? 1 : levels.front().level;
  const int last = levels.empty() ? 1 : levels.back().level;
  const double span = std::max(1, last - first);
  // Spreads the levels over the 640 points of plot width: with levels 1 to 5, level 3 lands at 60
  // + 2 / 4 * 640 = 380. A single level is put in the middle.
  auto x = [&](double level) {
    return kLeft + (levels.size() < 2 ? plotW / 2 : (level - first) / span * plotW);
  };
  // SVG counts y downwards, so the rate is turned over: 0.5 gives 40 + 0.5 * 310 = 195. The clamp
  // keeps error bars inside the plot, as when 0.95 plus 0.1 would pass 100 %.
  auto y = [&](double rate) { return kTop + (1 - std::clamp(rate, 0.0, 1.0)) * plotH; };
  std::string svg;
  auto add = [&svg](const std::string& s) { svg += s + "\n"; };
  add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(kWidth, 0) + "\" height=\"" +
      Fixed(kHeight, 0) + "\" viewBox=\"0 0 " + Fixed(kWidth, 0) + " " + Fixed(kHeight, 0) +
      "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">");
  add("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
  add("<text x=\"" + Fixed(kWidth / 2, 0) +
      "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">Wins of the built-in player per level "
      "(" +
      std::to_string(seeds) + " seeds a level; bars: twice the standard error)</text>");
  for (int pct = 0; pct <= 100; pct += 25) {
    const std::string gy = Fixed(y(pct / 100.0), 1);
    add("<line x1=\"" + Fixed(kLeft, 0) + "\" y1=\"" + gy + "\" x2=\"" + Fixed(kLeft + plotW, 0) +
        "\" y2=\"" + gy + "\" stroke=\"#ddd\"/>");
    add("<text x=\"" + Fixed(kLeft - 8, 0) + "\" y=\"" + gy + "\" dy=\"4\" text-anchor=\"end\">" +
        std::to_string(pct) + " %</text>");
  }
  std::string line;
  for (const LevelBalance& b : levels) {
    const std::string px = Fixed(x(b.level), 1);
    add("<text x=\"" + px + "\" y=\"" + Fixed(kTop + plotH + 18, 0) + "\" text-anchor=\"middle\">" +
        std::to_string(b.level) + "</text>");
    add("<line x1=\"" + px + "\" y1=\"" + Fixed(y(b.WinRate() - b.Noise()), 1) + "\" x2=\"" + px +
        "\" y2=\"" + Fixed(y(b.WinRate() + b.Noise()), 1) +
        "\" stroke=\"#7a9cc6\" stroke-width=\"2\"/>");
    line += (line.empty() ? "" : " ") + px + "," + Fixed(y(b.WinRate()), 1);
  }
  add("<polyline points=\"" + line + "\" fill=\"none\" stroke=\"#1f4e8c\" stroke-width=\"2\"/>");
  // SVG paints in document order, so the dots get a loop of their own after the polyline to lie on
  // top of it.
  for (const LevelBalance& b : levels) {
    add("<circle cx=\"" + Fixed(x(b.level), 1) + "\" cy=\"" + Fixed(y(b.WinRate()), 1) +
        "\" r=\"4\" fill=\"#1f4e8c\"><title>level " + std::to_string(b.level) + ": " +
        std::to_string(b.wins) + " of " + std::to_string(b.plays) + "</title></circle>");
  }
  add("<line x1=\"" + Fixed(kLeft, 0) + "\" y1=\"" + Fixed(kTop + plotH, 0) + "\" x2=\"" +
      Fixed(kLeft + plotW, 0) + "\" y2=\"" + Fixed(kTop + plotH, 0) + "\" stroke=\"black\"/>");
  add("<line x1=\"" + Fixed(kLeft, 0) + "\" y1=\"" + Fixed(kTop, 0) + "\" x2=\"" + Fixed(kLeft, 0) +
      "\" y2=\"" + Fixed(kTop + plotH, 0) + "\" stroke=\"black\"/>");
  add("<text x=\"" + Fixed(kLeft + plotW / 2, 0) + "\" y=\"" + Fixed(kHeight - 10, 0) +
      "\" text-anchor=\"middle\">level</text>");
  add("</svg>");
  return svg;
}

// options.balance must be set. Returns 0 only when every play gave a result and every file was
// written.
int RunBalance(const RunOptions& options) {
  const BalanceOptions& balance = *options.balance;
  Children children;
  int lastLevel = balance.lastLevel.value_or(0);
  if (!balance.lastLevel) {
    // The catalogue is read in a child: the parent stays without game state.
    if (!children.Start(0, [&] { return std::to_string(CatalogueSize(options)); })) {
      std::fprintf(stderr, "arena-sim: cannot start a process: %s\n", std::strerror(errno));
      return 1;
    }
    const ChildResult size = children.Next().second;
    if (!size.ok) {
      std::fprintf(stderr, "arena-sim: %s\n", size.text.c_str());
      return 1;
    }
    lastLevel = std::stoi(size.text);
    if (lastLevel < balance.firstLevel) {
      std::fprintf(stderr, "arena-sim: the level catalogue holds %d levels; none to play from %d\n",
                   lastLevel, balance.firstLevel);
      return 1;
    }
  }

  struct Job {
    int level;
    uint64_t seed;
  };
  std::vector<Job> jobs;
  for (int level = balance.firstLevel; level <= lastLevel; ++level) {
    for (int seed = 1; seed <= balance.seeds; ++seed)
      jobs.push_back({level, static_cast<uint64_t>(seed)});
  }
  // A job count of 0 or less means one play per usable processor.
  const size_t parallel = balance.jobs > 0 ? static_cast<size_t>(balance.jobs) : UsableProcessors();
  // The bar redraws itself with a carriage return, so it is shown only when standard error is a
  // terminal.
  const bool bar = isatty(STDERR_FILENO) != 0;
  std::vector<LevelPlay> plays;
  std::vector<std::string> faults;
  size_t next = 0;
  size_t done = 0;
  // Each round fills the free places, then waits for one child. done counts faulted plays too, so
  // the loop ends even when some plays fail.
  while (done < jobs.size()) {
    while (next < jobs.size() && children.Running() < parallel) {
      const Job job = jobs[next];
      if (!children.Start(next, [&options, job] {
            return LevelPlayLine(PlayLevel(options, job.level, job.seed));
          })) {
        // A failed start is fatal only when nothing is running. Otherwise next stays where it is,
        // and the same job is tried again after a child has ended and freed its place.
        if (children.Running() == 0) {
          std::fprintf(stderr, "arena-sim: cannot start a process: %s\n", std::strerror(errno));
          return 1;
        }
        break;
      }
      ++next;
    }
    const auto [index, result] = children.Next();
    ++done;
    // A line that came back ok but does not parse also counts as a fault, with the line itself as
    // the reason.
    const std::optional<LevelPlay> play =
        result.ok ? ParseLevelPlayLine(result.text) : std::nullopt;
    if (play) {
      plays.push_back(*play);
    } else {
      faults.push_back("level " + std::to_string(jobs[index].level) + ", seed " +
                       std::to_string(jobs[index].seed) + ": " + result.text);
    }
    if (bar)
      ShowProgress(done, jobs.size());
  }

  const std::vector<LevelBalance> levels = SumUp(plays);
  std::fputs(BalanceTable(levels).c_str(), stdout);
  std::fflush(stdout);
  int status = 0;
  std::string error;
  // A file that cannot be written sets the status but does not stop the run, so the report and the
  // faults still come out.
  if (!WriteTextFile(balance.plotFile, BalancePlot(levels, balance.seeds), error)) {
    std::fprintf(stderr, "arena-sim: cannot write the plot to %s: %s\n", balance.plotFile.c_str(),
                 error.c_str());
    status = 1;
  }
  if (options.reportFile &&
      !WriteTextFile(*options.reportFile, BalanceReport(levels, balance.seeds).dump(2) + "\n",
                     error)) {
    std::fprintf(stderr, "arena-sim: cannot write the report to %s: %s\n",
                 options.reportFile->c_str(), error.c_str());
    status = 1;
  }
  for (const std::string& fault : faults)
    std::fprintf(stderr, "arena-sim: %s\n", fault.c_str());
  return faults.empty() ? status : 1;
}

}  // namespace arena
