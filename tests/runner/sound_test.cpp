// The PC speaker's sound as the runner writes it: tones' WAV against the
// virtual times of its port writes (from the trace) and the tones' counts.
#include "hostio/wav.h"
#include "platform/sim/machine.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using test::slurp;

fs::path scratch(const std::string &name) { return test::scratch("modex-sound-test", name); }

int run(const std::string &cmd) {
    int s = std::system(cmd.c_str());
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

struct Wav {
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

uint32_t le(const std::string &b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--)
        v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}

// A 16-bit mono PCM WAV with its 44-byte header, its fields agreeing.
::testing::AssertionResult read_wav(const fs::path &p, Wav &w) {
    std::string b = slurp(p);
    if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 8, "WAVEfmt ") || b.compare(36, 4, "data"))
        return ::testing::AssertionFailure() << p << " is not a WAV file";
    if (le(b, 20, 2) != 1 || le(b, 22, 2) != 1 || le(b, 34, 2) != 16)
        return ::testing::AssertionFailure() << p << " is not 16-bit mono PCM";
    if (le(b, 28, 4) != le(b, 24, 4) * 2 || le(b, 32, 2) != 2)
        return ::testing::AssertionFailure() << p << ": byte rate " << le(b, 28, 4) << " and block size "
                                             << le(b, 32, 2) << " are not those of 16-bit mono at "
                                             << le(b, 24, 4) << " Hz";
    if (le(b, 4, 4) != b.size() - 8 || le(b, 40, 4) != b.size() - 44)
        return ::testing::AssertionFailure() << p << ": the sizes in the header are not the file's";
    w.rate = le(b, 24, 4);
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        w.samples.push_back(static_cast<int16_t>(le(b, i, 2)));
    return ::testing::AssertionSuccess();
}

// The cone's level in each sample (0 to hostio::speaker_swing): the WAV's
// samples with the high-pass that centres them undone.
std::vector<double> cone_levels(const Wav &w) {
    const double keep = std::exp(-2.0 * M_PI * hostio::speaker_cutoff_hz / w.rate);
    std::vector<double> x(w.samples.size());
    double level = 0, before = 0;
    for (size_t i = 0; i < w.samples.size(); i++) {
        level += w.samples[i] - keep * before;
        before = w.samples[i];
        x[i] = level;
    }
    return x;
}

// The times of the rising edges, in seconds: a sample after silence holds
// the share of its interval after the edge.
std::vector<double> rising_edges(const Wav &w) {
    std::vector<double> x = cone_levels(w);
    const double low = hostio::speaker_swing * 0.02;
    std::vector<double> out;
    for (size_t i = 0; i < x.size(); i++)
        if (x[i] > low && (i == 0 || x[i - 1] <= low))
            out.push_back((static_cast<double>(i) + 1.0 - x[i] / hostio::speaker_swing) / w.rate);
    return out;
}

// tones: 440 Hz for 0.5 s, nothing for 0.25 s, 1,000 Hz for 0.25 s. Each
// tone's rising edges lie at its start (the virtual time of its port 0x61
// write in the trace) plus whole periods of its count, within 1 ms, none
// outside the tone; its frequency from first to last edge within 0.5 %;
// each swings around zero; silence before and between. --mute writes no
// WAV.
TEST(Sound, TonesWavMatchesTheVirtualTimes) {
    fs::path work = scratch("tones");
    std::string cmd = std::string("timeout 120 ") + MODEX_TONES + " --headless --out '" + (work / "out").string() +
                      "' --trace '" + (work / "trace").string() + "' --trace-only ports 2>'" +
                      (work / "stderr").string() + "'";
    ASSERT_EQ(run(cmd), 0) << slurp(work / "stderr");
    // the speaker's switches, from the trace: on, off, on, off
    std::vector<double> at;
    std::istringstream trace(slurp(work / "trace"));
    for (std::string line; std::getline(trace, line);)
        if (line.find("\tout8\t61\t") != std::string::npos)
            at.push_back(std::stod(line.substr(0, line.find('\t'))) / 1e6);
    ASSERT_EQ(at.size(), 4u) << slurp(work / "trace");
    EXPECT_NEAR(at[1] - at[0], 0.5, 0.001);
    EXPECT_NEAR(at[2] - at[1], 0.25, 0.001);
    EXPECT_NEAR(at[3] - at[2], 0.25, 0.001);

    Wav w;
    ASSERT_TRUE(read_wav(work / "out" / "tones.wav", w));
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_NEAR(static_cast<double>(w.samples.size()) / w.rate, at[3], 0.001) << "the run's length";
    std::vector<double> edges = rising_edges(w);
    struct Tone {
        double hz;
        uint16_t count;
        double on, off;
    } tones[] = {{440, 1193182 / 440, at[0], at[1]}, {1000, 1193182 / 1000, at[2], at[3]}};
    size_t used = 0;
    for (const Tone &t : tones) {
        SCOPED_TRACE(t.hz);
        double period = t.count / 1193182.0;
        std::vector<double> mine;
        for (double e : edges)
            if (e >= t.on - 0.001 && e < t.off + 0.001)
                mine.push_back(e);
        used += mine.size();
        ASSERT_GT(mine.size(), 10u);
        EXPECT_EQ(mine.size(), static_cast<size_t>(std::ceil((t.off - t.on) / period))) << "one edge a period";
        for (size_t k = 0; k < mine.size(); k++)
            ASSERT_NEAR(mine[k], t.on + static_cast<double>(k) * period, 0.001) << "edge " << k;
        double hz = static_cast<double>(mine.size() - 1) / (mine.back() - mine.front());
        EXPECT_NEAR(hz, t.hz, t.hz * 0.005);
    }
    EXPECT_EQ(used, edges.size()) << "no edge outside the tones";
    // silence before the first tone; after each, the swing dies away and is
    // silence again within 0.1 s
    for (size_t i = 0; i < w.samples.size(); i++) {
        double t = static_cast<double>(i) / w.rate;
        if (t < at[0] - 0.001 || (t > at[1] + 0.1 && t < at[2] - 0.001)) {
            ASSERT_EQ(w.samples[i], 0) << "sample " << i << " at " << t << " s";
        } else if (i > 0 && t > at[1] + 0.001 && t < at[2] - 0.001) {
            ASSERT_LE(std::abs(w.samples[i]), std::abs(w.samples[i - 1]) + 1) << "sample " << i << " at " << t << " s";
        }
    }
    // each tone swings around zero: the samples' mean over its whole periods
    // once it has settled is zero, its highs and lows half the swing each
    for (const Tone &t : tones) {
        SCOPED_TRACE(t.hz);
        double period = t.count / 1193182.0;
        double from = t.on + 0.1, to = t.on + 0.1 + std::floor((t.off - t.on - 0.1) / period) * period;
        double sum = 0;
        int16_t high = 0, low = 0;
        size_t n = 0;
        for (size_t i = static_cast<size_t>(from * w.rate); i < static_cast<size_t>(to * w.rate); i++, n++) {
            sum += w.samples[i];
            high = std::max(high, w.samples[i]);
            low = std::min(low, w.samples[i]);
        }
        EXPECT_LT(std::abs(sum / static_cast<double>(n)), hostio::speaker_swing * 0.01);
        // (a low tone droops a little within each half: the high-pass)
        EXPECT_NEAR(high, hostio::speaker_swing / 2, hostio::speaker_swing * 0.05);
        EXPECT_NEAR(low, -hostio::speaker_swing / 2, hostio::speaker_swing * 0.05);
    }

    fs::path muted = scratch("muted");
    ASSERT_EQ(run(std::string("timeout 120 ") + MODEX_TONES + " --headless --mute --out '" + muted.string() +
                  "' 2>/dev/null"),
              0);
    EXPECT_FALSE(fs::exists(muted / "tones.wav"));
}

