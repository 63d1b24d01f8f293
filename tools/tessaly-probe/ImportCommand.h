#pragma once

#include <string>
#include <vector>

// import PATH...: takes each item into Documents as the application takes in what is opened
// or dropped. Prints "imported PATH -> DESTINATION" for each item taken in; for any other, a
// line on standard error naming the item and the reason, and the exit status is 1.
int importCommand(const std::vector<std::string>& args);
