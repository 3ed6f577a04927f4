// Observed values of the line cards turned into Bragg angles and d-spacings.
#pragma once

namespace telworn {

// Degrees per radian as the program has always used it (single precision 180/pi).
inline constexpr float kDegreesPerRadian = 57.29578f;

// Theta in degrees of a reflection with d-spacing `d` for the half wavelength `halfLambda`
// (the arcsine of halfLambda/d); 90 when halfLambda/d exceeds 1.
float braggAngle(float halfLambda, float d);

struct ConvertedValue {
    float theta = 0;       // degrees
    float d = 0;           // angstroms
    bool unknown = false;  // the input kind is none of "1", "2", "S", "D", "Q"
};

// One observed value of input kind `kind` ("1" theta, "2" 2-theta, "S" sin**2 theta, "D" d-spacing,
// "Q" 1/d**2). The value must be positive (callers drop values below 0.000001 first).
ConvertedValue convertObserved(char kind, float halfLambda, float value);

}  // namespace telworn
