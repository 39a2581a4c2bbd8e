// The kill campaign: copies of the game play a real fight headless, raising the high score and
// changing settings on every tick, and are killed with SIGKILL at random moments (during the
// start-up read, while a damaged store is set aside, mid-write). After every kill the store must
// read, hold every setting that a returned write stored (or the one in flight), and a high score
// no lower than any that was stored.
//   zorvi_kill_campaign --kills N [--lanes L] [--seed S] [--folder DIR]
// Lanes run side by side, each on a store of its own, shared by one or two copies at a time.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Game.h"
#include "app/Options.h"
#include "platform/core/Engine.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/Preferences.h"

namespace fs = std::filesystem;

namespace {

// ---- The copy of the game being killed ----

void Journal(int fd, char what, const std::string& key, long value) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "%c %s %ld\n", what, key.c_str(), value);
    // One write of a short line: whole in the pipe, or not there at all.
    (void)!::write(fd, line, static_cast<std::size_t>(n));
}

int Child(const std::string& id, const std::string& prefs, int journal) {
    zorvi::Options options;
    options.headless = true;
    options.prefsFile = prefs;
    zorvi::Game game(options);
    zorvi::Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    zorvi::PreferenceStore& store = engine.GetSubsystem<zorvi::Preferences>()->Store();
    const std::string key = "Setting" + id;
    long setting = static_cast<long>(store.GetFloat(key, 0.0f));
    long high = store.GetInt("HighScore", 0);
    Journal(journal, 'S', key, setting);  // the start-up read is over
    engine.LoadScene("GamePlay");
    engine.Tick();
    std::mt19937 random(static_cast<unsigned>(::getpid()));
    for (;;) {
        engine.Tick();
        ++setting;
        Journal(journal, 'A', key, setting);
        if (store.SetFloat(key, static_cast<float>(setting))) Journal(journal, 'D', key, setting);
        high += 1 + static_cast<long>(random() % 7);
        Journal(journal, 'A', "HighScore", high);
        if (store.RaiseInt("HighScore", static_cast<int>(high)))
            Journal(journal, 'D', "HighScore", high);
    }
}

// ---- The campaign ----

struct Expect {
    long done = -1;     // the last value a returned write stored
    long attempt = -1;  // the last value a write was started with
};

