#pragma once

#include <string>
#include <vector>

// render --instrument PATH --notes SCRIPT --out FILE.wav [--sample-rate R] [--trace] [--no-limiter]
// Loads the instrument through the sampler front as the application does (offline output),
// plays the script's timed lines ("SECONDS on NOTE VELOCITY", "SECONDS off NOTE", velocity
// 0-1; lines of one time sound together) and writes what the engine put out, through the
// output stage the device hears, as a WAV file. --no-limiter lets the output limiter pass
// everything untouched (at the same latency), to hear or compare what it does. Exits 1, after a
// message on standard error, when the instrument or one of its sample files does not load.
int renderCommand(const std::vector<std::string>& arguments);

// prepare-exs PATH: makes (or finds) the prepared copy of an exs instrument and prints where
// it is and where each of its samples resolves.
int prepareExsCommand(const std::vector<std::string>& arguments);

// defaults: every registered and stored user default as one JSON object, the stored settings
// as the application reads them (a stored value out of its range shows the value it loads as).
int defaultsCommand(const std::vector<std::string>& arguments);
