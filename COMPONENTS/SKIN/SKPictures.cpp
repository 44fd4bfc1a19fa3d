/*
 * Draws the skin pictures in code and keeps them for reuse. SKPicture looks a name up in a cache
 * under a lock and, on a miss, has Make split the name into style and role and choose a drawing
 * routine. Each routine describes its picture as a function of x and y, which Gray or Colour
 * evaluates once per pixel to fill an 8-bit image. Gray writes tones directly as indices, while
 * Colour builds its table as new colours turn up. The cache is the one piece of shared changing
 * state, so the drawing routines depend on their arguments alone.
 */
#include "COMPONENTS/SKIN/SKPictures.h"

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// Every picture is an 8-bit picture with a 256-entry colour table. Gray templates use the gray
// ramp (index i is i,i,i) with index 192 as the base tone; the style source recolours them.
// Full-colour pictures get a table of their own. Index 0 is the key (see-through) index of
// every picture whose corner pixel is keyed, and no face pixel uses it.

namespace {

using IndexFn = std::function<int(int x, int y)>;
using ColourFn = std::function<QRgb(int x, int y)>;

constexpr QRgb Key = 0xFFFF00FFu; // magenta: never part of a face

// The result of fn is the colour index itself, and since entry i is the gray i, it is also the
// tone. Results outside 0 to 255 are clamped, so a tone that falls to 0 or below lands on the key
// index; routines with keyed corners must keep face tones at 1 or more.
QImage Gray(int w, int h, const IndexFn &fn) {
    QImage img(w, h, QImage::Format_Indexed8);
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    img.setColorTable(table);
    for (int y = 0; y < h; ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = uchar(std::clamp(fn(x, y), 0, 255));
    }
    return img;
}

// Works in two passes because the table is known only after every pixel has been asked for.
// Indices are handed out in order of first appearance, row by row, with Key already holding 0.
// tableSize must not exceed 256, as an index is stored in one byte.
QImage Colour(int w, int h, const ColourFn &fn, int tableSize = 256) {
    QList<QRgb> table{Key};
    QHash<QRgb, int> index{{Key, 0}};
    std::vector<uchar> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha is forced to opaque so that equal colours share one entry and a returned Key
            // always finds index 0.
            const QRgb c = fn(x, y) | 0xFF000000u;
            auto it = index.find(c);
            int i = int(table.size()) - 1; // table full: the last colour is good enough
            if (it != index.end()) {
                i = it.value();
            } else if (table.size() < tableSize) {
                i = int(table.size());
                table.append(c);
                index.insert(c, i);
            }
            pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = uchar(i);
        }
    // Unused entries are padded with black, so the finished table has exactly tableSize entries
    // however few colours were drawn.
    table.resize(tableSize, qRgb(0, 0, 0));
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorTable(table);
    // Rows are copied one at a time because QImage pads each scan line to a multiple of four
    // bytes: a row 18 pixels wide takes up 20.
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.data() + std::size_t(y) * std::size_t(w), w, img.scanLine(y));
    return img;
}

// Whether the pixel lies inside a rectangle of w x h with corners of radius r.
bool Inside(int x, int y, int w, int h, double r) {
    // Tests the pixel's centre against the nearest point of the rectangle shrunk by r. With r = 3,
    // pixel (0,0) is 2.5 away both ways, 12.5 against 9.01, so it is outside; pixel (1,0) gives
    // 2.25 + 6.25 = 8.5 and is inside. std::clamp needs r <= w - r and r <= h - r, so r may be at
    // most half the shorter side.
    const double px = x + 0.5, py = y + 0.5;
    const double cx = std::clamp(px, r, w - r), cy = std::clamp(py, r, h - r);
    const double dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= r * r + 0.01;
}

// On the outline of that rounded rectangle (inside, with a neighbour outside).
bool Edge(int x, int y, int w, int h, double r) {
    // Only the four direct neighbours count, not the diagonal ones, which keeps the outline thin
    // on the curves. Coordinates outside the rectangle are allowed and give false.
    if (!Inside(x, y, w, h, r))
        return false;
    return !Inside(x - 1, y, w, h, r) || !Inside(x + 1, y, w, h, r) || !Inside(x, y - 1, w, h, r) ||
           !Inside(x, y + 1, w, h, r) || x == 0 || y == 0 || x == w - 1 || y == h - 1;
}

