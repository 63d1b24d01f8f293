#pragma once

#include <string>

namespace tessaly::widget {

// One key of the widget's keyboard; its note is also its identity in the keyboard's list.
class Key {
public:
    explicit Key(int note) : note(note) {}

    int note;

    // The note's name, untransposed: note 60 is "C4".
    std::string name() const;
    // "<Key: #60, C4>".
    std::string description() const;
};

} // namespace tessaly::widget
