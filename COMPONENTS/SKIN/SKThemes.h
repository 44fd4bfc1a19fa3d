// Built-in themes of the skinned controls.
#pragma once

#include <cstdint>

// The five built-in styles, plus Custom, which has no row in the theme table.
enum class TSKUIStyle : std::uint8_t {
    DeepBlue = 0,
    MacOS = 1,
    WinXP = 2,
    Protein = 3,
    BlueGlass = 4,
    Custom = 5
};

#include <QByteArray>
#include <array>

#include "COMPONENTS/SKIN/SKPublic.h"

class QWidget;

enum class TSKThemeKind : std::uint8_t { Integer, Color, Picture, Flag };

// One position of the theme table: one kind, one value per style row. Picture positions hold
// the resource name of the picture instead of a number.
struct TSKThemePosition {
    TSKThemeKind Kind;
    std::array<std::int32_t, 5> Values;
    std::array<const char *, 5> Names;
};

constexpr int kSkThemePositions = 82;
// Position n (1 to 82) is SkinThemeTable[n - 1].
extern const std::array<TSKThemePosition, kSkThemePositions> SkinThemeTable;

struct TSKThemeValue {
    TSKThemeKind Kind = TSKThemeKind::Integer;
    std::int32_t Value = -1;
    const char *Name = nullptr;
};

// Only the low 7 bits of the style count; a style without a row gives kind integer, value -1.
TSKThemeValue SKThemeValue(TSKUIStyle style, int position);
int SKThemeInt(TSKUIStyle style, int position);
TColor SKThemeColor(TSKUIStyle style, int position);
QByteArray SKThemeString(TSKUIStyle style, int position);
bool SKThemeFlag(TSKUIStyle style, int position);

// MTStyle of the style source of the owner's first TSKForm child; DeepBlue without one.
TSKUIStyle GetOwnerUIStyle(const QWidget *owner);
// Border colour (position 7) of that frame's style; 0 when the owner has no frame.
TColor GetOwnerBorderColor(const QWidget *owner);
// Edits and memos take the style's border colour, combo boxes and tab controls the style;
// direct children only.
void ApplyUIStyleToChildren(QWidget *control, TSKUIStyle style);