// Step i of n from a to b, reaching b exactly at i = n - 1; the division drops the fraction.
// Lerp(228, 182, 10, 21) is 228 - 460 / 20 = 205. The test on n avoids dividing by zero.
int Lerp(int a, int b, int i, int n) { return n <= 1 ? a : a + (b - a) * i / (n - 1); }
// Each channel is interpolated on its own, and the result is opaque.
QRgb Mix(QRgb a, QRgb b, int i, int n) {
    return qRgb(Lerp(qRed(a), qRed(b), i, n), Lerp(qGreen(a), qGreen(b), i, n),
                Lerp(qBlue(a), qBlue(b), i, n));
}

enum State { Normal = 0, Hover = 1, Down = 2 };

// Only the end of the name decides, so a name with neither suffix gives Normal.
State StateOf(const QByteArray &name) {
    if (name.endsWith("_MOUSEON"))
        return Hover;
    if (name.endsWith("_MOUSEDOWN"))
        return Down;
    return Normal;
}

// ---- push buttons ----

QImage GrayButton(const QByteArray &style, State s) {
    const int h = 21;
    // Lightens or darkens the faces of the rounded styles; DEEPBLUE has its own pressed tones and
    // does not use it.
    const int shift = s == Hover ? 14 : s == Down ? -26 : 0;
    if (style == "DEEPBLUE") {
        // Square-cornered and opaque: a dark rim, a light inner line, a falling face.
        return Gray(21, h, [=](int x, int y) {
            if (x == 0 || y == 0 || x == 20 || y == h - 1)
                return (x == 0 || x == 20) && (y == 0 || y == h - 1) ? 110 : 70;
            // The light top and left line is tested before the dark bottom and right one, so it
            // wins the two corners where they meet. When pressed, the top and left turn darker
            // than the bottom and right, which makes the button look sunken.
            if (y == 1 || x == 1)
                return s == Down ? 150 : 250;
            if (y == h - 2 || x == 19)
                return s == Down ? 230 : 150;
            // The normal face falls from light to dark; the pressed one rises instead. Rows 0, 1
            // and the last two are taken by the lines above, so the normal face really runs from
            // 224 at y = 2 to 187 at y = 18.
            const int face = s == Down ? Lerp(170, 205, y, h) : Lerp(228, 182, y, h);
            return face + (s == Hover ? 14 : 0);
        });
    }
    const int w = 31;
    // The radius decides the shape: 10.5 is half of the height 21, the largest value Inside
    // accepts here, and turns the ends into half circles.
    double r = 4;
    if (style == "MACOS")
        r = 10.5;
    else if (style == "BLUEGLASS")
        r = 6;
    return Gray(w, h, [=](int x, int y) {
        // Index 0 marks the cut corners as see-through.
        if (!Inside(x, y, w, h, r))
            return 0;
        // The outline has the same tone in all three states; shift touches the face only.
        if (Edge(x, y, w, h, r))
            return style == "MACOS" ? 96 : style == "BLUEGLASS" ? 110 : 72;
        int face;
        // With h = 21 the upper half is rows 0 to 9 and the lower half the remaining 11, so each
        // Lerp gets its own row count and ends exactly on its last tone.
        if (style == "MACOS") // glossy upper half over a deeper lower half
            face = y < h / 2 ? Lerp(250, 214, y, h / 2) : Lerp(176, 206, y - h / 2, h - h / 2);
        else if (style == "BLUEGLASS") // a pane: bright top half, base-tone bottom
            face = y < h / 2 ? 236 - y : Lerp(186, 214, y - h / 2, h - h / 2);
        else // Protein: flat base with a shine band and a shadow line
            face = y <= 4 ? 244 - 3 * y : y >= h - 3 ? 160 + 6 * (h - 1 - y) : 194;
        // The lower limit is 1 because 0 would punch a see-through hole in the face. The upper
        // limit does take effect: a hovered MACOS button has 246 + 14 = 260 at y = 1, which
        // becomes 255.
        return std::clamp(face + shift, 1, 255);
    });
}

