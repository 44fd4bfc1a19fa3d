// Built-in themes of the skinned controls.
#pragma once

#include <cstdint>

// The five built-in styles, plus Custom, which has no row in the theme table.
enum class TSKUIStyle : std::uint8_t { DeepBlue = 0, MacOS = 1, WinXP = 2, Protein = 3, BlueGlass = 4, Custom = 5 };
