// Small stateless text helpers for commands, FEN strings and move lists. They never judge what the
// text means: an absent keyword gives an empty text and text without a leading number reads as 0.
#pragma once

#include <cstdint>
#include <string>

namespace StringUtil {

// Each run of blanks becomes one blank (the last of the run); tabs and other white space stay.
void removeDoubleSpaces(std::string& text);

// The text after the first occurrence of the token; empty when the token does not occur.
std::string substringAfter(const std::string& text, const std::string& token);

// The text after the first occurrence of start, up to the first occurrence of end in the whole text;
// when end does not occur, or occurs before the text after start begins, the whole rest after start.
std::string substringBetween(const std::string& text, const std::string& start, const std::string& end);

bool contains(const std::string& text, const std::string& part);

// The leading decimal number after white space and an optional sign; 0 without digits. Numbers that
// do not fit saturate at the type's limits.
int32_t toInt(const std::string& text);
int64_t toLong(const std::string& text);

std::string toString(int32_t value);

} // namespace StringUtil
