#include "core/text_number.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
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

// The shortcut for the numbers maps and configurations are made of: an
// optional sign and at most 15 decimal digits with an optional '.', and no
// exponent. The digits form an integer below 2^53 and the fraction a power
// of ten up to 10^15, both exact in a double, so the one division rounds
// correctly and gives the double strtod gives. False for every other text
// (an exponent, hexadecimal, more digits, no digit), which strtod reads.
bool read_plain_decimal(const char* text, double& value)
{
    static const double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    for (; *p >= '0' && *p <= '9' && digits <= 15; ++p, ++digits)
        mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9' && digits <= 15; ++p, ++digits, ++fraction)
            mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    }
    if (digits == 0 || digits > 15 || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')
        return false;
    value = double(mantissa) / powers_of_ten[fraction];
    if (negative)
        value = -value;
    return true;
}

// An optional sign and 1 to 18 decimal digits: what strtol reads from them,
// without its overflow checks, which such numbers never need.
bool read_plain_integer(const char* text, long& value)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Unsigned: a 19th digit, read to find the number too long, still fits.
    std::uint64_t magnitude = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits <= 18; ++p, ++digits)
        magnitude = magnitude * 10 + std::uint64_t(*p - '0');
    if (digits == 0 || digits > 18)
        return false;
    const long long signed_magnitude = static_cast<long long>(magnitude);
    value = long(negative ? -signed_magnitude : signed_magnitude);
    return true;
}

}  // namespace

int text_to_int(const std::string& text) { return text_to_int(text.c_str()); }

float text_to_float(const std::string& text) { return text_to_float(text.c_str()); }

int text_to_int(const char* text)
{
    long plain = 0;
    if (read_plain_integer(text, plain))
        return plain > INT_MAX ? INT_MAX : plain < INT_MIN ? INT_MIN : static_cast<int>(plain);
    // strtol reads what atoi reads but reports overflow through a long
    // result clamped at the long limits, which then clamps to int here.
    locale_t locale = c_locale();
    long value = locale ? strtol_l(text, nullptr, 10, locale)
                        : std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float text_to_float(const char* text)
{
    double value = 0;
    bool overflow = false;
    if (!read_plain_decimal(text, value)) {
        locale_t locale = c_locale();
        errno = 0;
        value = locale ? strtod_l(text, nullptr, locale) : std::strtod(text, nullptr);
        overflow = errno == ERANGE;
    }
    // NaN and a written infinity ("inf", "infinity" in any case) stay what
    // atof makes of them; an infinity strtod gives for a finite text too
    // large for a double saturates like any other value past the float
    // range, whose float conversion is undefined.
    if (std::isnan(value) || (std::isinf(value) && !overflow))
        return static_cast<float>(value);
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}
