// Collector throughput: 80-byte lines through a pipe into the shared output
// buffer by stream_collector, beside a plain read loop of the same kind of pipe
// into nothing, in the same run. Prints rates, their ratio and peak memory
// against the collected text. Usage: collector_throughput [MiB, default 1024]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tandem_probe/collector.hpp"
#include "platform/fd.hpp"
#include "platform/line_reader.hpp"
#include "tandem_probe/shared_output_buffer.hpp"

namespace {

// Counts the newline, so a line holds 79 characters of text.
constexpr std::size_t kLineBytes = 80;
// 819 x 80 is 65520 bytes, so a full write ends on a line boundary.
constexpr std::size_t kLinesPerWrite = 819;  // just under 64 KiB per write

// The replaced text is exactly 20 characters, so the line keeps its length and the block is
// kLineBytes x kLinesPerWrite bytes, which the length arithmetic in start_writer relies on.
std::string line_block() {
  std::string line(kLineBytes - 1, 'x');
  line.replace(0, 20, "listener output line");
  line.push_back('\n');
  std::string block;
  for (std::size_t i = 0; i < kLinesPerWrite; ++i) block += line;
  return block;
}

// Writes `lines` lines, then closes the write end.
std::thread start_writer(platform::UniqueFd write_end, std::size_t lines) {
  // The closure owns the write end, so the thread's end closes it, also after a failed write, and
  // the reader then sees the end of input.
  return std::thread([write_end = std::move(write_end), lines] {
    static const std::string block = line_block();
    std::size_t left = lines;
    while (left > 0) {
      // The last write may be shorter: 1 MiB gives 13107 lines, which go out as 16 full blocks and
      // then 3 lines, 240 bytes.
      const std::size_t now = left < kLinesPerWrite ? left : kLinesPerWrite;
      if (!platform::write_all(write_end, std::string_view(block).substr(0, now * kLineBytes))) return;
      left -= now;
    }
  });
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double plain_read_loop(std::size_t lines) {
  auto pipe = platform::make_pipe().value();
  const auto start = Clock::now();
  auto writer = start_writer(std::move(pipe.write_end), lines);
  std::string buffer(platform::LineReader::kBufferSize, '\0');
  for (;;) {
    auto got = platform::read_some(pipe.read_end, buffer);
    if (!got || *got == 0) break;
  }
  // Join only after draining: a writer facing a full pipe blocks until someone reads.
  writer.join();
  return seconds_since(start);
}

// Timed like plain_read_loop, with thread start and joins inside the interval, so the two
// durations can be divided.
double collector_loop(const std::shared_ptr<probe::SharedOutputBuffer>& buffer, std::size_t lines) {
  auto pipe = platform::make_pipe().value();
  const auto start = Clock::now();
  auto writer = start_writer(std::move(pipe.write_end), lines);
  auto collector = probe::start_collector(buffer, std::move(pipe.read_end));
  collector.join();
  writer.join();
  return seconds_since(start);
}

// The kernel keeps this as a high-water mark that does not fall when memory is freed, so the order
// of the samples in main matters.
double peak_rss_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  // Rounds down to whole lines: 1024 MiB gives 13421772 lines, 64 bytes short of the full size.
  const std::size_t lines = mib * 1024 * 1024 / kLineBytes;
  const double total_mb = static_cast<double>(lines * kLineBytes) / 1e6;

  // Runs first because it keeps none of the text, which leaves the first memory sample as a
  // baseline.
  const double plain = plain_read_loop(lines);
  const double rss_before = peak_rss_mib();
  auto buffer = probe::SharedOutputBuffer::create();
  const double collected = collector_loop(buffer, lines);
  // Sampled before copy_out, whose returned copy would otherwise raise the peak.
  const double rss_after = peak_rss_mib();
  const double text_mib = static_cast<double>(buffer->copy_out().size()) / (1024.0 * 1024.0);

  std::printf("lines:              %zu x %zu bytes (%.0f MB)\n", lines, kLineBytes, total_mb);
  std::printf("plain read loop:    %8.1f MB/s\n", total_mb / plain);
  std::printf("collector:          %8.1f MB/s\n", total_mb / collected);
  // Both runs move the same bytes, so the inverse ratio of times is the ratio of rates: 2 s plain
  // against 4 s collected gives 0.50.
  std::printf("ratio:              %8.2f (goal >= 0.5)\n", plain / collected);
  std::printf("collected text:     %8.1f MiB\n", text_mib);
  std::printf("peak RSS:           %8.1f MiB before collecting, %.1f MiB after\n", rss_before, rss_after);
  std::printf("peak RSS / text:    %8.2f (goal about 2 or less)\n", rss_after / text_mib);
  return 0;
}