// A speaker that beeps ten times a second: the recording written at every
// refresh holds the samples of the whole run taken at once, and keeps
// nothing of the signal behind it.
TEST(Sound, RecordedAsTheRunGoes) {
    // the speaker of a freshly powered-on PC, at every refresh to at_refresh
    auto beeping = [](uint64_t upto, const std::function<void(sim::Speaker &, uint64_t)> &at_refresh) {
        sim::power_on();
        sim::Machine &m = sim::pc();
        m.out8(0x43, 0xB6);  // channel 2, mode 3
        m.out8(0x42, 0x98);  // 1,193,182 / 2712: 440 Hz
        m.out8(0x42, 0x0A);
        for (uint64_t n = 0; n * 1000000000 / 60 < upto; n++) {
            uint64_t ns = n * 1000000000 / 60;
            if (ns > m.clock.ns)
                m.wait(ns - m.clock.ns);
            m.out8(0x61, n % 6 < 3 ? 3 : 0);  // on for 50 ms, off for 50
            at_refresh(m.speaker, m.clock.ns);
        }
        if (upto > m.clock.ns)
            m.wait(upto - m.clock.ns);
        return m.clock.ns;
    };
    const uint64_t run_ns = 3000000000;
    fs::path work = scratch("recorded");
    hostio::SpeakerRecording recording((work / "beeps.wav").string());
    size_t most_pieces = 0;
    uint64_t end = beeping(run_ns, [&](sim::Speaker &s, uint64_t ns) {
        recording.listen(s, ns);
        most_pieces = std::max(most_pieces, s.pieces.size());
    });
    bool made = false;
    std::string error;
    ASSERT_TRUE(recording.finish(sim::pc().speaker, end, made, error)) << error;
    EXPECT_TRUE(made);
    EXPECT_LE(most_pieces, 8u);  // kept whole, some 60 by the end

    EXPECT_EQ(beeping(run_ns, [](sim::Speaker &, uint64_t) {}), end);
    hostio::SpeakerSound sound;
    std::vector<int16_t> want = sound.take(sim::pc().speaker, (end * hostio::wav_rate + 999999999) / 1000000000);
    Wav w;
    ASSERT_TRUE(read_wav(work / "beeps.wav", w));
    ASSERT_EQ(w.samples.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        ASSERT_NEAR(w.samples[i], want[i], 1) << "sample " << i;
    EXPECT_FALSE(fs::exists(work / "beeps.wav.part"));
}

// A program that never sounds gets no WAV.
TEST(Sound, NoSoundNoWav) {
    fs::path work = scratch("silent");
    ASSERT_EQ(run(std::string("timeout 120 ") + MODEX_HELLO + " --headless --out '" + work.string() + "' 2>/dev/null"),
              0);
    EXPECT_TRUE(fs::exists(work / "hello.gif"));
    EXPECT_FALSE(fs::exists(work / "hello.wav"));
}

} // namespace
