#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMDateTime.h>

#include <array>
#include <chrono>
#include <cstdio>

namespace Pegasus {

CIMDateTime CIMDateTime::getCurrentDateTime()
{
    using namespace std::chrono;
    const auto now = floor<microseconds>(system_clock::now());
    const auto midnight = floor<days>(now);
    const year_month_day date(midnight);
    const hh_mm_ss time(now - midnight);

    std::array<char, 80> text{};
    std::snprintf(text.data(), text.size(), "%04d%02u%02u%02d%02d%02d.%06d+000", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return CIMDateTime(text.data());
}

} // namespace Pegasus
