// Kills the kill host (vorize_kill_host) with SIGKILL at random moments
// inside DrvProcessEnd and checks what the kills leave behind:
//   - each store file is byte-equal to the file before the run or to the
//     file a completed save of the same run writes (a reference run of the
//     same seed from the same files, never killed);
//   - the run directory holds no file but the stores, the save marker
//     PROC.SAVE, their one fixed temporary file each, and the copies that
//     an interrupted save makes the next start keep;
//   - a new PROC.SV beside the previous PROC.OF always comes with the
//     marker, and a marker left by a kill is reported for both stores at
//     the next DrvProcessStart, which keeps copies of both files as they
//     were left.
//
//   vorize_kill_test --host HOST --ini INI [--kills N] [--seed S] [--work DIR]
//
// Each trial stops the host right before DrvProcessEnd, lets it go on and
// kills it after a delay drawn uniformly from 0 to 1.25 times the duration
// of the reference run's DrvProcessEnd, so most kills land inside the save
// and some after it. Prints the counts; exits 1 on the first violation.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kStores[] = {"PROC.SV", "PROC.OF"};
const char kMarker[] = "PROC.SAVE";
const std::set<std::string> kAllowed = {"PROC.SV",     "PROC.OF",
                                        "PROC.SAVE",   "PROC.SV.tmp",
                                        "PROC.OF.tmp", "PROC.SAVE.tmp"};

// A copy that a start keeps of a store of an interrupted save.
bool IsKeptCopy(const std::string& name) {
  return name.rfind("PROC.SV.damaged", 0) == 0 ||
         name.rfind("PROC.OF.damaged", 0) == 0;
}

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

[[noreturn]] void Fail(int trial, const std::string& what) {
  std::fprintf(stderr, "kill test: trial %d: %s\n", trial, what.c_str());
  std::exit(1);
}

// One host process, stopped before DrvProcessEnd.
struct Host {
  pid_t pid = -1;
  int out = -1;  // read end of its stdout
};

