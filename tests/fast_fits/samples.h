// Samples that exercise the fitting path: smooth, clustered, rounded,
// dyadic, degenerate, and data that breaks the sortedness and range rules.
#ifndef PWPOLY_TESTS_FAST_FITS_SAMPLES_H
#define PWPOLY_TESTS_FAST_FITS_SAMPLES_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace pwpoly::testing {

struct SampleKind {
    const char *name;
    std::vector<double> (*make)(int n, std::mt19937_64 &rng);
};

inline double beta(std::mt19937_64 &rng, double a, double b) {
    std::gamma_distribution<double> ga(a, 1.0), gb(b, 1.0);
    const double x = ga(rng), y = gb(rng);
    return x / (x + y);
}

inline std::vector<double> sorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// One draw of the smooth density 0.6 Beta(2, 6) + 0.4 Beta(9, 3).
inline double smoothMixtureDraw(std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> u(0, 1);
    return u(rng) < 0.6 ? beta(rng, 2, 6) : beta(rng, 9, 3);
}

inline std::vector<double> smoothMixture(int n, std::mt19937_64 &rng) {
    std::vector<double> v(n);
    for (double &x : v) x = smoothMixtureDraw(rng);
    return sorted(v);
}

inline std::vector<double> uniformSample(int n, std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> v(n);
    for (double &x : v) x = u(rng);
    return sorted(v);
}

inline std::vector<double> roundedToTwoDecimals(int n, std::mt19937_64 &rng) {
    std::vector<double> v = smoothMixture(n, rng);
    for (double &x : v) x = std::round(x * 100) / 100;
    return sorted(v);
}

inline std::vector<double> dyadicPoints(int n, std::mt19937_64 &rng) {
    std::uniform_int_distribution<int> k(0, 64);
    std::vector<double> v(n);
    for (double &x : v) x = k(rng) / 64.0;  // 0, 1/64, ..., 0.5, ..., 1: node ends
    return sorted(v);
}

inline std::vector<double> tightCluster(int n, std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> v(n);
    for (double &x : v) x = 0.3 + 1e-4 * u(rng);
    return sorted(v);
}

inline std::vector<double> hugeSpike(int n, std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> v(n);
    for (double &x : v) x = u(rng) < 0.9 ? 0.7123 : u(rng);
    return sorted(v);
}

inline std::vector<double> endsAndDuplicates(int n, std::mt19937_64 &rng) {
    std::uniform_int_distribution<int> pick(0, 3);
    std::vector<double> v(n);
    const double values[] = {0.0, 1.0, 0.5, 0.25};
    for (double &x : v) x = values[pick(rng)];
    return sorted(v);
}

// Density 1 + 0.9 T_30(2y - 1), a polynomial of degree 30: the best order of
// a large node is high, where the screening has the least room.
inline std::vector<double> degreeThirtyDensity(int n, std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> v;
    v.reserve(n);
    while (static_cast<int>(v.size()) < n) {
        const double y = u(rng);
        // T_30 by its recurrence: no library cosine, which some emulators cannot run.
        const double t = 2 * y - 1;
        double previous = 1, current = t;
        for (int m = 1; m < 30; ++m) {
            const double next = 2 * t * current - previous;
            previous = current;
            current = next;
        }
        const double density = 1 + 0.9 * current;
        if (u(rng) * 1.9 < density) v.push_back(y);
    }
    return sorted(v);
}

// Seven values away from any node end, each repeated many times.
inline std::vector<double> heavyTies(int n, std::mt19937_64 &rng) {
    std::discrete_distribution<int> pick({5, 1, 3, 8, 2, 4, 1});
    const double values[] = {0.1, 0.13, 0.37, 0.42, 0.6, 0.77, 0.9};
    std::vector<double> v(n);
    for (double &x : v) x = values[pick(rng)];
    return sorted(v);
}

// Uniform values with one next to an end: its weight at the top nodes,
// about 1 / sqrt(4e-12), is some 5e5 times the others', and every high
// order's fit has a spike there.
inline std::vector<double> nextToZero(int n, std::mt19937_64 &rng) {
    std::vector<double> v = uniformSample(n, rng);
    v.front() = 1e-12;
    return sorted(v);
}

inline std::vector<double> nextToOne(int n, std::mt19937_64 &rng) {
    std::vector<double> v = uniformSample(n, rng);
    v.back() = 1 - 1e-12;
    return sorted(v);
}

