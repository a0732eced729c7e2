// The speaker's sound of a run as a WAV file: 16-bit PCM, one channel.
#ifndef HOSTIO_WAV_H
#define HOSTIO_WAV_H

#include "platform/sim/speaker.h"

#include <stdint.h>
#include <string>
#include <vector>

namespace hostio {

constexpr uint32_t wav_rate = 44100;

// The speaker's signal from 0 to end_ns as samples at wav_rate, each the
// share of its interval the cone was out scaled to 16 bits (silence 0).
std::vector<int16_t> speaker_samples(const sim::Speaker &speaker, uint64_t from_ns, size_t count);

// Writes samples to path, whole or not at all (atomic_file.h); false with
// error ("FILE: cannot write WAV: reason") when it cannot.
bool write_wav(const std::vector<int16_t> &samples, uint32_t rate, const std::string &path, std::string &error);

} // namespace hostio

#endif
