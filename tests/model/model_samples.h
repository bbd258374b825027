// Samples on [0, 1] made with integer arithmetic and exactly rounded + - * /
// only, so that every build fits the same data.
#ifndef PWPOLY_TESTS_MODEL_SAMPLES_H
#define PWPOLY_TESTS_MODEL_SAMPLES_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace pwpoly::testing {

struct SampleBits {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }
};

struct ModelSample {
    std::string name;
    std::vector<double> data;  // ascending, in [0, 1]
};

inline std::vector<double> sortedSample(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A table of shapes that give different trees: smooth, piled at an end,
// split, a narrow cluster, ties, very few points.
inline std::vector<ModelSample> modelSamples() {
    std::vector<ModelSample> samples;
    auto make = [&samples](const char *name, int n, std::uint64_t seed, auto value) {
        SampleBits bits{seed};
        std::vector<double> v(static_cast<std::size_t>(n));
        for (double &x : v) x = value(bits);
        samples.push_back({name, sortedSample(v)});
    };
    make("bell", 3000, 11, [](SampleBits &b) {
        return 0.5 + 0.125 * (b.uniform() + b.uniform() + b.uniform() - b.uniform() - b.uniform() -
                              b.uniform());
    });
    make("piled-near-0", 2000, 12, [](SampleBits &b) {
        const double u = b.uniform();
        return u * u * u;
    });
    make("two-bumps", 2500, 13, [](SampleBits &b) {
        const double centre = (b.next() & 3) == 0 ? 0.75 : 0.3;
        return centre + 0.125 * (b.uniform() - b.uniform());
    });
    make("cluster", 1500, 14, [](SampleBits &b) {
        return (b.next() % 3) == 0 ? 0.3 + 1e-4 * b.uniform() : b.uniform();
    });
    make("ties", 800, 15, [](SampleBits &b) { return static_cast<double>(b.next() % 11) / 10; });
    make("few", 5, 16, [](SampleBits &b) { return b.uniform(); });
    return samples;
}

}  // namespace pwpoly::testing

#endif
