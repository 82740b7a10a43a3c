// The vector font image built into the engine, so that text always draws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace TS50
{
// The vector font image built into the engine, so that text always draws: 468 glyphs covering
// U+0020-U+007E, U+00A1-U+00FF, U+02C6, U+02DC, U+200E-U+2027, U+202A-U+206F, U+20A0-U+20CF and
// U+2100-U+2183 (code points its source font lacks have empty glyphs). Static data, never freed.
const std::uint8_t* GetBuiltinFontData();
std::size_t GetBuiltinFontSize();
} // namespace TS50
