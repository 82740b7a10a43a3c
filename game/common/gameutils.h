// Free helpers the game's areas share: image-file tests, rectangles, headings, weighted choice, colours.
#pragma once

#include "core/base/color.h"
#include "core/base/mersennetwister.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <cstdint>
#include <vector>

// True at the first of name + ".png", ".jpg", ".jp2" that exists.
bool ImageFileExists(const TS50::TSharedString& name);
// True when the name contains ".jpg", ".png" or ".jp2" anywhere (case matters).
bool HasImageExtension(const TS50::TSharedString& name);
// Scales the rectangle about its centre with integer halves, in place.
void ScaleRectAboutCenter(TS50::TRect& rect, float factor);
// 0 for (0, +1), growing counter-clockwise; (1, 0) gives -pi/2 and (0, -1) pi.
float GetHeadingAngle(const TS50::TVec2& direction);
// The application's next random number modulo n (unsigned); 0 for n 0 or without an application.
uint32_t RandomBelow(uint32_t n);
// An index drawn with the probability of its weight among the sum; 0 for an empty list or a sum <= 0.
int PickWeightedIndex(const std::vector<int>& weights);
// A one-colour quad from the corner to (x2, y2).
void DrawColorQuad(const TS50::TVec2& corner, float x2, float y2, const TS50::TColor& color);
// Hue, saturation and value, each in [0, 1].
TS50::TVec3 RgbToHsv(const TS50::TVec3& rgb);
TS50::TColor HsvToRgb(const TS50::TVec3& hsv);
// Interpolates hue, saturation and value (the hue does not wrap) and the alpha.
TS50::TColor LerpColorHsv(const TS50::TColor& a, const TS50::TColor& b, float t);

// A double in [0, 1) from two 32-bit outputs of the Mersenne Twister (53-bit resolution).
double RandomReal53(uint32_t a, uint32_t b);
// The same from the application's generator.
double RandomReal53();
// A uniform integer from lo to hi inclusive.
int RandomInt(int lo, int hi);
// The same from a generator of the caller's own.
int RandomInt(TS50::TMersenneTwister& generator, int lo, int hi);
