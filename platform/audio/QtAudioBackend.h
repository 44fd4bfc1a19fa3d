// The real sound backend: Qt Multimedia's QAudioSource and QAudioSink (PulseAudio). Capture
// runs on a QThread of each stream's own, with the QAudioSource made and freed on it; playback
// pulls from the queue on the GUI thread. Without a sound server Qt lists no devices and every
// open fails.
#pragma once

#include "platform/audio/AudioBackend.h"

namespace audio {

class QtAudioBackend : public AudioBackend {
public:
    QList<DeviceInfo> CaptureDevices() override;
    QList<DeviceInfo> PlaybackDevices() override;
    std::unique_ptr<CaptureStream> OpenCapture(const QByteArray &id, int rate,
                                               qsizetype bufferBytes) override;
    std::unique_ptr<PlaybackStream> OpenPlayback(int rate) override;
};

} // namespace audio
