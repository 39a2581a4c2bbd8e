/*
 * Measures instructions through one of two sources, which the constructor picks once and the other
 * methods then branch on. It tries the processor's counter first and callgrind second; if neither
 * works, source_ stays None, Resume and Pause do nothing and Take gives nullopt. Callers bracket
 * the measured code with Resume and Pause, then call Take for the sum.
 */
#include "platform/testing/InstructionCounter.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZORVI_HAVE_CALLGRIND 1
#endif

namespace zorvi {

InstructionCounter::InstructionCounter() {
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    // Opened stopped, so nothing counts until the first Resume.
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    // Process 0 with processor -1 means the calling thread on whichever processor it runs.
    fd_ = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (fd_ >= 0) {
        source_ = Source::Processor;
        describe_ = "processor counters";
        return;
    }
    // Copied at once, since later calls may overwrite errno.
    const std::string why = std::strerror(errno);
#ifdef ZORVI_HAVE_CALLGRIND
    if (RUNNING_ON_VALGRIND) {
        // A dump before anything is counted tells whether collection really starts off; with
        // it on, the toggles would count everything but the measured parts.
        source_ = Source::Callgrind;
        // This uses up part 1, so the first Take reads part 2.
        const auto first = ReadDump("before counting");
        if (first && *first == 0) {
            describe_ = "callgrind";
            return;
        }
        source_ = Source::None;
        describe_ = first ? "callgrind collects from the start: run it with --collect-atstart=no"
                          : "callgrind's dump was not found in the working folder (run without "
                            "--callgrind-out-file)";
        return;
    }
#endif
    describe_ =
        "no instruction counts: the processor's counters cannot be read here "
        "(perf_event_open: " +
        why + "); run under valgrind --tool=callgrind --collect-atstart=no for them";
}

InstructionCounter::~InstructionCounter() {
    if (fd_ >= 0) ::close(fd_);
}

void InstructionCounter::Resume() {
    if (source_ == Source::Processor) ::ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
#ifdef ZORVI_HAVE_CALLGRIND
    // This is a toggle, not a switch to on, so calls must strictly alternate with Pause: two
    // Resumes in a row would stop the collection.
    if (source_ == Source::Callgrind) CALLGRIND_TOGGLE_COLLECT;
#endif
}

void InstructionCounter::Pause() {
    if (source_ == Source::Processor) ::ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
#ifdef ZORVI_HAVE_CALLGRIND
    if (source_ == Source::Callgrind) CALLGRIND_TOGGLE_COLLECT;
#endif
}

std::optional<std::uint64_t> InstructionCounter::Take(const std::string& label) {
    if (source_ == Source::Processor) {
        std::uint64_t count = 0;
        // A failed read returns before the reset, so the count so far is kept for the next Take.
        if (::read(fd_, &count, sizeof count) != sizeof count) return std::nullopt;
        ::ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
        return count;
    }
    if (source_ == Source::Callgrind) return ReadDump(label);
    return std::nullopt;
}

std::optional<std::uint64_t> InstructionCounter::ReadDump(const std::string& label) {
#ifdef ZORVI_HAVE_CALLGRIND
    // The dump also zeroes callgrind's costs, which is why Take needs no reset of its own here.
    // The file name is built from dumps_, so dumps must go through this method to keep the two
    // numbers in step.
    CALLGRIND_DUMP_STATS_AT(label.c_str());
    // callgrind.out.<pid>.<part>, one part a dump, in the working folder.
    std::ifstream dump("callgrind.out." + std::to_string(::getpid()) + "." +
                       std::to_string(++dumps_));
    std::string line;
    while (std::getline(dump, line))
        if (line.rfind("summary:", 0) == 0) return std::stoull(line.substr(8));
#else
    (void)label;
#endif
    // Also reached when the file cannot be opened or has no summary line.
    return std::nullopt;
}

}  // namespace zorvi
