#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorvi {

/// Counts the instructions this thread runs in user space between Resume and Pause: a figure that
/// a loaded machine does not move, unlike wall time. It reads the processor's own counter where
/// the kernel allows it (perf_event_open), else callgrind's when the program runs under
/// `valgrind --tool=callgrind --collect-atstart=no`; elsewhere it counts nothing and says why.
/// For benchmarks and tools only.
class InstructionCounter {
public:
    InstructionCounter();
    ~InstructionCounter();
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    /// True when Take gives figures.
    bool Available() const { return source_ != Source::None; }
    /// Where the figures come from ("processor counters", "callgrind"), or why there are none.
    const std::string& Describe() const { return describe_; }
    /// Counts from here...
    void Resume();
    /// ...to here; the pairs add up.
    void Pause();
    /// The instructions counted since the last Take (or the start), and starts again from 0.
    /// Under callgrind each Take is a dump of its own, named by `label` (kept for
    /// callgrind_annotate).
    std::optional<std::uint64_t> Take(const std::string& label);

private:
    enum class Source { None, Processor, Callgrind };
    std::optional<std::uint64_t> ReadDump(const std::string& label);

    Source source_ = Source::None;
    std::string describe_;
    int fd_ = -1;
    int dumps_ = 0;
};

}  // namespace zorvi
