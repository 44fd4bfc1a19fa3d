// The room window's "Options" of its voice strip: the volume mixer's windows.
#include "windows/Chat.h"

#include "media/mixVolume.h"

void TChatForm::SKButton1Click() { ShowMixerWindows(); }
