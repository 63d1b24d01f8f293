#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// A program started as a separate process, as a user starts it, and watched from outside through
// /proc: its processor time, its resident memory and what it has read. The program is asked (by
// TESSALY_REPORT_FIRST_PRESENT) to print when its first frame reached the screen.
class LaunchedProgram {
public:
    // Starts `arguments[0]` with this process's environment plus `environment` ("NAME=value").
    LaunchedProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
    // Ends the program if it still runs.
    ~LaunchedProgram();
    LaunchedProgram(const LaunchedProgram&) = delete;
    LaunchedProgram& operator=(const LaunchedProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // Milliseconds from just before the program was started to its first frame on screen; none
    // when it did not report one within the time or ended first.
    std::optional<double> firstFrameMs(double seconds);
    // Waits until the program has read nothing more for `quiet` seconds (its files are loaded),
    // or `seconds` have passed; whether it settled.
    bool waitUntilReadingStops(double quiet, double seconds);
    // Processor time of all its threads so far, in seconds.
    double cpuSeconds() const;
    double residentMb() const;
    // Whether it still runs (one that ended is no longer watched).
    bool running();
    // Asks the program to end, then makes it.
    void stop();

private:
    std::optional<long long> bytesRead() const;

    pid_t pid_ = -1;
    int output_ = -1; // the read end of its standard output
    double startedAt_ = 0;
    std::string pending_;
};

// Seconds on the monotonic clock, which every process on the machine shares.
double monotonicSeconds();
