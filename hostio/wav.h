// The speaker's sound of a run: samples as a listener hears them, and a
// WAV file of them (16-bit PCM, one channel) written as the run goes.
#ifndef HOSTIO_WAV_H
#define HOSTIO_WAV_H

#include "hostio/atomic_file.h"
#include "platform/sim/speaker.h"

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace hostio {

constexpr uint32_t wav_rate = 44100;

// The speaker's signal at wav_rate, one stretch after another from the
// run's start. Each sample is the share of its interval the cone was out,
// at most swing, through the high-pass that a loudspeaker's coupling is
// (speaker_cutoff_hz): the sound is centred on zero, so that a cone held
// out or in is silence (0), a tone swings around zero, and a beep's start
// or end is no step of the signal's level.
constexpr float speaker_swing = 12000.0f;
constexpr double speaker_cutoff_hz = 20.0;

class SpeakerSound {
  public:
    // The next count samples.
    std::vector<int16_t> take(const sim::Speaker &speaker, size_t count);
    // The next count samples passed over unheard (the filter left as
    // after silence).
    void skip(size_t count);
    uint64_t taken() const { return taken_; }
    // The virtual time the samples taken so far reach: the speaker's
    // signal before it is no longer needed (Speaker::forget_before).
    uint64_t taken_ns() const { return taken_ * 1000000000u / wav_rate; }

  private:
    uint64_t taken_ = 0;
    double in_ = 0, out_ = 0;  // the filter's last input and output
};

// A WAV file written as samples come: PATH.part, its sizes filled in and
// renamed to PATH by finish() (atomic_file.h). It holds at most the
// format's 4 GiB (some 13.5 hours at wav_rate); later samples are left out.
class WavWriter {
  public:
    bool open(const std::string &path, uint32_t rate, std::string &error);
    bool is_open() const { return file_.is_open(); }
    void add(const int16_t *samples, size_t count);
    void add_silence(uint64_t count);
    uint64_t samples() const { return samples_; }
    // Samples were left out: the file holds the first samples() only.
    bool full() const { return full_; }
    // False, with error ("FILE: cannot write WAV: reason"), and no file,
    // when a write failed.
    bool finish(std::string &error);

  private:
    AtomicFile file_;
    uint32_t rate_ = wav_rate;
    uint64_t samples_ = 0;
    bool full_ = false;
};

// Writes samples to path, whole or not at all.
bool write_wav(const std::vector<int16_t> &samples, uint32_t rate, const std::string &path, std::string &error);

// The speaker's sound of a headless run as PATH, made once the speaker
// first sounds and written as the run goes: the samples and the signal
// they are made from are not kept, so that the run's memory stays the
// same however long it runs.
class SpeakerRecording {
  public:
    explicit SpeakerRecording(const std::string &path) : path_(path) {}
    // The sound up to virtual time ns; the speaker's signal before it
    // forgotten.
    void listen(sim::Speaker &speaker, uint64_t ns);
    // The sound up to ns, its last sample's interval whole; whether a WAV
    // was made (none: the speaker never sounded) or, if it could not be,
    // error.
    bool finish(sim::Speaker &speaker, uint64_t ns, bool &made, std::string &error);
    // The samples the file holds.
    uint64_t samples() const { return wav_.samples(); }
    bool full() const { return wav_.full(); }

  private:
    void take(sim::Speaker &speaker, uint64_t upto);

    std::string path_, error_;
    SpeakerSound sound_;
    WavWriter wav_;
    bool failed_ = false;
};

} // namespace hostio

#endif