QImage XPButton(State s) {
    const int w = 18, h = 21;
    const QRgb rim = qRgb(0, 60, 116);
    // Pressing reverses the gradient: the top becomes darker than the bottom.
    const QRgb top = s == Down ? qRgb(220, 216, 206) : qRgb(255, 255, 255);
    const QRgb bottom = s == Down ? qRgb(238, 236, 228) : qRgb(214, 208, 196);
    const QRgb ring = qRgb(250, 184, 52);
    return Colour(w, h, [=](int x, int y) -> QRgb {
        if (!Inside(x, y, w, h, 3))
            return Key;
        if (Edge(x, y, w, h, 3))
            return rim;
        // The ring is the outline of a rectangle one pixel smaller on each side, so x and y are
        // shifted by one: picture pixel (1,1) is (0,0) there. The rim test must come first, or the
        // two outlines could not be told apart.
        if (s == Hover && Edge(x - 1, y - 1, w - 2, h - 2, 2))
            return ring;
        return Mix(top, bottom, y, h);
    });
}

// ---- caption bars ----

int CaptionTone(const QByteArray &style, int y, int h) {
    // The tone depends on the row alone, so a middle piece can be repeated or stretched sideways
    // without a seam. Any style not named here gets the BLUEGLASS tones.
    if (style == "DEEPBLUE")
        return y == 0 ? 246 : y == h - 1 ? 120 : Lerp(222, 168, y, h);
    // The conditions are tried in order: rows 0 and 1 are the highlight (238, 228), the last two
    // rows are 150, rows 2 to 7 go from 210 to 200, and the rest follow the slow Lerp, which
    // starts at 195 in row 8 when h is 29.
    if (style == "WINXP")
        return y <= 1       ? 238 - 10 * y
               : y >= h - 2 ? 150
               : y < 8      ? 214 - 2 * y
                            : Lerp(200, 180, y, h);
    // For h = 23, rows 1 to 10 fall from 226 to 208, then the tone drops to 192 at row 11 and
    // falls by one per row down to the dark last row.
    if (style == "PROTEIN")
        return y == 0 ? 250 : y < h / 2 ? 228 - 2 * y : y == h - 1 ? 128 : 192 - (y - h / 2);
    // BLUEGLASS
    return y == h - 1  ? 140
           : y < h / 2 ? Lerp(240, 214, y, h / 2)
                       : Lerp(184, 202, y - h / 2, h - h / 2);
}

QImage GrayCaption(const QByteArray &style, int part /*0 left, 1 middle, 2 right*/) {
    // Heights must agree across the three parts of a style so that they join up; only the widths
    // differ. The starting 28 is the height DEEPBLUE keeps.
    int h = 28, w = 16;
    if (style == "DEEPBLUE")
        w = part == 1 ? 1 : 16;
    else if (style == "WINXP")
        h = 29, w = 35;
    else if (style == "PROTEIN")
        h = 23, w = part == 1 ? 596 : 2;
    else if (style == "BLUEGLASS")
        h = 27, w = part == 1 ? 3 : 14;
    return Gray(w, h, [=](int x, int y) {
        int t = CaptionTone(style, y, h);
        // The ends shade toward the window's edge; the middle is uniform across.
        if (part == 0 && x == 0 && w > 1)
            t = std::min(255, t + 24);
        // The darkened edge stops at 1, not 0, to keep off the key index.
        if (part == 2 && x == w - 1 && w > 1)
            t = std::max(1, t - 40);
        if (style == "WINXP" && part != 1) {
            // d is the distance from the outer edge, so both ends share one rule. This comes on
            // top of the single-column shading above: in a bottom row of tone 150, the outermost
            // pixel becomes 150 + 24 + 24 = 198 on the left and 150 - 40 - 32 = 78 on the right.
            const int d = part == 0 ? x : w - 1 - x;
            if (d < 4)
                t = std::clamp(t + (part == 0 ? 6 * (4 - d) : -8 * (4 - d)), 1, 255);
        }
        return t;
    });
}

