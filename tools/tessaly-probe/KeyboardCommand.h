#pragma once

#include <string>
#include <vector>

// keyboard --size WxH [--scale S] [--rows N] [--white-keys N] [--instrument PATH] [--labels TYPE]
//          --touches SCRIPT [--snapshot FILE.png]
// Builds the main keyboard view headless on a manual clock, plays the touch script (lines
// "SECONDS began|moved|ended|cancelled FINGER X Y" in window points, and "SECONDS wait"; lines of
// one time form one event) and prints, each with its time, every note call that reaches the sampler
// front and every saved row offset, then each row's final x. --snapshot writes the final frame.
int keyboardCommand(const std::vector<std::string>& arguments);
