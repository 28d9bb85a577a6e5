// Command names the Terminal offers and treats specially.
#pragma once

#include <array>
#include <string_view>

namespace tw {

// The reader library's command-name table, in the order the Terminal asks the open reader
// which of them it supports (the supported ones fill the command-line list).
inline constexpr std::array<std::string_view, 50> kTerminalCommandNames{
    "antenna on",     "antenna off",    "continuous read", "copy vblock",    "dec vblock",
    "highspeed select", "inc vblock",   "iso apdu",        "iso attrib",     "iso hlta",
    "iso hltb",       "iso pps",        "iso rats",        "iso reqa",       "iso reqb",
    "iso sel1",       "iso sel2",       "iso sel3",        "iso slotmarker", "iso wupa",
    "iso wupb",       "led green",      "led off",         "led red",        "lock block",
    "login",          "multilist",      "multiselect",     "read block",     "read register",
    "read userport",  "read vblock",    "reset",           "select",         "transfer data",
    "use all",        "use icode",      "use icode epc",   "use icode uid",  "use iso14443a",
    "use iso14443b",  "use iso15693",   "use sr176",       "use tagit",      "version",
    "write block",    "write masterkey", "write register", "write userport", "write vblock",
};

// Names that are normally followed by data: choosing one from the list appends ":".
inline constexpr std::array<std::string_view, 26> kCommandNamesTakingData{
    "copy vblock",   "dec vblock",    "highspeed select", "inc vblock",     "iso apdu",
    "iso attrib",    "iso hltb",      "iso pps",          "iso rats",       "iso sel1",
    "iso sel2",      "iso sel3",      "iso slotmarker",   "lock block",     "login",
    "multiselect",   "read block",    "read register",    "read userport",  "read vblock",
    "transfer data", "write block",   "write masterkey",  "write register", "write userport",
    "write vblock",
};

}  // namespace tw
