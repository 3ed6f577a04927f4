#include "input/angle_conversion.hpp"

#include <cmath>

namespace telworn {

float braggAngle(float halfLambda, float d) {
    const float a = halfLambda, b = d;
    const float rest = b * b - a * a;
    // halfLambda/d of 1 or more has no angle (the line lies beyond the back reflection).
    if (rest <= 0 || b * b + a * a <= 0) return 90.0f;
    return std::atan(a / std::sqrt(rest)) * kDegreesPerRadian;
}

namespace {

// d from theta by Bragg's law.
float dFromTheta(float halfLambda, float theta) {
    return halfLambda / std::sin(theta / kDegreesPerRadian);
}

}  // namespace

ConvertedValue convertObserved(char kind, float halfLambda, float value) {
    ConvertedValue out;
    switch (kind) {
        case '1':
            out.theta = value;
            out.d = dFromTheta(halfLambda, out.theta);
            break;
        case '2':
            out.theta = value / 2.0f;
            out.d = dFromTheta(halfLambda, out.theta);
            break;
        case 'S': {
            // A sine squared above 1 has no angle: it is taken as the back reflection, theta 90,
            // which the line checks then report like any line beyond the wavelength.
            const float s = std::sqrt(value);
            out.theta = s >= 1.0f ? 90.0f : std::asin(s) * kDegreesPerRadian;
            out.d = dFromTheta(halfLambda, out.theta);
            break;
        }
        case 'D':
            out.d = value;
            out.theta = braggAngle(halfLambda, out.d);
            break;
        case 'Q':
            out.d = std::sqrt(1.0f / value);
            out.theta = braggAngle(halfLambda, out.d);
            break;
        default:
            out.unknown = true;
            break;
    }
    return out;
}

}  // namespace telworn
