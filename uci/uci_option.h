// The options the engine offers to its controller ("Hash", "Threads", "Ponder", "Clear Hash"):
// each keeps its last value as text; its line in the reply to "uci" always shows its default.
#pragma once

#include <cstdint>
#include <string>

namespace OptionType {
constexpr int String = 0;
constexpr int Spin = 1;
constexpr int Combo = 2;
constexpr int Check = 3;
constexpr int Button = 4;
} // namespace OptionType

class UciOption {
public:
    UciOption(const std::string& optionName, int optionType, const std::string& currentValue,
              const std::string& defaultText);
    UciOption(const std::string& optionName, int optionType, const std::string& currentValue,
              const std::string& defaultText, int32_t minimum, int32_t maximum, const std::string& choices);
    UciOption(const UciOption&) = default;
    virtual ~UciOption() = default;

    // The option line of the reply to "uci", without a line end.
    std::string toString() const;
    void setValue(const std::string& text) { value = text; }
    std::string getValue() const { return value; }
    std::string getName() const { return name; }

    std::string name;
    int32_t type;
    std::string value;
    std::string defaultValue;
    int32_t min = 0;
    int32_t max = 0;
    std::string vars; // the choices of a combo option
};

// The processors online, at most 8; 1 when the system cannot tell.
int32_t defaultThreadCount();
