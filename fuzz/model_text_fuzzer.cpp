// Fuzz target of the model's text reader and of every function on what it
// reads. An input whose first byte is even is a list of edits (3 bytes each:
// what, where, which byte; one to three of them) applied to a small valid model's text (a
// plain one, or a windowed one when bit 3 is set), so that
// most inputs come near the format; an odd first byte makes the rest the
// text itself. Checks: a refused text gives PWPOLY_MALFORMED_MODEL with a
// "line N: " reason and no model; an accepted one saves to a text that
// reloads to the same text, and every function runs on it (the sanitizers
// watch the memory) with results inside the support where they must be.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pwpolydensity_model.h"

namespace {

// Two components of three pieces; the second piece of order 3.
const char kBase[] =
    "pwpolydensity-model 1\n"
    "support -0x1p+0 0x1.8p+1\n"
    "fit 20 64 0x1.7f7p+0 20 2\n"
    "component 0 0x0p+0 3\n"
    "piece 0x0p+0 0x1p-2 16 1 0x1.4p+3\n"
    "piece 0x1p-2 0x1p-1 16 3 0x1.8p+4 0x1p+2 -0x1p+1\n"
    "piece 0x1p-1 0x1p+0 32 2 0x1.4p+4 -0x1p+3\n"
    "component 1 0x1p-3 2\n"
    "piece 0x0p+0 0x1p-1 32 2 0x1p+4 0x1p+1\n"
    "piece 0x1p-1 0x1p+0 32 1 0x1.4p+4\n"
    "end\n";

// A windowed model (version 2): two components on windows of their own,
// one past each end of the support.
const char kWindowed[] =
    "pwpolydensity-model 2\n"
    "support -0x1p+0 0x1.8p+1\n"
    "fit 20 64 0x1.7f7p+0 20 2\n"
    "component 0 0x0p+0 2\n"
    "window -0x1p+1 0x1.8p+1\n"
    "piece 0x0p+0 0x1p-1 32 2 0x1p+4 0x1p+1\n"
    "piece 0x1p-1 0x1p+0 32 1 0x1.4p+4\n"
    "component 1 0x0p+0 3\n"
    "window -0x1p+0 0x1p+2\n"
    "piece 0x0p+0 0x1p-2 16 1 0x1.4p+3\n"
    "piece 0x1p-2 0x1p-1 16 3 0x1.8p+4 0x1p+2 -0x1p+1\n"
    "piece 0x1p-1 0x1p+0 32 2 0x1.4p+4 -0x1p+3\n"
    "end\n";

// The windowed model with atoms at both ends (version 3).
const char kWithAtoms[] =
    "pwpolydensity-model 3\n"
    "support -0x1p+0 0x1.8p+1\n"
    "fit 20 64 0x1.7f7p+0 20 2\n"
    "layout windows\n"
    "atoms 2\n"
    "atom -0x1p+0 0x1p-2\n"
    "atom 0x1.8p+1 0x1p-3\n"
    "component 0 0x0p+0 2\n"
    "window -0x1p+1 0x1.8p+1\n"
    "piece 0x0p+0 0x1p-1 32 2 0x1p+4 0x1p+1\n"
    "piece 0x1p-1 0x1p+0 32 1 0x1.4p+4\n"
    "component 1 0x0p+0 3\n"
    "window -0x1p+0 0x1p+2\n"
    "piece 0x0p+0 0x1p-2 16 1 0x1.4p+3\n"
    "piece 0x1p-2 0x1p-1 16 3 0x1.8p+4 0x1p+2 -0x1p+1\n"
    "piece 0x1p-1 0x1p+0 32 2 0x1.4p+4 -0x1p+3\n"
    "end\n";

void require(bool condition, const char *what, const std::string &text) {
    if (condition) return;
    std::fprintf(stderr, "=== model text fuzz: %s\n--- text ---\n%s\n------------\n", what,
                 text.c_str());
    std::abort();
}

std::string saved(const pwpolyModel *m) {
    std::string t(pwpolyModelSaveText(m, nullptr, 0) + 1, '\0');
    t.resize(pwpolyModelSaveText(m, &t[0], t.size()));
    return t;
}

std::string decode(const uint8_t *bytes, size_t size) {
    if (size > 0 && (bytes[0] & 1))
        return std::string(reinterpret_cast<const char *>(bytes + 1), size - 1);
    // Bit 4 of the first byte picks the base with atoms, else bit 3 the
    // windowed one.
    const uint8_t pick = size > 0 ? bytes[0] : 0;
    std::string t = (pick & 16) ? kWithAtoms : ((pick & 8) ? kWindowed : kBase);
    const char alphabet[] = "0123456789abcdefpx+-. \n";
    // One to three edits: more leave little of the format to read.
    const size_t edits = 1 + (size > 0 ? (bytes[0] >> 1) % 3 : 0);
    for (size_t i = 1; i + 2 < size && i < 1 + 3 * edits && !t.empty(); i += 3) {
        const size_t at = bytes[i + 1] * t.size() / 256;
        const char c = alphabet[bytes[i + 2] % (sizeof alphabet - 1)];
        switch (bytes[i] % 5) {
            case 0:
                t[at] = c;
                break;
            case 1:
                t.insert(at, 1, c);
                break;
            case 2:
                t.erase(at, 1);
                break;
            case 3:
                t.resize(at);
                break;
            default: {  // repeat a line
                const size_t start =
                    t.rfind('\n', at) == std::string::npos ? 0 : t.rfind('\n', at) + 1;
                const size_t end = t.find('\n', at);
                if (end != std::string::npos) t.insert(start, t.substr(start, end + 1 - start));
            }
        }
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    const std::string text = decode(bytes, size);
    // An exact-size copy: a read past the end is the sanitizer's to see.
    std::vector<char> copy(text.begin(), text.end());
    pwpolyModel *m = reinterpret_cast<pwpolyModel *>(&copy);
    char message[300];
    const int code = pwpolyModelLoadText(copy.data(), copy.size(), &m, message, sizeof message);
    if (code != PWPOLY_OK) {
        require(code == PWPOLY_MALFORMED_MODEL, "a refused text gave another code", text);
        require(m == nullptr, "a refused text left a model", text);
        require(std::strncmp(message, "line ", 5) == 0, "a refusal without its line", text);
        return 0;
    }
    const std::string again = saved(m);
    pwpolyModel *reloaded = nullptr;
    require(pwpolyModelLoadText(again.data(), again.size(), &reloaded, nullptr, 0) == PWPOLY_OK,
            "the saved text of an accepted model does not load", text);
    require(saved(reloaded) == again, "the saved text does not reload to itself", text);
    pwpolyModelFree(reloaded);

    const pwpolyModelInfo info = pwpolyModelGetInfo(m);
    const double inf = INFINITY;
    std::vector<double> at{-inf, info.lo, info.hi, inf, NAN, -0.0, 1e308, -1e308};
    for (int i = 0; i <= 16; ++i) at.push_back(info.lo + (info.hi - info.lo) * (i / 16.0));
    std::vector<double> out(at.size());
    for (int which = PWPOLY_PDF; which <= PWPOLY_ISF; ++which) {
        require(pwpolyModelEvaluate(m, which, at.data(), at.size(), out.data()) == PWPOLY_OK,
                "an evaluation failed", text);
        if (which == PWPOLY_PDF) {
            require(out[0] == 0 && out[3] == 0, "a density outside the support", text);
        }
        if (which == PWPOLY_PPF || which == PWPOLY_ISF) {
            for (size_t i = 0; i < at.size(); ++i) {
                if (!(at[i] >= 0 && at[i] <= 1)) {
                    require(std::isnan(out[i]), "a quantile of no probability", text);
                } else {
                    require(out[i] >= info.lo && out[i] <= info.hi, "a quantile off the support",
                            text);
                }
            }
        }
    }
    std::vector<double> integrals(at.size());
    std::vector<double> reversed(at.rbegin(), at.rend());
    pwpolyModelIntegrate(m, at.data(), reversed.data(), at.size(), integrals.data());
    pwpolyGenerator g;
    pwpolyGeneratorSeed(&g, size);
    double draws[4];
    pwpolyModelDraw(m, &g, 4, draws);
    for (double d : draws) require(d >= info.lo && d <= info.hi, "a draw off the support", text);
    for (int k = 0; k <= info.nShifts; ++k) {
        const int count = pwpolyModelPieceCount(m, k);
        for (int i = 0; i < count; ++i) {
            pwpolyPiece p;
            require(pwpolyModelGetPiece(m, k, i, &p) == PWPOLY_OK, "a listed piece is missing",
                    text);
        }
    }
    pwpolyModelFree(m);
    return 0;
}
