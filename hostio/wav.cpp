/*
 * Turns the speaker's signal into 16-bit samples and stores samples as a WAV file. The whole file,
 * header and data, is built in memory before AtomicFile is opened, and commit() decides the
 * result.
 */
#include "hostio/wav.h"

#include "hostio/atomic_file.h"

#include <cmath>
#include <cstdio>

namespace hostio {

namespace {

constexpr float amplitude = 12000.0f;

// RIFF numbers are little-endian: 0x1234 goes in as 34 12, and put32 likewise puts the low half
// first.
void put16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void tag(std::vector<uint8_t> &b, const char *t) { b.insert(b.end(), t, t + 4); }

} // namespace

std::vector<int16_t> speaker_samples(const sim::Speaker &speaker, uint64_t from_ns, size_t count) {
    std::vector<float> level = speaker.render(from_ns, wav_rate, count);
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; i++)
        out[i] = static_cast<int16_t>(std::lround(level[i] * amplitude));
    return out;
}

bool write_wav(const std::vector<int16_t> &samples, uint32_t rate, const std::string &path, std::string &error) {
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + data);
    tag(b, "RIFF");
    // The size counts what follows this field: two samples make data 4 and this 40, in a file of
    // 48 bytes.
    put32(b, 36 + data);
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // one channel
    put32(b, rate);
    // Bytes a second, at two a sample: 44100 gives 88200.
    put32(b, rate * 2);
    put16(b, 2);
    put16(b, 16);
    tag(b, "data");
    put32(b, data);
    for (int16_t s : samples)
        put16(b, static_cast<uint16_t>(s));

    AtomicFile file;
    if (!file.open(path, "WAV", error))
        return false;
    file.write(b.data(), b.size());
    return file.commit(error);
}

} // namespace hostio
