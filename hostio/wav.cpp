/*
 * Turns the speaker's simulated signal into 16-bit samples and streams them to a WAV file whose
 * length is known only at the end. SpeakerRecording draws successive stretches from SpeakerSound
 * and hands them to WavWriter. Until the speaker first sounds it only counts samples, and that
 * count becomes leading silence once the file is opened. WavWriter puts a header with zero sizes
 * first and overwrites it in finish(), so open() comes first and finish() last.
 */
#include "hostio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hostio {

namespace {

// The largest data chunk whose RIFF size (36 more) fits in 32 bits.
constexpr uint64_t max_wav_samples = (0xFFFFFFFFull - 36) / 2;

void put16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void tag(std::vector<uint8_t> &b, const char *t) { b.insert(b.end(), t, t + 4); }

// samples must not exceed max_wav_samples, or the sizes would be cut to 32 bits. One second at
// 44100 gives 88200 bytes of data and a RIFF size of 88236.
std::vector<uint8_t> header(uint32_t rate, uint64_t samples) {
    uint32_t data = static_cast<uint32_t>(samples * 2);
    std::vector<uint8_t> b;
    b.reserve(44);
    tag(b, "RIFF");
    put32(b, 36 + data);
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // one channel
    put32(b, rate);
    put32(b, rate * 2);  // bytes a second
    put16(b, 2);         // bytes a sample
    put16(b, 16);
    tag(b, "data");
    put32(b, data);
    return b;
}

// A one-pole high-pass filter's factor for the cutoff at wav_rate.
const double keep = std::exp(-2.0 * M_PI * speaker_cutoff_hz / wav_rate);

} // namespace

std::vector<int16_t> SpeakerSound::take(const sim::Speaker &speaker, size_t count) {
    std::vector<float> level = speaker.render(taken_ns(), wav_rate, count);
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; i++) {
        double in = level[i] * speaker_swing;
        // Passes changes and lets a held level die away: a level going from 0 to 1 and staying
        // there gives 12000, then 11966, and on towards 0. The filter's state stays in the object,
        // so consecutive stretches join without a step.
        out_ = in - in_ + keep * out_;
        in_ = in;
        out[i] = static_cast<int16_t>(std::clamp<long>(std::lround(out_), -32768, 32767));
    }
    taken_ += count;
    return out;
}

void SpeakerSound::skip(size_t count) {
    taken_ += count;
    in_ = out_ = 0;
}

bool WavWriter::open(const std::string &path, uint32_t rate, std::string &error) {
    rate_ = rate;
    samples_ = 0;
    full_ = false;
    if (!file_.open(path, "WAV", error))
        return false;
    std::vector<uint8_t> b = header(rate, 0);  // its sizes filled in at the end
    file_.write(b.data(), b.size());
    return true;
}

void WavWriter::add(const int16_t *samples, size_t count) {
    // samples_ never exceeds the limit, so the subtraction cannot wrap; once the file is full,
    // count becomes 0.
    if (samples_ + count > max_wav_samples) {
        full_ = true;
        count = static_cast<size_t>(max_wav_samples - samples_);
    }
    std::vector<uint8_t> b;
    b.reserve(count * 2);
    for (size_t i = 0; i < count; i++)
        put16(b, static_cast<uint16_t>(samples[i]));
    file_.write(b.data(), b.size());
    samples_ += count;
}

void WavWriter::add_silence(uint64_t count) {
    const std::vector<int16_t> zeros(4096, 0);
    while (count > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, zeros.size()));
        add(zeros.data(), n);
        count -= n;
    }
}

bool WavWriter::finish(std::string &error) {
    std::vector<uint8_t> b = header(rate_, samples_);
    // The new header has the same 44 bytes as the first, so it replaces that one and leaves the
    // samples behind it as they are.
    if (file_.is_open() && std::fseek(file_.stream(), 0, SEEK_SET) != 0)
        file_.failed(errno);
    file_.write(b.data(), b.size());
    return file_.commit(error);
}

bool write_wav(const std::vector<int16_t> &samples, uint32_t rate, const std::string &path, std::string &error) {
    WavWriter w;
    if (!w.open(path, rate, error))
        return false;
    w.add(samples.data(), samples.size());
    return w.finish(error);
}

void SpeakerRecording::take(sim::Speaker &speaker, uint64_t upto) {
    // failed_ keeps a failed open from being tried again at each call; finish() hands on its
    // error.
    if (!wav_.is_open() && !failed_ && speaker.sounded()) {
        if (wav_.open(path_, wav_rate, error_))
            wav_.add_silence(sound_.taken());  // before the first sound
        else
            failed_ = true;
    }
    // in steps of a second at most, so that a long wait costs no more
    uint64_t step = wav_rate;
    while (sound_.taken() < upto) {
        size_t n = static_cast<size_t>(std::min(upto - sound_.taken(), step));
        if (wav_.is_open()) {
            std::vector<int16_t> s = sound_.take(speaker, n);
            wav_.add(s.data(), s.size());
        } else {
            sound_.skip(n);
        }
    }
    speaker.forget_before(sound_.taken_ns());
}

void SpeakerRecording::listen(sim::Speaker &speaker, uint64_t ns) {
    // Rounds down, so a sample is taken only once its interval has passed: 1 ms is 44.1 samples
    // and gives 44, where finish() rounds up to 45.
    take(speaker, ns * wav_rate / 1000000000u);
}

bool SpeakerRecording::finish(sim::Speaker &speaker, uint64_t ns, bool &made, std::string &error) {
    // a day of virtual time at the rate still fits in 64 bits
    take(speaker, (ns * wav_rate + 999999999) / 1000000000u);
    made = false;
    if (failed_) {
        error = error_;
        return false;
    }
    if (!wav_.is_open())
        return true;
    if (!wav_.finish(error))
        return false;
    made = true;
    return true;
}

} // namespace hostio
