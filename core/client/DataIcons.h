// The room pictures of the data module's icon caches, as pure functions of the bitmaps.
#pragma once

#include <QImage>

// The mask colour of the room pictures.
inline constexpr QRgb kRoomMaskColor = 0xFFFF00FF;
// Room pictures are 60 by 50.
inline constexpr int kRoomPictureWidth = 60;
inline constexpr int kRoomPictureHeight = 50;

// The picture as the room list draws it: every magenta pixel becomes see-through.
QImage MaskedRoomPicture(const QImage &picture);
// A room icon drawn centred on a 60 by 50 magenta picture (a larger icon is cut at the edges),
// leaving out the icon's pixels of its top-left pixel's colour; then masked. A null icon gives
// a blank (all see-through) picture.
QImage RoomPictureFromIcon(const QImage &icon);
