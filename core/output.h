// Every line the engine prints goes through writeLine: the line and its newline are written to
// standard output in one operation under one lock, so lines of the UCI thread and of the search
// thread never mix.
#pragma once

#include <string>

void writeLine(const std::string& line);
