// Hex text to bytes and back, for the P3D wire-format tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace TS50
{
namespace p3dtest
{
// "0D 00 80 3F" (blanks optional) to its bytes.
inline std::string Bytes(const std::string& hex)
{
    std::string out;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte)
        for (size_t i = 0; i + 1 < byte.size() + 1; i += 2)
            out.push_back(char(std::stoi(byte.substr(i, 2), nullptr, 16)));
    return out;
}

// Bytes to "0D 00 80 3F".
inline std::string Hex(const std::string& bytes)
{
    std::string out;
    char buffer[4];
    for (unsigned char c : bytes)
    {
        std::snprintf(buffer, sizeof buffer, out.empty() ? "%02X" : " %02X", c);
        out += buffer;
    }
    return out;
}

inline const uint8_t* Data(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}
} // namespace p3dtest
} // namespace TS50
