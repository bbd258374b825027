/*
 * Splits heavy-tailed data into a core and the rest, fits each part alone and mixes the two models
 * by their shares of the observations. heavyTailCore decides whether a split is worthwhile and
 * gives the core's limits, which fitCoreAndTails then takes. Both rely on x sorted in ascending
 * order.
 */
#include "heavy_tails.h"

#include <algorithm>
#include <memory>
#include <string>

#include "call_defaults.h"
#include "front_end_defaults.h"

namespace pwpoly {

namespace {

struct ModelFree {
    void operator()(pwpolyModel *m) const { pwpolyModelFree(m); }
};
using ModelPtr = std::unique_ptr<pwpolyModel, ModelFree>;

struct Settings {
    double penalty;
    int maxPolyOrder, nBins;
};

// Defaults follow the size m of the part being fitted, not of the whole data, so core and tails
// can get different settings.
Settings settingsFor(int m, const PartSettings &given) {
    return {given.havePenalty ? given.penalty : defaultPenalty(m),
            given.haveOrder ? given.maxPolyOrder : std::min(m, kDefaultMaxOrder),
            given.haveBins ? given.nBins : defaultBinCount(m)};
}

}  // namespace

// Compares the full range with the spread r left after cutting k values from each side. For n =
// 1000, k is 10; with a = 0 and b = 10 the range must exceed 200, and the core is then -5 to 15.
// As the core is only 2r wide, some observation must lie outside it.
bool heavyTailCore(const std::vector<double> &x, Core &core) {
    const std::size_t n = x.size();
    if (n < 100) return false;
    const std::size_t k = n / 100;
    const double a = x[k], b = x[n - k - 1];
    const double r = b - a;
    if (!(r > 0 && x[n - 1] - x[0] > 20 * r)) return false;
    core = {a - 0.5 * r, b + 0.5 * r};
    return true;
}

int fitCoreAndTails(const std::vector<double> &x, const Core &core, const Support &support,
                    const PartSettings &given, pwpolyModel **model, char *message,
                    std::size_t messageSize, ProgressLine *progress) {
    auto stage = [progress](const char *what) {
        return progress ? progress->stage(what) : nullptr;
    };
    *model = nullptr;
    // The core stays in data units, while the tails are mapped to shares of the support, 0 at lo
    // and 1 at hi.
    std::vector<double> coreData, tailUnit;
    for (double v : x) {
        if (v >= core.lo && v <= core.hi)
            coreData.push_back(v);
        else
            tailUnit.push_back((v - support.lo) / (support.hi - support.lo));
    }
    const int nCore = static_cast<int>(coreData.size()), nTail = static_cast<int>(tailUnit.size());
    const Settings c = settingsFor(nCore, given);
    const double a = coreData.front(), b = coreData.back(), r = b - a;
    std::vector<double> windowLo{a - 0.05 * r}, windowHi{b + 0.05 * r};
    pwpolyModel *fitted = nullptr;
    int status = pwpolyModelFitWindowsProgress(
        coreData.data(), nCore, c.nBins, c.penalty, c.maxPolyOrder, 1, windowLo.data(),
        windowHi.data(), support.lo, support.hi, stage("the core"), &fitted, message, messageSize);
    // Owned before the status is checked, so an early return frees it.
    ModelPtr coreModel(fitted);
    if (status != PWPOLY_OK) return status;
    int nWindows = given.nWindows;
    // Auto uses the single-window fit above to choose: one piece keeps it, more pieces lead to a
    // second fit with several windows.
    if (nWindows == 0)
        nWindows = pwpolyModelPieceCount(coreModel.get(), 0) > 1 ? defaultWindows(nCore) : 1;
    if (nWindows > 1) {
        std::string error;
        const SupportChoice automatic{SupportKind::Auto, 0, 1};
        if (!windowsAround(coreData, automatic, support, nWindows, windowLo, windowHi, error)) {
            if (message && messageSize > 0) message[0] = '\0';
            return PWPOLY_INVALID_ARGUMENT;
        }
        status = pwpolyModelFitWindowsProgress(
            coreData.data(), nCore, c.nBins, c.penalty, c.maxPolyOrder, nWindows, windowLo.data(),
            windowHi.data(), support.lo, support.hi, stage("the core's windows"), &fitted, message,
            messageSize);
        coreModel.reset(fitted);
        if (status != PWPOLY_OK) return status;
    }
    const Settings t = settingsFor(nTail, given);
    status = pwpolyModelFitProgress(tailUnit.data(), nTail, t.nBins, t.penalty, t.maxPolyOrder, 1,
                                    support.lo, support.hi, stage("the tails"), &fitted, message,
                                    messageSize);
    ModelPtr tailModel(fitted);
    if (status != PWPOLY_OK) return status;
    const int n = static_cast<int>(x.size());
    const pwpolyModel *parts[2] = {coreModel.get(), tailModel.get()};
    // Each observation is in exactly one part, so the shares add up to 1: 980 and 20 of 1000 give
    // 0.98 and 0.02.
    const double shares[2] = {static_cast<double>(nCore) / n, static_cast<double>(nTail) / n};
    return pwpolyModelMix(parts, shares, 2, model, message, messageSize);
}

}  // namespace pwpoly