QImage MacCaption(int part) {
    const int w = part == 1 ? 49 : 48, h = 23;
    return Colour(w, h, [=](int x, int y) -> QRgb {
        if (y == h - 1)
            return qRgb(146, 146, 150);
        if (y == 0)
            return qRgb(250, 250, 250);
        // Fine horizontal pinstripes, a touch darker toward the bar's ends.
        int v = (y % 2) ? 226 : 238;
        // Adds 8, 5 and 2 to the first three columns.
        if (part == 0 && x < 3)
            v += 8 - 3 * x;
        // Takes 6, 12 and 18 from the last three columns.
        if (part == 2 && x > w - 4)
            v -= 6 * (x - (w - 4));
        // The blue channel is limited because qRgb keeps only the low eight bits of a channel, so
        // a value over 255 would wrap round to a dark one.
        return qRgb(v, v, std::min(255, v + 2));
    });
}

// ---- caption buttons ----

// The glyph of a caption button on an n x n face, d pixels in from the edge.
bool Glyph(const QByteArray &role, int x, int y, int n, int d) {
    // The glyph fills the square from lo to hi, both included: n = 12 and d = 3 give 3 to 8, six
    // pixels each way. MIN is its two bottom rows, and MAX a frame with a double top row.
    const int lo = d, hi = n - 1 - d;
    if (x < lo || x > hi || y < lo || y > hi)
        return false;
    if (role == "MIN")
        return y >= hi - 1;
    if (role == "MAX")
        return x == lo || x == hi || y == hi || y <= lo + 1;
    // Every other role gets a cross. Each diagonal is drawn twice, the second time one pixel to
    // the left, so that the strokes are two pixels thick.
    return x - lo == y - lo || x - lo == hi - y || x - lo + 1 == y - lo || x - lo + 1 == hi - y;
}

// The marks need an underscore on both sides. MAX is the fallback, which is sound because Make
// lets only CLOSE, MAX and MIN names get this far.
QByteArray RoleOf(const QByteArray &name) {
    if (name.contains("_CLOSE_"))
        return "CLOSE";
    if (name.contains("_MIN_"))
        return "MIN";
    return "MAX";
}

QImage DeepBlueTitleButton(const QByteArray &role, State s) {
    const int n = 12;
    const int face = s == Hover ? 226 : s == Down ? 160 : 204;
    return Gray(n, n, [=](int x, int y) {
        if (x == 0 || y == 0 || x == n - 1 || y == n - 1)
            return 84;
        // The glyph turns from dark to light when pressed, to stand out on the darker face.
        if (Glyph(role, x, y, n, 3))
            return s == Down ? 250 : 40;
        return face - (y > n / 2 ? 10 : 0);
    });
}

QImage MacTitleButton(const QByteArray &role, State s) {
    const int n = 17;
    const QRgb back = qRgb(232, 232, 234);
    const QRgb fill = s == Hover  ? qRgb(96, 140, 214)
                      : s == Down ? qRgb(44, 84, 160)
                                  : qRgb(178, 178, 184);
    const QRgb mark = s == Normal ? qRgb(70, 70, 76) : qRgb(255, 255, 255);
    return Colour(n, n, [=](int x, int y) -> QRgb {
        // The centre of the 17-pixel face is 8.5, so distances to pixel centres are whole numbers.
        // Comparing squares saves a root.
        const double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0;
        const double d2 = dx * dx + dy * dy;
        // Outside the disc the picture has an opaque light gray, not Key, so these corners are not
        // see-through.
        if (d2 > 7.5 * 7.5)
            return back;
        if (d2 > 6.5 * 6.5)
            return qRgb(110, 110, 118);
        if (Glyph(role, x, y, n, 5))
            return mark;
        // The gradient starts six steps in, so pure white never shows. The first filled row, y =
        // 2, is step 8 of 13, and y = 7 reaches fill exactly, which lets the lower half continue
        // without a break.
        return y < n / 2 ? Mix(qRgb(255, 255, 255), fill, y + 6, n / 2 + 6) : fill;
    });
}

QImage XPTitleButton(const QByteArray &role, State s) {
    const int n = 21;
    QRgb face = role == "CLOSE" ? qRgb(214, 76, 44) : qRgb(56, 108, 228);
    if (s == Hover)
        face = role == "CLOSE" ? qRgb(240, 110, 80) : qRgb(96, 146, 250);
    if (s == Down)
        face = role == "CLOSE" ? qRgb(160, 46, 24) : qRgb(30, 70, 170);
    return Colour(n, n, [=](int x, int y) -> QRgb {
        if (!Inside(x, y, n, n, 3))
            return Key; // the corners, the bottom-left among them, are see-through
        if (Edge(x, y, n, n, 3))
            return qRgb(255, 255, 255);
        if (Glyph(role, x, y, n, 6))
            return qRgb(255, 255, 255);
        // Fades to three quarters of each channel: 214, 76, 44 ends as 160, 57, 33.
        return Mix(face, qRgb(qRed(face) * 3 / 4, qGreen(face) * 3 / 4, qBlue(face) * 3 / 4), y, n);
    });
}

