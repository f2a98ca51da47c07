/*
 * Converts between the viewer's zoom value and the scale and fit mode of the kit. Positive zoom
 * values are percentages; zero and negative ones select a fixed mode. The width factor links the
 * two scales: kitZoom multiplies by it and zoomFromKitScale divides by it, so both need the same
 * factor.
 */
#include "viewer/zoom.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace viewer {

double widthFactor(int screenWidth, int trueWidth) {
    if (trueWidth <= 0 || screenWidth <= 0) return 1.0;
    return double(screenWidth) / double(trueWidth);
}

KitZoom kitZoom(int zoomValue, double factor) {
    switch (zoomValue) {
    case 0:
    case zoom::kFitPage: return {100, 1};
    case zoom::kFitWidth: return {100, 2};
    case zoom::kActualSize: return {100, 0};
    case zoom::kScale50: return {50, 0};
    case zoom::kScale30: return {30, 0};
    case zoom::kScale25: return {25, 0};
    default: break;
    }
    if (zoomValue < 0) return {100, 1};
    // The kit takes 1..1000 %.
    double s = std::round(double(zoomValue) * factor);
    if (s < 1) s = 1;
    if (s > 1000) s = 1000;
    return {int(s), 0};
}

int zoomFromKitScale(int kitScale, double factor) {
    if (factor <= 0) factor = 1.0;
    return int(std::lround(double(kitScale) / factor));
}

// Fixed modes have no percentage, so they step from the kit's real scale. Relies on kZoomSteps
// rising. Beyond either end the value stays unchanged.
int zoomStep(int zoomValue, bool in, int kitScale, double factor) {
    const int current = zoomValue > 0 ? zoomValue : zoomFromKitScale(kitScale, factor);
    if (in) {
        for (int step : kZoomSteps)
            if (step > current) return step;
    } else {
        for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
            if (*it < current) return *it;
    }
    return zoomValue;
}

ZoomText zoomText(int zoomValue) {
    switch (zoomValue) {
    case zoom::kActualSize: return {40, 0};
    case zoom::kScale50: return {41, 0};
    case zoom::kScale30: return {42, 0};
    case zoom::kScale25: return {43, 0};
    case zoom::kFitWidth: return {44, 0};
    case 0:
    case zoom::kFitPage: return {45, 0};
    default: return {0, zoomValue};
    }
}

// " 75 %" gives 75. Zero, negative numbers, inner text and values above INT_MAX are refused.
std::optional<int> parseZoomInput(const std::string& text) {
    std::string digits = text;
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '%')) digits.pop_back();
    while (!digits.empty() && digits.front() == ' ') digits.erase(0, 1);
    if (digits.empty()) return std::nullopt;
    long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (value <= 0 || value > INT_MAX) return std::nullopt;
    return int(value);
}

// C++ keeps the sign in %, hence the second step: 0 and -90 give -90, then 270.
int addRotation(int degrees, int by) { return ((degrees + by) % 360 + 360) % 360; }

int rotationCode(int degrees) {
    switch (degrees) {
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return 0;
    }
}

}  // namespace viewer
