#include "platform/mixer/MixerBackend.h"

#include "platform/mixer/AlsaMixer.h"

#include <memory>

namespace mixer {
namespace {

TMixerBackend *&Installed() {
    static TMixerBackend *backend = nullptr;
    return backend;
}

} // namespace

TMixerBackend &CurrentMixer() {
    if (Installed())
        return *Installed();
    // Made on first use, on the GUI thread; it lives as long as the program.
    static TAlsaMixer *real = new TAlsaMixer(TAlsaMixer::SystemDevices());
    return *real;
}

void InstallMixer(TMixerBackend *backend) { Installed() = backend; }

} // namespace mixer
