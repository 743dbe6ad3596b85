/*
 * Computes WCAG contrast and a CIE Lab colour distance from 8-bit sRGB colours. Both start from
 * linearChannel, which undoes the sRGB curve on one channel. RelativeLuminance weights the three
 * linear channels, and ContrastRatio compares two luminances. labOf takes the linear channels
 * through XYZ to Lab for DeltaE. IsLargeText and RequiredContrast choose the threshold that
 * ContrastPasses compares a ratio with.
 */
#include "pagecheck/color_contrast.h"

#include <algorithm>
#include <cmath>

namespace optiloom {

namespace {

// Channel values up to 0.04045 lie on the curve's straight toe and are only scaled; for example,
// 255 gives 1 and 0 gives 0.
double linearChannel(std::uint8_t channel) {
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};

Lab labOf(Rgb color) {
    const double r = linearChannel(color.r);
    const double g = linearChannel(color.g);
    const double b = linearChannel(color.b);
    // sRGB to XYZ, relative to the D65 white point.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    // Below CIE's epsilon the cube root gives way to a straight line, so very dark colours still
    // get finite Lab values.
    const auto f = [](double t) {
        constexpr double kEpsilon = 216.0 / 24389.0;
        constexpr double kKappa = 24389.0 / 27.0;
        return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
    };
    const double fx = f(x);
    const double fy = f(y);
    const double fz = f(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

} // namespace

Rgb RgbOfColor(TColor color) {
    return {static_cast<std::uint8_t>(color & 0xFFu), static_cast<std::uint8_t>((color >> 8) & 0xFFu),
            static_cast<std::uint8_t>((color >> 16) & 0xFFu)};
}

double RelativeLuminance(Rgb color) {
    return 0.2126 * linearChannel(color.r) + 0.7152 * linearChannel(color.g) + 0.0722 * linearChannel(color.b);
}

double ContrastRatio(Rgb a, Rgb b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsLargeText(double sizePx, bool bold) {
    // For example, 24 px gives 1728 / 96 = 18 pt, which is large. 18.66 px bold gives
    // ceil(1343.52) = 1344, and 1344 / 96 = 14 pt, which is large. 23 px gives 17.25 pt, which is
    // not large.
    const double points = std::ceil(sizePx * 72.0) / 96.0;
    return bold ? points >= 14.0 : points >= 18.0;
}

double RequiredContrast(double sizePx, bool bold) {
    return IsLargeText(sizePx, bold) ? 3.0 : 4.5;
}

bool ContrastPasses(double ratio, double required) {
    // For example, #767676 on white has a ratio of about 4.54, which passes 4.5; a ratio of
    // exactly 4.5 fails.
    return ratio > required;
}

double DeltaE(Rgb a, Rgb b) {
    const Lab la = labOf(a);
    const Lab lb = labOf(b);
    return std::sqrt((la.l - lb.l) * (la.l - lb.l) + (la.a - lb.a) * (la.a - lb.a) + (la.b - lb.b) * (la.b - lb.b));
}

} // namespace optiloom
