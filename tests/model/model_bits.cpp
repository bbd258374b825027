// The bits of a fixed set of model calls on kept model files, one line per
// call, for comparing builds:
//
//   pwpoly_model_bits --fit            the kept models' text, fitted here
//   pwpoly_model_bits MODEL...         the calls' bits on the given models
//   pwpoly_model_bits --compare KEPT MODEL...
//
// Everything printed is formed from + - * / and integer arithmetic only (no
// log, no pow), so every build must print the very same bits; --compare
// fails on any difference. The kept models were fitted on Linux x86-64
// (--fit); a fit elsewhere may differ in the last bits where that
// platform's log and pow do, which the estimate's own cross test covers.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_samples.h"
#include "pwpolydensity_model.h"

namespace {

std::string hexBits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    char s[24];
    std::snprintf(s, sizeof s, " %016" PRIx64, b);
    return s;
}

std::string readFile(const char *path, bool &ok) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    ok = static_cast<bool>(in);
    return s.str();
}

// The kept models: three shapes, plain and shifted, in other units, a fit
// on windows, that fit with atoms, and a mixture.
int printFits() {
    const auto samples = pwpoly::testing::modelSamples();
    struct Fit {
        std::size_t sample;
        int nBins, shifts;
        double lo, hi;
    } fits[] = {{0, 256, 1, -4, 4}, {2, 512, 4, 0, 1}, {3, 128, 1, 100, 101.5}};
    for (const Fit &f : fits) {
        const std::vector<double> &u = samples[f.sample].data;
        const int n = static_cast<int>(u.size());
        pwpolyModel *m = nullptr;
        if (pwpolyModelFit(u.data(), n, f.nBins, 0.5 * std::log(static_cast<double>(n)), n,
                           f.shifts, f.lo, f.hi, &m, nullptr, 0) != PWPOLY_OK)
            return 1;
        std::string text(pwpolyModelSaveText(m, nullptr, 0) + 1, '\0');
        text.resize(pwpolyModelSaveText(m, &text[0], text.size()));
        std::printf("%s", text.c_str());
        pwpolyModelFree(m);
    }
    // And one on windows of its own: the two bumps in data units on [-2, 6],
    // one window inside the support at its lower end, one past both ends,
    // one past the upper end.
    std::vector<double> x;
    for (double u : samples[2].data) x.push_back(-1 + 6 * u);
    const int n = static_cast<int>(x.size());
    const double windowLo[] = {-1.5, -3.0, -1.75}, windowHi[] = {6.0, 7.5, 9.0};
    pwpolyModel *m = nullptr;
    if (pwpolyModelFitWindows(x.data(), n, 64, 0.5 * std::log(static_cast<double>(n)), n, 3,
                              windowLo, windowHi, -2, 6, &m, nullptr, 0) != PWPOLY_OK)
        return 1;
    std::string text(pwpolyModelSaveText(m, nullptr, 0) + 1, '\0');
    text.resize(pwpolyModelSaveText(m, &text[0], text.size()));
    std::printf("%s", text.c_str());
    // A copy of it, for the mixture below.
    pwpolyModel *core = nullptr;
    if (pwpolyModelLoadText(text.data(), text.size(), &core, nullptr, 0) != PWPOLY_OK) {
        pwpolyModelFree(m);
        return 1;
    }
    // The same with atoms at both ends of its support.
    if (pwpolyModelAddAtom(m, -2, 0.3, nullptr, 0) != PWPOLY_OK ||
        pwpolyModelAddAtom(m, 6, 0.0625, nullptr, 0) != PWPOLY_OK) {
        pwpolyModelFree(m);
        return 1;
    }
    text.assign(pwpolyModelSaveText(m, nullptr, 0) + 1, '\0');
    text.resize(pwpolyModelSaveText(m, &text[0], text.size()));
    std::printf("%s", text.c_str());
    pwpolyModelFree(m);
    // And the windowed fit as the core of a mixture, nine tenths of it, with
    // a plain fit of other data on the same support.
    const std::vector<double> &tail = samples[0].data;
    pwpolyModel *tails = nullptr;
    const int nTail = static_cast<int>(tail.size());
    const int fitted =
        pwpolyModelFit(tail.data(), nTail, 32, 0.5 * std::log(static_cast<double>(nTail)), nTail, 1,
                       -2, 6, &tails, nullptr, 0);
    const pwpolyModel *parts[] = {core, tails};
    const double shares[] = {0.9, 0.1};
    pwpolyModel *mixed = nullptr;
    const int status =
        fitted == PWPOLY_OK ? pwpolyModelMix(parts, shares, 2, &mixed, nullptr, 0) : fitted;
    pwpolyModelFree(core);
    pwpolyModelFree(tails);
    if (status != PWPOLY_OK) return 1;
    text.assign(pwpolyModelSaveText(mixed, nullptr, 0) + 1, '\0');
    text.resize(pwpolyModelSaveText(mixed, &text[0], text.size()));
    std::printf("%s", text.c_str());
    pwpolyModelFree(mixed);
    return 0;
}