Host Launch(const std::string& host, const fs::path& dir,
            const std::string& ini, int seed) {
  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  const std::string run_dir = dir.string() + "/";
  const std::string seed_text = std::to_string(seed);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl(host.c_str(), host.c_str(), run_dir.c_str(), ini.c_str(),
          seed_text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  return Host{pid, fds[0]};
}

std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Waits for the host to stop itself before DrvProcessEnd.
void AwaitStop(const Host& host, int trial) {
  int status = 0;
  if (waitpid(host.pid, &status, WUNTRACED) != host.pid || !WIFSTOPPED(status))
    Fail(trial, "the host ended before DrvProcessEnd (status " +
                    std::to_string(status) + ")");
}

struct Snapshot {
  std::map<std::string, std::optional<std::string>> stores;
};

Snapshot Take(const fs::path& dir) {
  Snapshot s;
  for (const char* name : kStores) s.stores[name] = ReadFile(dir / name);
  return s;
}

// The reference starts from the same stores and marker (not the copies).
void Mirror(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    if (IsKeptCopy(entry.path().filename().string())) continue;
    fs::copy_file(entry.path(), to / entry.path().filename());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string host, ini, work;
  int kills = 300;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--host")
      host = argv[i + 1];
    else if (flag == "--ini")
      ini = argv[i + 1];
    else if (flag == "--kills")
      kills = std::atoi(argv[i + 1]);
    else if (flag == "--seed")
      seed = static_cast<unsigned>(std::atol(argv[i + 1]));
    else if (flag == "--work")
      work = argv[i + 1];
  }
  if (host.empty() || ini.empty()) {
    std::fprintf(stderr,
                 "usage: vorize_kill_test --host HOST --ini INI [--kills N] "
                 "[--seed S] [--work DIR]\n");
    return 2;
  }
  fs::path root = work.empty() ? fs::temp_directory_path() /
                                     ("vorize-kill-" + std::to_string(getpid()))
                               : fs::path(work);
  fs::remove_all(root);
  const fs::path live = root / "live", reference = root / "reference";
  fs::create_directories(live);
  const std::string ini_path = (root / "pbx.ini").string();
  fs::copy_file(ini, ini_path);

  std::mt19937 random(seed);
  int killed = 0, completed = 0, torn = 0;
  std::map<std::string, int> outcome;  // "SV old, OF new" and the like
  size_t most_files = 0;
  int markers = 0, mismatched = 0;
  bool marker_left = false;  // by the previous trial's kill
  Snapshot left;             // the stores as that kill left them
  double end_total_us = 0;
  for (int trial = 1; trial <= kills; ++trial) {
    const int run_seed = static_cast<int>(random());
    const Snapshot before = Take(live);

    // The reference: the same run from the same files, never killed.
    Mirror(live, reference);
    Host ref = Launch(host, reference, ini_path, run_seed);
    AwaitStop(ref, trial);
    Clock::time_point go = Clock::now();
    kill(ref.pid, SIGCONT);
    int status = 0;
    waitpid(ref.pid, &status, 0);
    const double end_us =
        std::chrono::duration<double, std::micro>(Clock::now() - go).count();
    std::string ref_out = Drain(ref.out);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        ref_out.find("ended\n") == std::string::npos)
      Fail(trial, "the reference run failed: " + ref_out);
    end_total_us += end_us;
    const Snapshot after = Take(reference);

    // The killed run.
    Host victim = Launch(host, live, ini_path, run_seed);
    AwaitStop(victim, trial);
    std::uniform_real_distribution<double> delay(0, end_us * 1.25);
    const auto deadline =
        Clock::now() + std::chrono::duration<double, std::micro>(delay(random));
    kill(victim.pid, SIGCONT);
    while (Clock::now() < deadline) {
    }
    kill(victim.pid, SIGKILL);
    waitpid(victim.pid, &status, 0);
    const std::string victim_out = Drain(victim.out);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      ++killed;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      ++completed;
    } else {
      Fail(trial,
           "the host ended abnormally (status " + std::to_string(status) + ")");
    }

    // The start told of the previous kill's marker, for both stores, and
    // kept both files as they were; without a marker it told nothing.
    const bool told = victim_out.find("damaged 6 1\n") != std::string::npos &&
                      victim_out.find("damaged 6 2\n") != std::string::npos;
    if (marker_left && !told)
      Fail(trial,
           "the marker of the previous kill was not reported: " + victim_out);
    if (!marker_left && victim_out.find("damaged") != std::string::npos)
      Fail(trial, "damage reported without a marker: " + victim_out);
    if (marker_left) {
      for (const char* name : kStores) {
        const fs::path copy = live / (std::string(name) + ".damaged");
        if (left.stores.at(name) && ReadFile(copy) != left.stores.at(name))
          Fail(trial, copy.string() + " is not the file the kill left");
      }
      for (const auto& entry : fs::directory_iterator(live)) {
        if (IsKeptCopy(entry.path().filename().string()))
          fs::remove(entry.path());
      }
    }

    // Every store whole: the old file or the new one.
    std::string pair;
    for (const char* name : kStores) {
      const std::optional<std::string> now = ReadFile(live / name);
      const char* which = nullptr;
      if (now == after.stores.at(name))
        which = "new";
      else if (now == before.stores.at(name))
        which = "old";
      if (which == nullptr) {
        ++torn;
        Fail(trial,
             std::string(name) + " is neither the old nor the new file (" +
                 (now ? std::to_string(now->size()) + " bytes" : "missing") +
                 ")");
      }
      pair += std::string(pair.empty() ? "" : ", ") + (name + 5) + " " + which;
    }
    ++outcome[pair];
    marker_left = fs::exists(live / kMarker);
    if (marker_left) ++markers;
    if (pair == "SV new, OF old") {
      ++mismatched;
      if (!marker_left) Fail(trial, "a mismatched pair without the marker");
    }
    left = Take(live);

    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(live)) {
      ++files;
      const std::string name = entry.path().filename().string();
      if (kAllowed.count(name) == 0) Fail(trial, "unexpected file " + name);
    }
    if (files > most_files) most_files = files;
  }

  std::printf(
      "kill test: %d trials, %d killed inside or after the save, %d "
      "finished first; mean DrvProcessEnd %.0f us\n",
      kills, killed, completed, end_total_us / kills);
  for (const auto& [pair, n] : outcome)
    std::printf("  %-18s %d\n", pair.c_str(), n);
  std::printf("  torn store files: %d; most files in the run directory: %zu\n",
              torn, most_files);
  std::printf(
      "  markers left: %d (%d with a mismatched pair), each reported "
      "at the next start\n",
      markers, mismatched);
  const std::optional<std::string> sv = ReadFile(live / "PROC.SV");
  const std::optional<std::string> of = ReadFile(live / "PROC.OF");
  std::printf("  final stores: PROC.SV %zu bytes, PROC.OF %zu bytes\n",
              sv ? sv->size() : 0, of ? of->size() : 0);
  fs::remove_all(root);
  return 0;
}
