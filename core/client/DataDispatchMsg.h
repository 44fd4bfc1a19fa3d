// The dispatcher's handlers of private messages, file offers, the room's voice and video, the
// administrators' messages and settings, and the replies that fill the administrator console.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"
#include "core/client/DataDispatch.h"

namespace dispatch {

// Private messages.
void PrivMsg(TDM &dm, const TCommand &c);
void RPrivMsg(TDM &dm, const TCommand &c);
void RRPrivMsg(TDM &dm, const TCommand &c);

// File offers.
void SFile(TDM &dm, const TCommand &c);
void RFile(TDM &dm, const TCommand &c);

// Voice and video in the room.
void RWTM(TDM &dm, const TCommand &c);
void MicStat(TDM &dm, const TCommand &c);
void ChCodec(TDM &dm, const TCommand &c);
void VCapON(TDM &dm, const TCommand &c);
void VCapOFF(TDM &dm, const TCommand &c);

// Messages and settings from the administrators.
void RAdmMsg(TDM &dm, const TCommand &c);
void SetRDot(TDM &dm, const TCommand &c);
void Bmat(TDM &dm, const TCommand &c);

// Replies for the administrator console.
void RGetInfoList(TDM &dm, const TCommand &c);
void RAddInfoList(TDM &dm, const TCommand &c);
void RDelInfoList(TDM &dm, const TCommand &c);
void RAddBlack(TDM &dm, const TCommand &c);
void RGetBlack(TDM &dm, const TCommand &c);
void RDelBlack(TDM &dm, const TCommand &c);
void RGetBanners(TDM &dm, const TCommand &c);
void RAddBanner(TDM &dm, const TCommand &c);
void REditBanner(TDM &dm, const TCommand &c);
void RDelBanner(TDM &dm, const TCommand &c);
void RGetAInfo(TDM &dm, const TCommand &c);
void RGetOnLineCount(TDM &dm, const TCommand &c);
void UOL(TDM &dm, const TCommand &c);

// The default colour of the console's name-colour swatch for an account without a name colour,
// chosen by its icon-name field read as a number: the default name colours of the user lists.
TColor DefaultNameSwatchColor(const QByteArray &iconNameField);

} // namespace dispatch