std::vector<std::string> callLines(const std::vector<std::string> &models) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < models.size(); ++k) {
        pwpolyModel *m = nullptr;
        char message[300];
        if (pwpolyModelLoadText(models[k].data(), models[k].size(), &m, message, sizeof message) !=
            PWPOLY_OK) {
            lines.push_back("model " + std::to_string(k) + " does not load: " + message);
            continue;
        }
        const pwpolyModelInfo info = pwpolyModelGetInfo(m);
        std::vector<double> at, ps;
        for (int i = -2; i <= 66; ++i)
            at.push_back(info.lo + (info.hi - info.lo) * (i / 64.0 + 1e-3));
        for (int i = 0; i <= 40; ++i) ps.push_back(i / 40.0);
        ps.push_back(1e-9);
        ps.push_back(1 - 1e-9);
        const struct {
            const char *name;
            int which;
            const std::vector<double> &points;
        } calls[] = {{"pdf", PWPOLY_PDF, at},
                     {"cdf", PWPOLY_CDF, at},
                     {"sf", PWPOLY_SF, at},
                     {"ppf", PWPOLY_PPF, ps},
                     {"isf", PWPOLY_ISF, ps}};
        for (const auto &call : calls) {
            std::vector<double> out(call.points.size());
            pwpolyModelEvaluate(m, call.which, call.points.data(), out.size(), out.data());
            std::string line = "model " + std::to_string(k) + " " + call.name + ":";
            for (double v : out) line += hexBits(v);
            lines.push_back(line);
        }
        std::vector<double> a(at.begin(), at.end() - 1), b(at.begin() + 1, at.end()), out(a.size());
        pwpolyModelIntegrate(m, a.data(), b.data(), a.size(), out.data());
        std::string line = "model " + std::to_string(k) + " integrate:";
        for (double v : out) line += hexBits(v);
        lines.push_back(line);
        pwpolyGenerator g;
        pwpolyGeneratorSeed(&g, 20270102 + k);
        std::vector<double> draws(200);
        pwpolyModelDraw(m, &g, draws.size(), draws.data());
        line = "model " + std::to_string(k) + " draws:";
        for (double v : draws) line += hexBits(v);
        lines.push_back(line);
        pwpolyModelFree(m);
    }
    return lines;
}

// Splits a file of several models at each header line.
std::vector<std::string> splitModels(const std::string &text) {
    std::vector<std::string> models;
    const std::string header = "pwpolydensity-model ";
    std::size_t at = text.find(header);
    while (at != std::string::npos) {
        const std::size_t next = text.find("\n" + header, at);
        models.push_back(
            text.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
        at = next == std::string::npos ? next : next + 1;
    }
    return models;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--fit") == 0) return printFits();
    int first = 1;
    const char *kept = nullptr;
    if (argc >= 3 && std::strcmp(argv[1], "--compare") == 0) {
        kept = argv[2];
        first = 3;
    }
    std::vector<std::string> models;
    for (int i = first; i < argc; ++i) {
        bool ok;
        const std::string text = readFile(argv[i], ok);
        if (!ok) {
            std::fprintf(stderr, "pwpoly_model_bits: cannot read %s\n", argv[i]);
            return 2;
        }
        for (const std::string &m : splitModels(text)) models.push_back(m);
    }
    const std::vector<std::string> lines = callLines(models);
    if (!kept) {
        for (const std::string &l : lines) std::printf("%s\n", l.c_str());
        return 0;
    }
    bool ok;
    std::istringstream keptText(readFile(kept, ok));
    if (!ok) {
        std::fprintf(stderr, "pwpoly_model_bits: cannot read %s\n", kept);
        return 2;
    }
    std::vector<std::string> keptLines;
    for (std::string l; std::getline(keptText, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        keptLines.push_back(l);
    }
    int differing = 0;
    for (std::size_t i = 0; i < lines.size() || i < keptLines.size(); ++i) {
        const std::string mine = i < lines.size() ? lines[i] : "(none)";
        const std::string theirs = i < keptLines.size() ? keptLines[i] : "(none)";
        if (mine != theirs) {
            ++differing;
            std::fprintf(stderr, "differs: %.60s...\n", mine.c_str());
        }
    }
    std::printf("%zu model calls, %d differ from %s\n", lines.size(), differing, kept);
    return differing == 0 ? 0 : 1;
}
