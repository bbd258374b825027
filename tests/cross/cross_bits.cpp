// The output bits of a fixed set of computeDensity calls, one line per call,
// for comparing the builds of different platforms:
//
//   pwpoly_cross_bits > this-build.bits
//   pwpoly_cross_bits --compare OTHER.bits [--exact]
//
// The samples are made with integer arithmetic and exactly rounded + - * /
// only (no log, pow or library random distribution), so every platform feeds
// the estimator the same bits; the outputs may then differ only where the
// platforms' own log and pow, or their default NaN, do. --compare reads
// another build's file and reports how many calls differ and by how much; it
// fails on a NaN where the other build has a number (or the reverse), on a
// relative difference above 1e-9, and with --exact on any difference at all.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <algorithm>
#include <string>
#include <vector>

#include "pwpolydensity.h"

namespace {

// splitmix64: the same sequence everywhere.
struct Bits {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
};

std::vector<double> sortedCopy(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

struct Kind {
    const char *name;
    std::vector<double> (*make)(int n, Bits &bits);
};

const Kind kinds[] = {
    {"uniform",
     [](int n, Bits &b) {
         std::vector<double> v(n);
         for (double &x : v) x = b.uniform();
         return sortedCopy(v);
     }},
    {"cubed",  // piled up near 0
     [](int n, Bits &b) {
         std::vector<double> v(n);
         for (double &x : v) {
             const double u = b.uniform();
             x = u * u * u;
         }
         return sortedCopy(v);
     }},
    {"two-bumps",
     [](int n, Bits &b) {
         std::vector<double> v(n);
         for (double &x : v) {
             const double centre = (b.next() & 3) == 0 ? 0.75 : 0.3;
             x = centre + 0.125 * (b.uniform() - b.uniform());
         }
         return sortedCopy(v);
     }},
    {"spike",
     [](int n, Bits &b) {
         std::vector<double> v(n);
         for (double &x : v) x = b.next() % 10 != 0 ? 0.7123 : b.uniform();
         return sortedCopy(v);
     }},
    {"two-decimals",
     [](int n, Bits &b) {
         std::vector<double> v(n);
         for (double &x : v) x = static_cast<double>(b.next() % 101) / 100;
         return sortedCopy(v);
     }},
    {"dyadic",
     [](int n, Bits &b) {
         std::vector<double> v(n);
         for (double &x : v) x = static_cast<double>(b.next() % 65) / 64;
         return sortedCopy(v);
     }},
    {"cluster",
     [](int n, Bits &b) {
         std::vector<double> v(n);
         for (double &x : v) x = 0.3 + 1e-4 * b.uniform();
         return sortedCopy(v);
     }},
    {"ends-and-quarters",
     [](int n, Bits &b) {
         const double values[] = {0.0, 1.0, 0.5, 0.25};
         std::vector<double> v(n);
         for (double &x : v) x = values[b.next() % 4];
         return sortedCopy(v);
     }},
    {"a-nan",
     [](int n, Bits &b) {
         std::vector<double> v(n);
         for (double &x : v) x = b.uniform();
         v = sortedCopy(v);
         v[n / 2] = std::numeric_limits<double>::quiet_NaN();
         return v;
     }},
    {"outside-0-1",
     [](int n, Bits &b) {
         std::vector<double> v(n);
         for (double &x : v) x = b.uniform();
         v = sortedCopy(v);
         v.front() = -0.125;
         v.back() = 1.75;
         return v;
     }},
};

const int sizes[] = {1, 2, 7, 33, 200, 1000, 3000};
// 0.5 ln n for the sizes above, as literals: the same input on every platform.
const double halfLogOfSize[] = {0.0,
                                0x1.62e42fefa39efp-2,
                                0x1.f2272ae325a57p-1,
                                0x1.bf8d8f4d5b8d1p+0,
                                0x1.5317a1b949c53p+1,
                                0x1.ba18a998fffa0p+1,
                                0x1.003429c1da031p+2};

std::uint64_t bitsOf(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

double fromBits(std::uint64_t u) {
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// Every call as one line: "<descriptor>: <hex bits of out[0]> <out[1]> ...".
std::vector<std::string> callLines() {
    std::vector<std::string> lines;
    for (const Kind &kind : kinds) {
        for (size_t s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) {
            const int n = sizes[s];
            Bits bits{0x5EEDULL * 1000003ULL + static_cast<std::uint64_t>(n)};
            const std::vector<double> data = kind.make(n, bits);
            int powerOfTwo = 1;
            while (powerOfTwo * 2 <= n) powerOfTwo *= 2;
            // At most 40 orders, so that an emulated build runs the set in minutes.
            const int orders = std::min(n, 40);
            struct Call {
                int nBins;
                double penalty;
                int maxPolyOrder;
            } calls[] = {
                {std::min(powerOfTwo, 64), halfLogOfSize[s], orders},  // the defaults, fewer points
                {50, 0.0, 20},
                {17, 10.0, 3},
                {32, 1.5, orders},
            };
            for (const Call &call : calls) {
                std::vector<double> out(call.nBins);
                computeDensity(data.data(), n, out.data(), call.nBins, call.penalty,
                               call.maxPolyOrder);
                char head[160];
                std::snprintf(
                    head, sizeof head,
                    "%03zu %s n=%d nBins=%d penalty=%016" PRIx64 " maxPolyOrder=%d:", lines.size(),
                    kind.name, n, call.nBins, bitsOf(call.penalty), call.maxPolyOrder);
                std::string line = head;
                for (double v : out) {
                    char value[24];
                    std::snprintf(value, sizeof value, " %016" PRIx64, bitsOf(v));
                    line += value;
                }
                lines.push_back(line);
            }
        }
    }
    return lines;
}

std::vector<std::string> readLines(const char *path) {
    std::vector<std::string> lines;
    FILE *f = std::fopen(path, "r");
    if (!f) return lines;
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    std::fclose(f);
    return lines;
}

std::vector<double> valuesOf(const std::string &line) {
    std::vector<double> values;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return values;
    const char *p = line.c_str() + colon + 1;
    char *end = nullptr;
    for (;;) {
        const unsigned long long u = std::strtoull(p, &end, 16);
        if (end == p) break;
        values.push_back(fromBits(u));
        p = end;
    }
    return values;
}

int compare(const char *path, bool exact) {
    const std::vector<std::string> mine = callLines(), theirs = readLines(path);
    if (theirs.size() != mine.size()) {
        std::fprintf(stderr, "pwpoly_cross_bits: %s has %zu calls, this build %zu\n", path,
                     theirs.size(), mine.size());
        return 1;
    }
    int identical = 0, nanSignOnly = 0, finiteDiffer = 0, broken = 0;
    double largestRelative = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        const std::string headMine = mine[i].substr(0, mine[i].find(':'));
        const std::string headTheirs = theirs[i].substr(0, theirs[i].find(':'));
        if (headMine != headTheirs) {
            std::fprintf(stderr, "call %zu is not the same call: '%s' / '%s'\n", i,
                         headMine.c_str(), headTheirs.c_str());
            return 1;
        }
        if (mine[i] == theirs[i]) {
            ++identical;
            continue;
        }
        const std::vector<double> a = valuesOf(mine[i]), b = valuesOf(theirs[i]);
        bool onlyNaNSigns = a.size() == b.size(), nanMismatch = a.size() != b.size();
        double relative = 0;
        for (size_t j = 0; j < a.size() && j < b.size(); ++j) {
            if (bitsOf(a[j]) == bitsOf(b[j])) continue;
            if (std::isnan(a[j]) && std::isnan(b[j])) continue;
            onlyNaNSigns = false;
            if (std::isnan(a[j]) != std::isnan(b[j])) {
                nanMismatch = true;
                continue;
            }
            const double scale = std::max(std::fabs(a[j]), std::fabs(b[j]));
            relative = std::max(relative, std::fabs(a[j] - b[j]) / scale);
        }
        if (onlyNaNSigns) {
            ++nanSignOnly;
        } else {
            ++finiteDiffer;
            largestRelative = std::max(largestRelative, relative);
        }
        const bool bad = exact || nanMismatch || !(relative <= 1e-9);
        broken += bad;
        std::printf("%s call %s: %s, largest relative difference %.3g\n", bad ? "FAIL" : "differs",
                    headMine.c_str(), onlyNaNSigns ? "NaN sign or payload only" : "values differ",
                    relative);
    }
    std::printf(
        "%zu calls: %d identical, %d differ only in NaN bits, %d in values "
        "(largest relative difference %.3g)\n",
        mine.size(), identical, nanSignOnly, finiteDiffer, largestRelative);
    return broken ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--compare") == 0) {
        const bool exact = argc >= 4 && std::strcmp(argv[3], "--exact") == 0;
        return compare(argv[2], exact);
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: pwpoly_cross_bits [--compare FILE [--exact]]\n");
        return 2;
    }
    for (const std::string &line : callLines()) std::printf("%s\n", line.c_str());
    return 0;
}
