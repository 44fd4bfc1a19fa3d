// A frame payload from the chat server, through the dispatcher's reading path: clear text up
// to 3 bytes, else DecodePayload; then every command taken out with ParseNextCommand.
// Also checks that the input as a command text survives EncodeCommand and DecodePayload.
#include "core/wire/pubEnvelope.h"

#include <cstdlib>

namespace {

void ParseAll(QByteArray Text) {
    QByteArray Word;
    TCommandFields Fields;
    qsizetype Before = Text.size() + 1;
    while (ParseNextCommand(Text, Word, Fields)) {
        // Every command found shortens the buffer, or the reading loop would never end.
        if (Text.size() >= Before)
            std::abort();
        Before = Text.size();
    }
    if (!Text.isEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const QByteArray Payload(reinterpret_cast<const char *>(Data), qsizetype(Size));
    ParseAll(Payload.size() > 3 ? DecodePayload(Payload) : Payload);

    const QByteArray Frame = EncodeCommand(Payload);
    if (Frame.size() < ServerFrameHeaderSize ||
        DecodePayload(Frame.mid(ServerFrameHeaderSize)) != Payload)
        std::abort();
    return 0;
}
