#include "input/angle_conversion.hpp"

#include <cmath>

namespace telworn {

float braggAngle(float halfLambda, float d) {
    double a = halfLambda, b = d;
    double rest = b * b - a * a;
    // halfLambda/d of 1 or more has no angle (the line lies beyond the back reflection).
    if (rest <= 0 || b * b + a * a <= 0) return 90.0f;
    return static_cast<float>(std::atan(a / std::sqrt(rest)) * kDegreesPerRadian);
}

namespace {

// d from theta by Bragg's law.
float dFromTheta(float halfLambda, float theta) {
    return static_cast<float>(halfLambda / std::sin(theta / static_cast<double>(kDegreesPerRadian)));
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
            out.theta = value / 2;
            out.d = dFromTheta(halfLambda, out.theta);
            break;
        case 'S': {
            // A sine squared above 1 has no angle: it is taken as the back reflection, theta 90,
            // which the line checks then report like any line beyond the wavelength.
            double s = std::sqrt(static_cast<double>(value));
            out.theta = s >= 1 ? 90.0f : static_cast<float>(std::asin(s) * kDegreesPerRadian);
            out.d = dFromTheta(halfLambda, out.theta);
            break;
        }
        case 'D':
            out.d = value;
            out.theta = braggAngle(halfLambda, out.d);
            break;
        case 'Q':
            out.d = static_cast<float>(std::sqrt(1.0 / value));
            out.theta = braggAngle(halfLambda, out.d);
            break;
        default:
            out.unknown = true;
            break;
    }
    return out;
}

}  // namespace telworn
