#pragma once

#include <string>
#include <vector>

// engine-render --sample FILE.wav [--root NOTE] [--set NAME=VALUE]... --notes SCRIPT --out FILE.wav
//               [--sample-rate R] [--block N]
// Renders the sample-playback node on its own (no instrument, no front): the sample spans
// every key from its root, parameters are set by the node's property names before the first
// note or by "SECONDS set NAME VALUE" lines of the script, notes come from the script that
// render reads. Prints the frame count and the peak; unknown names and out-of-range values
// are usage errors (exit 2).
int engineRenderCommand(const std::vector<std::string>& arguments);
