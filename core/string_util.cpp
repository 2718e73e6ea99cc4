/*
 * Parses text by position with find, substr and one forward digit scan, keeping no state between
 * calls. The two cutting functions catch standard exceptions, write them out as a line and return
 * empty text, so such a failure looks like an absent keyword to the caller. Both number readers
 * share one scanner and differ only in the limits they pass.
 */
#include "core/string_util.h"

#include <cctype>
#include <exception>
#include <limits>

#include "core/output.h"

namespace StringUtil {

namespace {

void reportException(const std::exception& e) {
    writeLine(std::string("Exception(StringUtil): ") + e.what());
}

// Like atol, but saturating instead of undefined when the number does not fit.
int64_t leadingNumber(const std::string& text, int64_t low, int64_t high) {
    // The unsigned char cast matters: isspace is undefined for negative char values.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // Consumes one sign at most, so "+-5" stops at the minus and reads as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (negative) {
            // Negative numbers build downwards because low has no positive counterpart. The test
            // precedes the multiplication, so nothing overflows, and once at a limit, further
            // digits leave it there. With 32-bit limits, -214748364 followed by 8 gives exactly
            // low; followed by 9 it saturates.
            value = value < (low + digit) / 10 ? low : value * 10 - digit;
        } else {
            value = value > (high - digit) / 10 ? high : value * 10 + digit;
        }
    }
    return value;
}

} // namespace

void removeDoubleSpaces(std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ')) result += text[i];
    text = result;
}

std::string substringAfter(const std::string& text, const std::string& token) {
    std::string result;
    try {
        const size_t p = text.find(token);
        if (p != std::string::npos) result = text.substr(p + token.size());
    } catch (const std::exception& e) {
        reportException(e);
        result.clear();
    }
    return result;
}

std::string substringBetween(const std::string& text, const std::string& start, const std::string& end) {
    std::string result;
    try {
        const size_t a = text.find(start);
        if (a == std::string::npos) return result;
        const size_t b = text.find(end);
        const size_t from = a + start.size();
        // With "a b a c", start "b" and end "a", b is 0 and from is 3, so the result is " a c"
        // despite the later "a".
        if (b == std::string::npos || b < from) {
            result = text.substr(from);
        } else {
            result = text.substr(from, b - from);
        }
    } catch (const std::exception& e) {
        reportException(e);
        result.clear();
    }
    return result;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int32_t toInt(const std::string& text) {
    // The scan runs in 64 bits within 32-bit limits, so the cast loses nothing.
    return static_cast<int32_t>(
        leadingNumber(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t toLong(const std::string& text) {
    return leadingNumber(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

std::string toString(int32_t value) {
    return std::to_string(value);
}

} // namespace StringUtil