// ---- tabs ----

struct TabArt {
    // w and h size the tab picture, lineW and lineH the line under the tabs. The tab widths in use
    // (6, 9 and 18) are multiples of three, so cutting a tab into equal thirds loses no column.
    int w, h, lineW, lineH;
    QRgb border, active, inactive, accent;
};

TabArt TabArtOf(const QByteArray &style) {
    if (style == "DEEPBLUE")
        return {6,
                17,
                5,
                5,
                qRgb(0, 0, 0),
                qRgb(250, 250, 252),
                qRgb(206, 208, 224),
                qRgb(68, 74, 160)};
    if (style == "MACOS")
        return {18,
                27,
                17,
                7,
                qRgb(127, 127, 127),
                qRgb(252, 252, 252),
                qRgb(214, 214, 216),
                qRgb(92, 140, 220)};
    if (style == "WINXP")
        return {9,
                18,
                8,
                1,
                qRgb(145, 155, 156),
                qRgb(252, 252, 254),
                qRgb(236, 235, 228),
                qRgb(255, 200, 60)};
    if (style == "PROTEIN")
        return {9,
                17,
                10,
                5,
                qRgb(0, 0, 0),
                qRgb(255, 255, 255),
                qRgb(222, 222, 222),
                qRgb(45, 48, 196)};
    // BLUEGLASS, the only style left once Make has checked the name.
    return {
        9, 17, 10, 5, qRgb(0, 0, 0), qRgb(240, 242, 255), qRgb(200, 204, 232), qRgb(94, 94, 236)};
}

QImage Tab(const QByteArray &style, bool active) {
    const TabArt a = TabArtOf(style);
    const int third = a.w / 3;
    const QRgb face = active ? a.active : a.inactive;
    return Colour(a.w, a.h, [=](int x, int y) -> QRgb {
        // Rounded top corners (the top-left pixel is the see-through key), open bottom.
        const bool cornerL = x == 0 && y <= 1, cornerR = x == a.w - 1 && y <= 1;
        if ((x == 0 && y == 0) || cornerL || cornerR)
            return Key;
        // The pixels at (1,1) and (w - 2, 1) carry the border round the cut corners. There is no
        // bottom border, so the tab can run into the line picture below.
        if (y == 0 || (x == 1 && y == 1) || (x == a.w - 2 && y == 1) || x == 0 || x == a.w - 1)
            return a.border;
        // The stripe starts at row 1, under the border. A height of 17 gives rows 1 and 2; the
        // MACOS height of 27 gives 27 / 8 = 3, so rows 1 to 3.
        if (active && y <= std::max(2, a.h / 8) && x > 0 && x < a.w - 1)
            return a.accent;
        (void)third;
        return Mix(qRgb(255, 255, 255), face, y, a.h);
    });
}

QImage TabLine(const QByteArray &style) {
    const TabArt a = TabArtOf(style);
    // Below its top border row the line has the colour of the active tab, so the two look like one
    // surface. With lineH = 1 only the border is left.
    return Colour(a.lineW, a.lineH,
                  [=](int, int y) -> QRgb { return y == 0 ? a.border : a.active; });
}

// ---- menus and the rest ----

QImage MenuChecked() {
    // 16 colours; white, the top-left pixel's colour, is see-through when the menu draws it.
    return Colour(
        16, 16,
        [](int x, int y) -> QRgb {
            // A check mark: a short stroke down-right, then a long one up-right.
            const bool shortStroke = x >= 3 && x <= 6 && (y - 8 == x - 3 || y - 9 == x - 3);
            const bool longStroke = x >= 6 && x <= 12 && (y == 11 - (x - 6) || y == 12 - (x - 6));
            // The strokes meet at (6,11) and (6,12). No pixel uses Key, so index 0 stays unused;
            // white takes index 1, being the first colour read, and black 2.
            return shortStroke || longStroke ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        },
        16);
}

