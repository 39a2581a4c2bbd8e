// Runs one command on a virtual X display of its own, then ends that display.
//
//   zorvi_with_display COMMAND [ARGS...]
//
// Xvfb picks a free display number itself (-displayfd), so any number of these can run side by
// side, with other users' servers too. The server dies with this process (a parent-death
// signal), and is ended by its process id on every other path, so none is ever left behind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kStartAttempts = 2;
constexpr int kStartTimeoutMs = 30000;  // generous: the machine may be very busy

pid_t g_server = -1;
pid_t g_child = -1;

void StopServer() {
    if (g_server <= 0) return;
    kill(g_server, SIGTERM);
    // A server that ignores the polite request for two seconds is killed outright.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(g_server, nullptr, WNOHANG) == g_server) {
            g_server = -1;
            return;
        }
        usleep(10000);
    }
    kill(g_server, SIGKILL);
    waitpid(g_server, nullptr, 0);
    g_server = -1;
}

void OnSignal(int signal) {
    // Pass the stop on to the command; the main loop then ends the server as usual.
    if (g_child > 0) kill(g_child, signal);
}

bool DisplayAnswers(int display) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", display);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Starts Xvfb and returns its display number once it accepts connections, or -1.
int StartServer(std::string* why) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        *why = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t server = fork();
    if (server < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        return -1;
    }
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the parent died before the signal was armed
        // Its own process group, so a terminal's Ctrl+C reaches it only through us.
        setpgid(0, 0);
        dup2(pipeFds[1], 3);  // dup2 clears close-on-exec on the copy
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, 0);
            dup2(devNull, 1);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        std::fprintf(stderr, "zorvi_with_display: cannot run Xvfb: %s\n", std::strerror(errno));
        _exit(127);
    }
    g_server = server;
    close(pipeFds[1]);

    // Xvfb writes the display number, then a newline, once it is listening.
    std::string number;
    int waited = 0;
    while (waited < kStartTimeoutMs && number.find('\n') == std::string::npos) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const int r = poll(&p, 1, 100);
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) {
            waited += 100;
            continue;
        }
        char buffer[32];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;  // the server ended without naming a display
        number.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
        *why = waited >= kStartTimeoutMs ? "Xvfb did not start in time"
                                         : "Xvfb ended before it opened a display";
        StopServer();
        return -1;
    }
    const int display = std::atoi(number.c_str());
    for (; waited < kStartTimeoutMs; waited += 50) {
        if (DisplayAnswers(display)) return display;
        usleep(50000);
    }
    *why = "display :" + std::to_string(display) + " does not answer";
    StopServer();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zorvi_with_display COMMAND [ARGS...]\n");
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);

    int display = -1;
    std::string why;
    for (int attempt = 0; attempt < kStartAttempts && display < 0; ++attempt) {
        display = StartServer(&why);
        if (display < 0) std::fprintf(stderr, "zorvi_with_display: %s\n", why.c_str());
    }
    if (display < 0) {
        std::fprintf(stderr, "zorvi_with_display: no virtual display after %d attempts\n",
                     kStartAttempts);
        return 1;
    }

    const std::string name = ":" + std::to_string(display);
    const pid_t server = g_server;
    g_child = fork();
    if (g_child < 0) {
        std::fprintf(stderr, "zorvi_with_display: fork: %s\n", std::strerror(errno));
        StopServer();
        return 1;
    }
    if (g_child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() == 1) _exit(127);
        setenv("DISPLAY", name.c_str(), 1);
        // For checks that the server really goes away afterwards.
        setenv("ZORVI_DISPLAY_SERVER_PID", std::to_string(server).c_str(), 1);
        // A driver forced from outside (e.g. offscreen) would never use this display.
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XAUTHORITY");
        execvp(argv[1], argv + 1);
        std::fprintf(stderr, "zorvi_with_display: cannot run %s: %s\n", argv[1],
                     std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    while (waitpid(g_child, &status, 0) < 0 && errno == EINTR) {
    }
    g_child = -1;
    StopServer();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}
