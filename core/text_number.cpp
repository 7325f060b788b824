#include "core/text_number.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// Configuration text is written with a '.' decimal point whatever locale
// the process runs in, so the conversions always use the "C" locale.
locale_t c_locale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

}  // namespace

int text_to_int(const std::string& text)
{
    // strtol reads what atoi reads but reports overflow through a long
    // result clamped at the long limits, which then clamps to int here.
    locale_t locale = c_locale();
    long value = locale ? strtol_l(text.c_str(), nullptr, 10, locale)
                        : std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float text_to_float(const std::string& text)
{
    locale_t locale = c_locale();
    double value = locale ? strtod_l(text.c_str(), nullptr, locale)
                          : std::strtod(text.c_str(), nullptr);
    if (std::isnan(value))
        return static_cast<float>(value);
    // A double beyond the float range has no defined float conversion, and
    // infinities are clamped too so every non-NaN result is finite.
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}
