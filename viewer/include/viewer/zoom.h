// The view's zoom values, zoom steps and rotation codes, without a display:
// what scale a zoom value asks of the kit, the next step in or out, and the
// status text number of a zoom.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace viewer {

// Zoom values: a positive n is n % of the screen width; the named values are
// the fixed scales and the two fits.
namespace zoom {
inline constexpr int kActualSize = -1;  // image pixels 1:1
inline constexpr int kFitWidth = -2;    // the kit's fit option 2
inline constexpr int kFitPage = -3;     // the kit's fit option 1 (also 0)
inline constexpr int kScale50 = -4;
inline constexpr int kScale30 = -5;
inline constexpr int kScale25 = -6;
}  // namespace zoom

inline constexpr std::array<int, 24> kZoomSteps = {5,   10,  15,  20,  25,  30,  40,  50,  60,  70,  80,  90,
                                                   100, 110, 120, 130, 140, 160, 180, 200, 250, 300, 350, 400};

// Screen width divided by the page's true width; 1 for a width of 0 or less,
// never a division by zero.
double widthFactor(int screenWidth, int trueWidth);

// What a zoom value asks of the kit: a scale (percent, stretch 100), or a
// fit option of the view.
struct KitZoom {
    int scale = 100;       // when fitOption is 0
    int fitOption = 0;     // 1 fit page, 2 fit width
};
KitZoom kitZoom(int zoomValue, double widthFactor);

// The next zoom step in (larger) or out (smaller) from a zoom value; from a
// fit or fixed value (negative) the current percentage is the kit's scale /
// width factor. Without such a step the value stays.
int zoomStep(int zoomValue, bool in, int kitScale, double widthFactor);

// The zoom value that the kit's scale stands for (the view told a new scale).
int zoomFromKitScale(int kitScale, double widthFactor);

// The status text of a zoom value: "%d%%" for a percentage, else the
// number of the resource text (40..45).
struct ZoomText {
    int textId = 0;  // 0: use percent
    int percent = 0;
};
ZoomText zoomText(int zoomValue);

// A typed zoom ("150", "150%"): the value, or nothing when it is not a
// positive whole number within the int range.
std::optional<int> parseZoomInput(const std::string& text);

// Rotation: degrees after turning by `by`, and the kit's rotation code.
int addRotation(int degrees, int by);
int rotationCode(int degrees);

}  // namespace viewer
