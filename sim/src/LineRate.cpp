#include "sim/src/LineRate.h"

#include <array>
#include <utility>

namespace tw::sim {

namespace {

constexpr std::array<std::pair<speed_t, int>, 24> kRates{{
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},
    {B150, 150},       {B200, 200},       {B300, 300},       {B600, 600},
    {B1200, 1200},     {B1800, 1800},     {B2400, 2400},     {B4800, 4800},
    {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
    {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B500000, 500000},
    {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000}, {B2000000, 2000000},
}};

}  // namespace

int lineRateOf(speed_t code) {
  for (const auto& [c, rate] : kRates) {
    if (c == code) return rate;
  }
  return 0;
}

speed_t speedCodeOf(int rate) {
  for (const auto& [c, r] : kRates) {
    if (r == rate) return c;
  }
  return B0;
}

}  // namespace tw::sim