struct Lane {
    int index = 0;
    std::string folder;
    std::string prefs;
    std::map<std::string, Expect> settings;  // per copy's key
    long highFloor = 0;                      // stored high scores never go below this
    std::vector<std::string> faults;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void SleepMicros(long us) {
    timespec t{us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0) {
    }
}

std::string self;

struct Running {
    pid_t pid = -1;
    int journal = -1;
    std::string id;
};

Running Spawn(const Lane& lane, const std::string& id) {
    int fds[2];
    if (::pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        ::execl(self.c_str(), self.c_str(), "--child", id.c_str(), "--prefs", lane.prefs.c_str(),
                "--journal", fd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0], id};
}

std::string Drain(int fd) {
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

void Fault(Lane& lane, int round, const std::string& what) {
    lane.faults.push_back("lane " + std::to_string(lane.index) + " kill " + std::to_string(round) +
                          ": " + what);
}

// One kill round on a lane; returns false once it has seen a fault.
bool Round(Lane& lane, int round, std::mt19937& random) {
    // Now and then the store is damaged before the game starts, so kills land while it is set
    // aside; its bytes must survive, at the path or under a set-aside name.
    const bool damaged = random() % 40 == 0;
    std::string damage;
    if (damaged) {
        damage = "{\"version\":1,\"values\":{\"HighScore\":{\"int\":" + std::to_string(round);
        std::ofstream(lane.prefs, std::ios::binary | std::ios::trunc) << damage;
    }
    const int copies = random() % 3 == 0 ? 2 : 1;
    std::vector<Running> running;
    for (int c = 0; c < copies; ++c) running.push_back(Spawn(lane, std::to_string(c)));
    // A spread of moments: the first milliseconds (start-up read, setting aside), then play.
    for (Running& r : running) {
        long delay = random() % 4 == 0 ? static_cast<long>(random() % 20000)
                                       : static_cast<long>(random() % 400000);
        SleepMicros(delay);
        ::kill(r.pid, SIGKILL);
    }
    for (Running& r : running) {
        int status = 0;
        ::waitpid(r.pid, &status, 0);
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
            Fault(
                lane, round,
                "copy " + r.id + " ended before the kill (status " + std::to_string(status) + ")");
        }
    }
    std::vector<std::string> journals;
    for (Running& r : running) journals.push_back(Drain(r.journal));

    if (damaged) {
        bool kept = ReadAll(lane.prefs) == damage;
        for (int n = 1; !kept && n < 10000; ++n) {
            std::string aside = lane.prefs + ".corrupt-" + std::to_string(n);
            if (!fs::exists(aside)) break;
            kept = ReadAll(aside) == damage;
        }
        if (!kept) Fault(lane, round, "the damaged store's bytes were lost");
    }
    // What the copies reported, in order: attempts and returned writes.
    bool fresh = damaged;  // a set-aside store starts again from the defaults
    for (std::size_t c = 0; c < running.size(); ++c) {
        std::istringstream lines(journals[c]);
        char what;
        std::string key;
        long value;
        while (lines >> what >> key >> value) {
            if (what == 'S') {
                // The start-up read must see the last returned write (unless set aside).
                Expect& e = lane.settings[key];
                if (!damaged && value < e.done)
                    Fault(lane, round,
                          key + " read " + std::to_string(value) + " after " +
                              std::to_string(e.done) + " was stored");
                if (damaged && value == 0) fresh = true;
                continue;
            }
            if (key == "HighScore") {
                if (what == 'D') lane.highFloor = std::max(lane.highFloor, value);
                continue;
            }
            Expect& e = lane.settings[key];
            if (what == 'A') e.attempt = value;
            if (what == 'D') e.done = value;
        }
    }
    // Every store reads as the game would read it, without a fault.
    std::vector<std::string> messages;
    zorvi::PreferenceStore store(lane.prefs, [&](const std::string& m) { messages.push_back(m); });
    const bool setAsideNow = damaged && !messages.empty();
    if (!messages.empty() && !setAsideNow)
        Fault(lane, round, "the store did not read: " + messages[0]);
    if (setAsideNow) {
        // No copy got to set it aside before its kill: the defaults count from here.
        lane.settings.clear();
        lane.highFloor = 0;
        return lane.faults.empty();
    }
    if (fresh) {
        lane.settings.clear();
        lane.highFloor = 0;
        // Values written after the set-aside are checked from the next round on, from what is
        // stored now.
        for (const auto& entry : store.Entries())
            if (entry.key.rfind("Setting", 0) == 0)
                lane.settings[entry.key].done = static_cast<long>(std::get<float>(entry.value));
        lane.highFloor = store.GetInt("HighScore", 0);
        return lane.faults.empty();
    }
    for (auto& [key, e] : lane.settings) {
        long stored = store.HasKey(key) ? static_cast<long>(store.GetFloat(key, -1.0f)) : -1;
        if (e.done >= 0 && (stored < e.done || stored > std::max(e.done, e.attempt)))
            Fault(lane, round,
                  key + " holds " + std::to_string(stored) + ", not between " +
                      std::to_string(e.done) + " and " + std::to_string(e.attempt));
        // What is stored now is what the next copy starts from and must never go below.
        e.done = std::max(e.done, stored);
        e.attempt = e.done;
    }
    long high = store.GetInt("HighScore", 0);
    if (high < lane.highFloor)
        Fault(lane, round,
              "HighScore went down to " + std::to_string(high) + " from " +
                  std::to_string(lane.highFloor));
    lane.highFloor = std::max(lane.highFloor, high);
    for (const auto& entry : fs::directory_iterator(lane.folder)) {
        std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos)
            Fault(lane, round, "a dead writer's temp file was left: " + name);
    }
    return lane.faults.empty();
}

int Campaign(int kills, int lanes, unsigned seed, const std::string& folder) {
    fs::remove_all(folder);
    std::vector<Lane> all(static_cast<std::size_t>(lanes));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int l = 0; l < lanes; ++l) {
        Lane& lane = all[static_cast<std::size_t>(l)];
        lane.index = l;
        lane.folder = folder + "/lane-" + std::to_string(l);
        lane.prefs = lane.folder + "/prefs.json";
        fs::create_directories(lane.folder);
        threads.emplace_back([&, l] {
            std::mt19937 random(seed * 7919u + static_cast<unsigned>(l));
            for (int round = next++; round < kills; round = next++) {
                if (!Round(all[static_cast<std::size_t>(l)], round, random)) break;
                int d = ++done;
                if (d % 500 == 0) std::fprintf(stderr, "kill-campaign: %d kills\n", d);
            }
        });
    }
    for (auto& t : threads) t.join();
    int faults = 0;
    for (const Lane& lane : all)
        for (const std::string& f : lane.faults)
            std::fprintf(stderr, "FAULT %s\n", f.c_str()), ++faults;
    std::printf("kill-campaign: %d kills over %d lanes, %d faults\n", done.load(), lanes, faults);
    return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    self = fs::canonical("/proc/self/exe").string();
    std::string child, prefs, folder = "kill-campaign";
    int journal = -1, kills = 100, lanes = 1;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--child")
            child = v;
        else if (a == "--prefs")
            prefs = v;
        else if (a == "--journal")
            journal = std::atoi(v.c_str());
        else if (a == "--kills")
            kills = std::atoi(v.c_str());
        else if (a == "--lanes")
            lanes = std::max(1, std::atoi(v.c_str()));
        else if (a == "--seed")
            seed = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
        else if (a == "--folder")
            folder = v;
        else {
            std::fprintf(stderr, "usage: %s --kills N [--lanes L] [--seed S] [--folder DIR]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!child.empty()) return Child(child, prefs, journal);
    return Campaign(kills, lanes, seed, fs::absolute(folder).string());
}