// u^2 for uniform u: a density with a pole at 0, many heavy weights there.
inline std::vector<double> poleAtZero(int n, std::mt19937_64 &rng) {
    std::vector<double> v = uniformSample(n, rng);
    for (double &x : v) x *= x;
    return sorted(v);
}

// 1 - u^2: the pole at the other end.
inline std::vector<double> poleAtOne(int n, std::mt19937_64 &rng) {
    std::vector<double> v = uniformSample(n, rng);
    for (double &x : v) x = 1 - x * x;
    return sorted(v);
}

// Chi-square(1) values over 1.05 times their largest: a pole at 0 with most
// of the mass within a few hundredths of it.
inline std::vector<double> chiSquareOne(int n, std::mt19937_64 &rng) {
    std::normal_distribution<double> normal;
    std::vector<double> v(n);
    for (double &x : v) {
        const double z = normal(rng);
        x = z * z;
    }
    const double top = *std::max_element(v.begin(), v.end()) * 1.05;
    for (double &x : v) x = x / top;
    return sorted(v);
}

// Normal values rounded to 0.1 and clipped to [-3, 3] (61 distinct values),
// on [0, 1]: rounded measurements.
inline std::vector<double> roundedNormal(int n, std::mt19937_64 &rng) {
    std::normal_distribution<double> normal;
    std::vector<double> v(n);
    for (double &x : v) {
        const double z = std::min(3.0, std::max(-3.0, std::round(normal(rng) * 10) / 10));
        x = (z + 3.5) / 7;
    }
    return sorted(v);
}

// A claw: half the observations from a wide normal bump, the other half
// from five narrow ones (a tenth of its width apart, a fifteenth as wide),
// drawn in turn, then mapped onto [0, 1] with 5 % of the range to spare at
// each end. Its best orders are high near the top of the tree.
inline std::vector<double> clawLike(int n, std::mt19937_64 &rng) {
    std::normal_distribution<double> normal;
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        const int c = i % 10;
        const double z = normal(rng);
        v[i] = c < 5 ? 0.5 + 0.15 * z : 0.5 + (c - 7) * 0.1 + 0.01 * z;
    }
    if (n == 0) return v;
    const auto range = std::minmax_element(v.begin(), v.end());
    const double width = *range.second - *range.first;
    const double low = *range.first - 0.05 * width, high = *range.second + 0.05 * width;
    for (double &x : v) x = (x - low) / (high - low);
    return sorted(v);
}

inline std::vector<double> unsortedSample(int n, std::mt19937_64 &rng) {
    std::vector<double> v = smoothMixture(n, rng);
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

inline std::vector<double> withNaN(int n, std::mt19937_64 &rng) {
    std::vector<double> v = smoothMixture(n, rng);
    v[n / 2] = std::numeric_limits<double>::quiet_NaN();
    return v;
}

inline std::vector<double> outOfRange(int n, std::mt19937_64 &rng) {
    std::vector<double> v = smoothMixture(n, rng);
    v.front() = -0.125;
    v.back() = 1.75;
    return v;
}

inline std::vector<double> farOutside(int n, std::mt19937_64 &rng) {
    std::vector<double> v = smoothMixture(n, rng);
    v.front() = -1e200;  // its square overflows: weight 0 where nearer outliers get NaN
    return v;
}

inline std::vector<double> withInfinity(int n, std::mt19937_64 &rng) {
    std::vector<double> v = smoothMixture(n, rng);
    v.back() = std::numeric_limits<double>::infinity();
    return v;
}

inline const std::vector<SampleKind> &sampleKinds() {
    static const std::vector<SampleKind> kinds = {
        {"smooth mixture", smoothMixture},
        {"uniform", uniformSample},
        {"rounded to two decimals", roundedToTwoDecimals},
        {"dyadic points", dyadicPoints},
        {"tight cluster", tightCluster},
        {"one huge spike", hugeSpike},
        {"only 0, 1/4, 1/2 and 1", endsAndDuplicates},
        {"degree-30 polynomial density", degreeThirtyDensity},
        {"seven heavily tied values", heavyTies},
        {"a value 1e-12 from 0", nextToZero},
        {"a value 1e-12 from 1", nextToOne},
        {"a pole at 0", poleAtZero},
        {"unsorted", unsortedSample},
        {"a NaN", withNaN},
        {"outside [0, 1]", outOfRange},
        {"far outside [0, 1]", farOutside},
        {"an infinity", withInfinity},
    };
    return kinds;
}

}  // namespace pwpoly::testing

#endif
