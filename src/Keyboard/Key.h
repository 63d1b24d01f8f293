#pragma once

#include <string>

namespace tessaly {

// One note of the keyboard; a row makes one per note of its instrument's range.
class Key {
public:
    explicit Key(int note) : note(note) {}

    int note;

    // The note's name with the transposition applied: note 60 untransposed is "C4".
    std::string name() const;
    // "<Key: #60, C4>".
    std::string description() const;
};

} // namespace tessaly