QImage MacMenuBar() {
    return Colour(1, 22, [](int, int y) -> QRgb {
        // One column is enough, since nothing varies across. The last row is a darker closing
        // line.
        const int v = y == 21 ? 168 : (y % 2 ? 234 : 244);
        return qRgb(v, v, v);
    });
}

QImage MacMenuSelect() {
    return Colour(1, 21, [](int, int y) -> QRgb {
        return Mix(qRgb(108, 150, 228), qRgb(36, 82, 188), y, 21);
    });
}

QImage MacComboButton() {
    return Colour(18, 17, [](int x, int y) -> QRgb {
        if (x == 0)
            return qRgb(127, 127, 127);
        // Rows 0 to 7 and 8 to 16 are two gradients of 8 and 9 steps, each reaching its end
        // colour.
        return y < 8 ? Mix(qRgb(226, 236, 252), qRgb(150, 186, 240), y, 8)
                     : Mix(qRgb(110, 156, 232), qRgb(170, 206, 250), y - 8, 9);
    });
}

// The whole names come first because splitting would lose them: MENU is not a known style, and the
// MACOS ones have roles that no later test accepts.
QImage Make(const QByteArray &name) {
    if (name == "MENU_CHECKED")
        return MenuChecked();
    if (name == "MACOS_MENU_BAR")
        return MacMenuBar();
    if (name == "MACOS_MENU_SELECT")
        return MacMenuSelect();
    if (name == "MACOS_COMBOBOX_BUTTON")
        return MacComboButton();
    // Splits at the first underscore. WINXP_TITLEBTN_CLOSE_MOUSEON gives style WINXP and role
    // TITLEBTN_CLOSE_MOUSEON, from which RoleOf reads CLOSE and StateOf Hover. No underscore (-1)
    // or a leading one (0) means no style, hence a null picture.
    const int bar = int(name.indexOf('_'));
    if (bar <= 0)
        return {};
    const QByteArray style = name.left(bar), role = name.mid(bar + 1);
    static const QList<QByteArray> styles{"DEEPBLUE", "MACOS", "WINXP", "PROTEIN", "BLUEGLASS"};
    if (!styles.contains(style))
        return {};
    if (role.startsWith("BUTTON_"))
        return style == "WINXP" ? XPButton(StateOf(role)) : GrayButton(style, StateOf(role));
    if (role == "TITLE_LEFT" || role == "TITLE_CLIENT" || role == "TITLE_RIGHT") {
        const int part = role == "TITLE_LEFT" ? 0 : role == "TITLE_CLIENT" ? 1 : 2;
        return style == "MACOS" ? MacCaption(part) : GrayCaption(style, part);
    }
    if (role.startsWith("TITLEBTN_CLOSE_") || role.startsWith("TITLEBTN_MAX_") ||
        role.startsWith("TITLEBTN_MIN_")) {
        if (style == "DEEPBLUE")
            return DeepBlueTitleButton(RoleOf(role), StateOf(role));
        if (style == "MACOS")
            return MacTitleButton(RoleOf(role), StateOf(role));
        if (style == "WINXP")
            return XPTitleButton(RoleOf(role), StateOf(role));
        return {}; // Protein and BlueGlass use the DeepBlue caption buttons
    }
    if (role == "TAB_ACTIVE" || role == "TAB_INACTIVE")
        return Tab(style, role == "TAB_ACTIVE");
    if (role == "TAB_LINE")
        return TabLine(style);
    return {};
}

} // namespace

QImage SKPicture(const QByteArray &name) {
    static QMutex lock;
    static QHash<QByteArray, QImage> cache;
    // The lock is held while Make draws, so two threads asking for the same new name cannot both
    // draw it. Make must therefore not call SKPicture, as the mutex is not recursive.
    QMutexLocker guard(&lock);
    auto it = cache.find(name);
    // A null result is stored too, so an unknown name is worked out only once.
    if (it == cache.end())
        it = cache.insert(name, Make(name));
    // QImage shares its pixels until written to, so returning it is cheap, and a caller who
    // changes the copy leaves the cached picture as it was.
    return it.value();
}
