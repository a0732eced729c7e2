// wav-tones: the tones of a speaker's WAV (16-bit PCM, any number of
// channels, the first one read), one line each: its frequency in Hz from
// first to last rising edge and its length in seconds (edges to edge
// plus one period). A tone ends where the spacing of the edges changes by
// more than a fifth or where more than 10 ms pass without an edge; tones
// of fewer than three edges are left out.
//
//   wav-tones FILE.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

static uint32_t le(const std::string &b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--)
        v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wav-tones FILE.wav\n");
        return 2;
    }
    std::ifstream f(argv[1], std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE")) {
        std::fprintf(stderr, "wav-tones: %s is not a WAV file\n", argv[1]);
        return 1;
    }
    uint32_t rate = 0, channels = 0, bits = 0;
    size_t data = 0, size = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t len = le(b, at + 4, 4);
        if (!b.compare(at, 4, "fmt ")) {
            channels = le(b, at + 10, 2);
            rate = le(b, at + 12, 4);
            bits = le(b, at + 22, 2);
        } else if (!b.compare(at, 4, "data")) {
            data = at + 8;
            size = std::min<size_t>(len, b.size() - data);
            break;
        }
        at += 8 + len + (len & 1);
    }
    if (!data || bits != 16 || channels == 0 || rate == 0) {
        std::fprintf(stderr, "wav-tones: %s is not 16-bit PCM\n", argv[1]);
        return 1;
    }
    std::vector<int> s;
    for (size_t at = data; at + 2 * channels <= data + size; at += 2 * channels)
        s.push_back(static_cast<int16_t>(le(b, at, 2)));
    int lo = 0, hi = 0;
    for (int v : s)
        lo = std::min(lo, v), hi = std::max(hi, v);
    double mid = (lo + hi) / 2.0;
    std::vector<double> edges;
    for (size_t i = 1; i < s.size(); i++)
        if (s[i - 1] < mid && s[i] >= mid)
            edges.push_back((static_cast<double>(i) - (s[i] - mid) / (s[i] - s[i - 1])) / rate);
    std::vector<std::vector<double>> tones;
    for (double e : edges) {
        if (!tones.empty() && !tones.back().empty()) {
            std::vector<double> &t = tones.back();
            double gap = e - t.back();
            bool same = gap < 0.010 && (t.size() < 2 || std::fabs(gap - (t[t.size() - 1] - t[t.size() - 2])) <
                                                             0.2 * (t[t.size() - 1] - t[t.size() - 2]));
            if (same) {
                t.push_back(e);
                continue;
            }
        }
        tones.push_back({e});
    }
    for (const std::vector<double> &t : tones) {
        if (t.size() < 3)
            continue;
        double hz = static_cast<double>(t.size() - 1) / (t.back() - t.front());
        std::printf("%.3f %.4f\n", hz, t.back() - t.front() + 1 / hz);
    }
    return 0;
}
