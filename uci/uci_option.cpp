/*
 * Turns an option into the text that announces it to the controller, and derives a thread count
 * from the machine; the type picks the layout, so min and max show only for spin options and vars
 * only for combos.
 */
#include "uci/uci_option.h"

#include <unistd.h>

UciOption::UciOption(const std::string& optionName, int optionType, const std::string& currentValue,
                     const std::string& defaultText)
    : name(optionName), type(optionType), value(currentValue), defaultValue(defaultText) {}

UciOption::UciOption(const std::string& optionName, int optionType, const std::string& currentValue,
                     const std::string& defaultText, int32_t minimum, int32_t maximum,
                     const std::string& choices)
    : name(optionName), type(optionType), value(currentValue), defaultValue(defaultText), min(minimum),
      max(maximum), vars(choices) {}

std::string UciOption::toString() const {
    std::string line = "option name " + name + " type ";
    switch (type) {
    case OptionType::String:
        return line + "string default " + defaultValue;
    case OptionType::Spin:
        return line + "spin default " + defaultValue + " min " + std::to_string(min) + " max " +
               std::to_string(max);
    // vars is appended as it stands, so it must already carry its "var" keywords: "var A var B",
    // not "A B".
    case OptionType::Combo:
        return line + "combo default " + defaultValue + "  " + vars;
    case OptionType::Check:
        return line + "check default " + defaultValue;
    // Button has no case of its own; it and any unlisted type number end here, without a default.
    default:
        return line + "button ";
    }
}

int32_t defaultThreadCount() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf reports failure as -1, which this test also catches.
    if (online < 1) return 1;
    return online >= 8 ? 8 : int32_t(online);
}
