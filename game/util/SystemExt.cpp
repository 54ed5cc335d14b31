/*
 * Turns the local wall-clock time into a small seed and starts the shared generator with it during
 * static initialisation. The date becomes a day count, then seconds, then ticks.
 */
#include "game/util/SystemExt.h"

#include <chrono>
#include <ctime>

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years run from March so the leap day comes last: 1970-01-01 becomes year 1969, month 10, day
  // 306, and the result is 0.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too: -1 gives era -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned mp = m > 2 ? m - 3 : m + 9;  // months counted from March
  const unsigned doy = (153 * mp + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

// The ticks count from 0001-01-01, local time.
uint32_t SystemExt::LocalTimeSeed() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  if (const std::tm* t = std::localtime(&seconds))
    local = *t;
  const int64_t localSeconds =
      DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                    static_cast<unsigned>(local.tm_mday)) *
          86400 +
      local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const int64_t subSecondTicks =
      duration_cast<nanoseconds>(now.time_since_epoch()).count() % 1000000000 / 100;
  constexpr int64_t kTicksFrom0001To1970 = 621355968000000000;
  const int64_t ticks = kTicksFrom0001To1970 + localSeconds * 10000000 + subSecondTicks;
  // The kept bits wrap every 65536 ticks, about 6.55 ms.
  return static_cast<uint32_t>(ticks & 0xFFFF);
}

engine::RandomGenerator SystemExt::rng{LocalTimeSeed()};
