// Text contrast as WCAG 2.x measures it, and colour distance in CIE Lab for suggesting a near colour.
#pragma once

#include "html/css_colour.h"
#include "utils/conversions.h"

namespace optiloom {

// The colour the page shows for a colour value: red in the low byte, the top byte ignored.
Rgb RgbOfColor(TColor color);

// WCAG 2.x relative luminance, 0 (black) to 1 (white).
double RelativeLuminance(Rgb color);

// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double ContrastRatio(Rgb a, Rgb b);

// WCAG's large text: 18 pt (24 px) and up, or 14 pt (18.66 px) and up when bold. Sizes are measured as browser
// audits measure them: points rounded up from the pixel size.
bool IsLargeText(double sizePx, bool bold);

// The least contrast text of that size needs: 3 for large text, else 4.5.
double RequiredContrast(double sizePx, bool bold);

// True when the contrast is enough. Browser audits pass only a contrast above the minimum, so equal fails.
bool ContrastPasses(double ratio, double required);

// CIE 1976 colour difference (ΔE*ab) in CIE Lab under D65: about 2.3 is the least difference the eye notices.
double DeltaE(Rgb a, Rgb b);

} // namespace optiloom
