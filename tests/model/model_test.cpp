// The model against the estimate it keeps, against its own arithmetic
// carried out another way, and against broken input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "hex_float.h"
#include "model_samples.h"
#include "pipeline.h"
#include "pwpolydensity.h"
#include "pwpolydensity_model.h"
#include "tree/output_positions.h"

namespace {

using pwpoly::testing::ModelSample;
using pwpoly::testing::modelSamples;

// Deleter that lets a unique_ptr end a model's life through the library's own free function
// instead of delete. unique_ptr does not call it for a null pointer, so a ModelPtr left empty by a
// failed fit is destroyed without a library call.
struct ModelFree {
    void operator()(pwpolyModel *m) const { pwpolyModelFree(m); }
};
using ModelPtr = std::unique_ptr<pwpolyModel, ModelFree>;

// Fits a model and hands its ownership to the caller. A failed fit is reported with EXPECT,
// because the fatal ASSERT macros need a function returning void; the test therefore goes on after
// a failure, with whatever pointer the call left in m, null if it wrote nothing.
ModelPtr fit(const std::vector<double> &u, int nBins, double penalty, int maxOrder, int nShifts = 1,
             double lo = 0, double hi = 1) {
    pwpolyModel *m = nullptr;
    char message[200];
    const int code = pwpolyModelFit(u.data(), static_cast<int>(u.size()), nBins, penalty, maxOrder,
                                    nShifts, lo, hi, &m, message, sizeof message);
    EXPECT_EQ(code, PWPOLY_OK) << message;
    return ModelPtr(m);
}

// Fit with the penalty 0.5 * log(n) and the order capped at n. For the 800 values of "ties" the
// penalty is about 3.34. Tests that rebuild a fit by other means must use the same two settings,
// or the trees differ and bitwise comparison fails.
ModelPtr fitDefaults(const std::vector<double> &u, int nBins, int nShifts = 1, double lo = 0,
                     double hi = 1) {
    const int n = static_cast<int>(u.size());
    return fit(u, nBins, 0.5 * std::log(static_cast<double>(n)), n, nShifts, lo, hi);
}

// Evaluates one function at many points in a single library call. The output starts as zeros, and
// a refused call is a non-fatal failure, so the caller then still receives a vector of the
// expected length.
std::vector<double> evaluate(const pwpolyModel *m, int which, const std::vector<double> &at) {
    std::vector<double> out(at.size());
    EXPECT_EQ(pwpolyModelEvaluate(m, which, at.data(), at.size(), out.data()), PWPOLY_OK);
    return out;
}

// Goes through the vector overload, so single points and batches share one route into the library.
// Taking element 0 is valid because the output has the length of the input, which is one here.
double evaluate(const pwpolyModel *m, int which, double at) {
    return evaluate(m, which, std::vector<double>{at})[0];
}

// The bit pattern of a double, for comparisons stricter than ==. It tells -0.0 from 0.0, which ==
// calls equal, and lets a NaN match a NaN of the same pattern. memcpy is used because reading the
// double through an integer pointer would break the aliasing rules.
std::uint64_t bitsOf(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

std::string text(const pwpolyModel *m) {
    // The first call, with no buffer, gives the length of the text without its terminator; the
    // extra byte makes room for that terminator.
    std::string t(pwpolyModelSaveText(m, nullptr, 0) + 1, '\0');
    // The second call writes into the buffer and returns the length again, and resizing to it
    // drops the terminator. Without this the string would end in a '\0' that counts as text and
    // would spoil comparisons and reloads.
    t.resize(pwpolyModelSaveText(m, &t[0], t.size()));
    return t;
}

// The positions computeDensity writes, taken from the pruned tree itself.
std::vector<double> outputPositionsOf(const std::vector<double> &u, int nBins, double penalty,
                                      int maxOrder) {
    // The inspector takes a callback and an untyped pointer, so the lambda can capture nothing.
    // What it needs, the output array and the grid size, travels through this struct. The array
    // has its full length before the call because outputPositions writes through a raw pointer.
    struct Context {
        std::vector<double> positions;
        int nBins;
    } context{std::vector<double>(static_cast<std::size_t>(nBins)), nBins};
    pwpoly::TreeInspector inspector{[](const pwpoly::IntervalNode *root, void *c) {
                                        Context *ctx = static_cast<Context *>(c);
                                        pwpoly::outputPositions(root, ctx->positions.data(),
                                                                ctx->nBins, 0);
                                    },
                                    &context};
    // The data, grid size, penalty and order must be those given to computeDensity and to the fit,
    // since the positions depend on the pieces of the pruned tree.
    pwpoly::inspectPrunedTree(u.data(), static_cast<int>(u.size()), nBins, penalty, maxOrder,
                              inspector);
    return context.positions;
}

// The model's text reloaded: the same text again, and the same bits of the
// density, CDF and SF at each of the points.
ModelPtr reloadedWithTheSameBits(const pwpolyModel *m, const std::vector<double> &at) {
    // The text is saved before the reload so that the copy's own text can be compared with it.
    // Equal text alone would not show that values derived while loading agree, which is why the
    // functions are evaluated too.
    const std::string saved = text(m);
    pwpolyModel *loaded = nullptr;
    char message[200];
    EXPECT_EQ(pwpolyModelLoadText(saved.data(), saved.size(), &loaded, message, sizeof message),
              PWPOLY_OK)
        << message;
    ModelPtr reloaded(loaded);
    // The failed load above is a non-fatal failure, so this return keeps the code below from using
    // a null model. A caller that goes on to use the result has to check it first.
    if (!reloaded) return reloaded;
    EXPECT_EQ(text(reloaded.get()), saved);
    for (int which : {PWPOLY_PDF, PWPOLY_CDF, PWPOLY_SF}) {
        const std::vector<double> before = evaluate(m, which, at);
        const std::vector<double> after = evaluate(reloaded.get(), which, at);
        for (std::size_t i = 0; i < at.size(); ++i)
            EXPECT_EQ(bitsOf(after[i]), bitsOf(before[i])) << which << " at " << at[i];
    }
    return reloaded;
}

// Each text edit of a saved model (replace the first `from` by `to`) is
// refused with a reason that holds `message`.
struct TextEdit {
    std::string from, to;
    const char *message;
};

// Applies the edits one at a time, each to a fresh copy of the saved text, so that one edit cannot
// hide the effect of another. The reason is matched as a substring, which lets an edit leave out
// the line number where that depends on the fitted pieces.
void expectRefused(const std::string &saved, const std::vector<TextEdit> &edits) {
    for (const TextEdit &c : edits) {
        std::string t = saved;
        const std::size_t at = t.find(c.from);
        // An edit whose pattern is absent would leave the text whole and test nothing, so it is
        // fatal. The fatal check leaves this helper only: the remaining edits are skipped, but the
        // calling test continues.
        ASSERT_NE(at, std::string::npos) << c.from;
        t.replace(at, c.from.size(), c.to);
        pwpolyModel *broken = nullptr;
        char message[200];
        EXPECT_EQ(pwpolyModelLoadText(t.data(), t.size(), &broken, message, sizeof message),
                  PWPOLY_MALFORMED_MODEL)
            << c.to;
        EXPECT_NE(std::string(message).find(c.message), std::string::npos) << message;
        EXPECT_EQ(broken, nullptr);
    }
}

// A grid size and the reason it is worth testing; the reason is printed in the trace of a failing
// case.
struct GridCase {
    int nBins;
    const char *why;
};

// Three routes must meet for each sample, grid size and order cap: computeDensity gives the
// values, outputPositionsOf gives the places they belong to, and the model is evaluated there. The
// places are taken from the tree and not computed as i / nBins, because for 1000 bins the rounded
// positions could differ in the last bit.
TEST(ModelDensity, EqualsTheEstimateBitForBitAtItsOutputPositions) {
    const GridCase cases[] = {
        {512, "the front ends' default: exact binary positions"},
        {8, "pieces narrower than a cell: slices of one point and of none"},
        {1000, "not a power of two: positions rounded, read on the pieces' grids"},
        {37, "odd slices all the way down"},
        {1, "a single point"},
    };
    for (const ModelSample &sample : modelSamples()) {
        const std::vector<double> &u = sample.data;
        const int n = static_cast<int>(u.size());
        const double penalty = 0.5 * std::log(static_cast<double>(n));
        for (const GridCase &c : cases) {
            // The cap n is the one fitDefaults uses, while 3 forces low orders and so can give
            // another tree for the same data. Even the sample "few", with its 5 values, has two
            // distinct caps.
            for (int maxOrder : {n, 3}) {
                SCOPED_TRACE(sample.name + " nBins=" + std::to_string(c.nBins) +
                             " maxOrder=" + std::to_string(maxOrder) + " (" + c.why + ")");
                std::vector<double> grid(static_cast<std::size_t>(c.nBins));
                computeDensity(u.data(), n, grid.data(), c.nBins, penalty, maxOrder);
                const std::vector<double> at = outputPositionsOf(u, c.nBins, penalty, maxOrder);
                ModelPtr m = fit(u, c.nBins, penalty, maxOrder);
                const std::vector<double> f = evaluate(m.get(), PWPOLY_PDF, at);
                // Differences are counted and checked once, so a broken case reports one number
                // instead of up to 1000 separate failures. The comparison is of bit patterns, so a
                // changed sign of zero counts as well.
                int differing = 0;
                for (int i = 0; i < c.nBins; ++i) differing += bitsOf(f[i]) != bitsOf(grid[i]);
                EXPECT_EQ(differing, 0);
            }
        }
    }
}

TEST(ModelDensity, OfShiftedEstimatesIsTheMeanOfTheRotatedGrids) {
    // The front ends' shifted estimate, step for step: component k fitted to
    // the data moved by m_k cells and wrapped, read back m_k cells on.
    const ModelSample sample = modelSamples()[2];
    const std::vector<double> &u = sample.data;
    const int n = static_cast<int>(u.size()), N = 256, S = 5;
    const double penalty = 0.5 * std::log(static_cast<double>(n));
    std::vector<double> acc(N, 0.0);
    for (int k = 0; k < S; ++k) {
        // Integer division gives whole cells: with N = 256 and S = 5 the moves are 0, 6, 12, 19
        // and 25 cells. Whole cells are what allow the result to be rotated back by an index
        // instead of being interpolated.
        const long long m = (static_cast<long long>(k) * (N / 8)) / S;
        // The values that wrap past 1 are pushed first, the others after them. With m = 25, 0.95
        // becomes 0.04765625, while a value that does not wrap ends at 25/256 or above, so the two
        // passes keep v ascending without a sort.
        std::vector<double> v;
        for (double x : u)
            if (x + static_cast<double>(m) / N > 1) v.push_back(x + static_cast<double>(m) / N - 1);
        for (double x : u)
            if (!(x + static_cast<double>(m) / N > 1)) v.push_back(x + static_cast<double>(m) / N);
        std::vector<double> out(N);
        computeDensity(v.data(), n, out.data(), N, penalty, n);
        // Reading at i + m undoes the move of the data, modulo N because the grid is circular. The
        // first component is assigned, not added to 0.0, since 0.0 + -0.0 is 0.0 and would change
        // the bits of a negative zero.
        for (int i = 0; i < N; ++i) acc[i] = k == 0 ? out[i] : acc[i] + out[(i + m) % N];
    }
    const double lo = -2.5, hi = 1.5;  // a width of 4: the division by it is exact
    ModelPtr model = fit(u, N, penalty, n, S, lo, hi);
    for (int i = 0; i < N; ++i) {
        // With these bounds x is -2.5 + i/64, which is exact, so mapping it back to the unit
        // interval gives i/256 without rounding. An inexact point could make the bitwise
        // comparison below fail for reasons unrelated to the mean.
        const double x = lo + (hi - lo) * (static_cast<double>(i) / N);
        EXPECT_EQ(bitsOf(evaluate(model.get(), PWPOLY_PDF, x)), bitsOf((acc[i] / S) / (hi - lo)))
            << "i=" << i;
    }
}

// The CDF, the survival function and the integrals of every sample, plain
// and shifted, in units other than [0, 1].
TEST(ModelIntegrals, ReachOneAtTheEndAndAgreeWithEachOther) {
    // The support is [-3, 7], so the checks also cover the change of units. Each integral function
    // must be exactly 0 at the end it is counted from, but need only reach 1 within rounding at
    // the other.
    for (const ModelSample &sample : modelSamples()) {
        for (int shifts : {1, 4}) {
            SCOPED_TRACE(sample.name + " shifts=" + std::to_string(shifts));
            const double lo = -3, hi = 7;
            ModelPtr m = fitDefaults(sample.data, 512, shifts, lo, hi);
            EXPECT_EQ(evaluate(m.get(), PWPOLY_CDF, lo), 0.0);
            EXPECT_EQ(evaluate(m.get(), PWPOLY_SF, hi), 0.0);
            EXPECT_NEAR(evaluate(m.get(), PWPOLY_CDF, hi), 1.0, 1e-13);
            EXPECT_NEAR(evaluate(m.get(), PWPOLY_SF, lo), 1.0, 1e-13);
            for (int i = 0; i <= 40; ++i) {
                // The offset moves the points off the regular steps of 0.25 and puts the last one
                // at 7.0123, beyond the support. There the CDF and SF must still add up to 1.
                const double x = lo + (hi - lo) * (i / 40.0) + 0.0123;
                const double F = evaluate(m.get(), PWPOLY_CDF, x);
                const double S = evaluate(m.get(), PWPOLY_SF, x);
                EXPECT_NEAR(F + S, 1.0, 1e-13) << x;
                double integral;
                // The fixed bound is -2.7, so for i = 0 and i = 1, where x is about -2.988 and
                // -2.738, the range runs backwards. The difference of CDFs is negative there, and
                // the integral must be too.
                const double a = lo + 0.3, b = x;
                pwpolyModelIntegrate(m.get(), &a, &b, 1, &integral);
                const double expected =
                    evaluate(m.get(), PWPOLY_CDF, b) - evaluate(m.get(), PWPOLY_CDF, a);
                EXPECT_NEAR(integral, expected, 1e-13) << x;
                double back;
                pwpolyModelIntegrate(m.get(), &b, &a, 1, &back);
                // Swapping the bounds has to negate the result exactly, not just within a
                // tolerance.
                EXPECT_EQ(back, -integral);
            }
        }
    }
}

// Midpoint sums of the density over a fine grid: an integral formed
// without the antiderivative at all.
TEST(ModelIntegrals, MatchTheDensitySummedOnAFineGrid) {
    ModelPtr m = fitDefaults(modelSamples()[0].data, 64);
    const int cells = 1 << 16;
    double sum = 0;
    // The running sum after cell i covers [0, (i + 1) / cells], so it is compared with the CDF at
    // that right edge, not at the midpoint just used. One cell in 4096 is checked, 16 places in
    // all, the first at x = 1/16. The tolerance of 1e-7 leaves room for the error of the midpoint
    // rule.
    for (int i = 0; i < cells; ++i) {
        sum += evaluate(m.get(), PWPOLY_PDF, (i + 0.5) / cells) / cells;
        if (i % 4096 == 4095) {
            const double F = evaluate(m.get(), PWPOLY_CDF, static_cast<double>(i + 1) / cells);
            EXPECT_NEAR(F, sum, 1e-7) << i;
        }
    }
}

TEST(ModelSurvival, KeepsItsRelativeAccuracyNextToTheUpperEnd) {
    // Near the end the survival is about (hi - x) f(hi): a difference 1 - CDF
    // would leave nothing of it; the model's must keep its digits.
    const std::vector<double> u = modelSamples()[1].data;  // the density is low but not 0 at 1
    ModelPtr m = fitDefaults(u, 512);
    const double f1 = evaluate(m.get(), PWPOLY_PDF, 1.0);
    // The checks below divide by this value, so a density of zero at the end has to stop the test.
    ASSERT_GT(f1, 0);
    for (int e = 20; e <= 50; e += 10) {
        // The gaps are 2^-20, 2^-30, 2^-40 and 2^-50. Powers of two make 1.0 - gap exact, so the
        // true distance to the end is the gap itself. Doubles just below 1 lie 2^-53 apart, so a
        // survival formed as 1 - CDF could hold only a few bits at the last gap.
        const double gap = std::ldexp(1.0, -e);
        const double s = evaluate(m.get(), PWPOLY_SF, 1.0 - gap);
        // gap * f1 treats the density as constant up to the end. The term 64 * gap allows for its
        // slope and shrinks with the gap, from about 6e-5 at 2^-20 to about 6e-14 at 2^-50, where
        // the fixed 1e-12 takes over.
        EXPECT_NEAR(s / (gap * f1), 1.0, 1e-12 + 64 * gap) << "gap 2^-" << e;
        EXPECT_NEAR(evaluate(m.get(), PWPOLY_CUMHAZARD, 1.0 - gap), -std::log(s), 1e-15);
    }
    // In other units too: on [100, 101.5] the distance to the end comes from
    // hi - x, not from 1 - u, whose rounding would leave some 6 digits here.
    ModelPtr scaled = fitDefaults(u, 512, 1, 100, 101.5);
    const double fHi = evaluate(scaled.get(), PWPOLY_PDF, 101.5);
    for (double delta : {1e-6, 1e-9, 1e-11}) {
        // Neighbouring doubles near 101.5 are about 1.4e-14 apart, so for delta = 1e-11 the stored
        // x can miss the intended distance by up to about 0.07 percent. The expected value
        // therefore uses 101.5 - x, which is exact, instead of delta.
        const double x = 101.5 - delta;
        const double s = evaluate(scaled.get(), PWPOLY_SF, x);
        EXPECT_NEAR(s / ((101.5 - x) * fHi), 1.0, 1e-9 + 300 * delta) << delta;
    }
    // And near the lower end the CDF likewise.
    const double f0 = evaluate(m.get(), PWPOLY_PDF, 0.0);
    const double gap = std::ldexp(1.0, -40);
    EXPECT_NEAR(evaluate(m.get(), PWPOLY_CDF, gap) / (gap * f0), 1.0, 1e-9);
}

// Each quantile is bracketed: at q the CDF has reached p, and one double below it has not. This
// pins q to a single double, which a tolerance could not do. The upper quantile is held to the
// mirrored rule, the smallest point where the survival is down to p.
TEST(ModelQuantiles, AreTheSmallestPointsWhereTheCdfReachesP) {
    for (const ModelSample &sample : modelSamples()) {
        for (int shifts : {1, 3}) {
            SCOPED_TRACE(sample.name + " shifts=" + std::to_string(shifts));
            ModelPtr m = fitDefaults(sample.data, 256, shifts, 10, 20);
            for (double p : {1e-12, 0.001, 0.1, 0.25, 0.5, 0.75, 0.9, 0.999, 1 - 1e-12}) {
                const double q = evaluate(m.get(), PWPOLY_PPF, p);
                ASSERT_GE(q, 10.0);
                ASSERT_LE(q, 20.0);
                EXPECT_GE(evaluate(m.get(), PWPOLY_CDF, q), p) << p;
                // nextafter toward 0 steps down because the support [10, 20] is positive. If q is
                // the lower end itself, the step leaves the support, where the CDF is 0 and so
                // below p.
                EXPECT_LT(evaluate(m.get(), PWPOLY_CDF, std::nextafter(q, 0.0)), p) << p;
                const double r = evaluate(m.get(), PWPOLY_ISF, p);
                EXPECT_LE(evaluate(m.get(), PWPOLY_SF, r), p) << p;
                EXPECT_GT(evaluate(m.get(), PWPOLY_SF, std::nextafter(r, 0.0)), p) << p;
            }
        }
    }
}

// A probability with the expected quantile. NaN in ppf means that the result must be NaN, which
// the test checks separately because NaN is not equal to itself.
struct ProbabilityCase {
    double p;
    double ppf;
    const char *why;
};

TEST(ModelQuantiles, TakeTheEndsAtZeroAndOneAndRefuseOtherProbabilities) {
    ModelPtr m = fitDefaults(modelSamples()[0].data, 64, 1, -1, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1.0 + 1e-15 is a few representable steps above 1, so it does not round back to 1 and is a
    // real case of a probability just out of range. -1e-300 does the same just below 0.
    const ProbabilityCase cases[] = {
        {0.0, -1.0, "nothing lies below lo"},
        {-0.0, -1.0, "the same for -0"},
        {-1e-300, nan, "below 0"},
        {1.0 + 1e-15, nan, "above 1"},
        {nan, nan, "NaN"},
        {std::numeric_limits<double>::infinity(), nan, "inf"},
    };
    for (const ProbabilityCase &c : cases) {
        const double q = evaluate(m.get(), PWPOLY_PPF, c.p);
        if (std::isnan(c.ppf))
            EXPECT_TRUE(std::isnan(q)) << c.why;
        else
            EXPECT_EQ(q, c.ppf) << c.why;
    }
    // Rounding may leave the CDF at hi slightly below 1, in which case no point reaches p = 1. The
    // upper end is then accepted as the quantile; otherwise the CDF must have reached 1 at the
    // point returned.
    const double top = evaluate(m.get(), PWPOLY_PPF, 1.0);
    EXPECT_LE(top, 1.0);
    EXPECT_TRUE(evaluate(m.get(), PWPOLY_CDF, top) >= 1.0 || top == 1.0);
}

TEST(ModelFunctions, OutsideTheSupportAndAtNaN) {
    ModelPtr m = fitDefaults(modelSamples()[0].data, 64, 1, 2, 3);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(evaluate(m.get(), PWPOLY_PDF, 1.5), 0.0);
    EXPECT_EQ(evaluate(m.get(), PWPOLY_PDF, inf), 0.0);
    EXPECT_EQ(evaluate(m.get(), PWPOLY_LOGPDF, -inf), -inf);
    EXPECT_EQ(evaluate(m.get(), PWPOLY_CDF, -inf), 0.0);
    // Beyond the support the CDF stays at the value it has at hi, which can differ from 1 by
    // rounding, so the two are compared with each other. The survival is exactly 0 there, which
    // makes the cumulative hazard infinite.
    EXPECT_EQ(evaluate(m.get(), PWPOLY_CDF, inf), evaluate(m.get(), PWPOLY_CDF, 3.0));
    EXPECT_EQ(evaluate(m.get(), PWPOLY_SF, inf), 0.0);
    EXPECT_EQ(evaluate(m.get(), PWPOLY_CUMHAZARD, inf), inf);
    // The loop relies on the function codes being consecutive integers from PWPOLY_PDF to
    // PWPOLY_ISF. A code added between them is covered automatically, and one added outside them
    // is not.
    for (int which = PWPOLY_PDF; which <= PWPOLY_ISF; ++which)
        EXPECT_TRUE(std::isnan(evaluate(m.get(), which, std::nan("")))) << which;
    double out = 0;
    const double x = 2.5;
    EXPECT_EQ(pwpolyModelEvaluate(m.get(), 7, &x, 1, &out), PWPOLY_INVALID_ARGUMENT);
    EXPECT_EQ(pwpolyModelEvaluate(m.get(), -1, &x, 1, &out), PWPOLY_INVALID_ARGUMENT);
    // A refused function code must leave the output as it was, which is the 0 it was given above.
    EXPECT_EQ(out, 0.0);
    const double logf = evaluate(m.get(), PWPOLY_LOGPDF, x);
    EXPECT_EQ(logf, std::log(evaluate(m.get(), PWPOLY_PDF, x)));
}

TEST(ModelDraws, AreTheQuantilesOfTheGeneratorsUniformValues) {
    ModelPtr m = fitDefaults(modelSamples()[2].data, 256);
    // Two generators start from one seed: g1 feeds the draws and g2 gives the bare uniform values.
    // Their exact agreement through the quantile function shows that one draw uses one uniform
    // value, in order.
    pwpolyGenerator g1, g2;
    pwpolyGeneratorSeed(&g1, 42);
    pwpolyGeneratorSeed(&g2, 42);
    std::vector<double> draws(1000), uniforms(1000);
    pwpolyModelDraw(m.get(), &g1, draws.size(), draws.data());
    pwpolyGeneratorUniform(&g2, uniforms.size(), uniforms.data());
    EXPECT_EQ(draws, evaluate(m.get(), PWPOLY_PPF, uniforms));
    // The stream goes on where it stopped, and another seed gives another one.
    std::vector<double> next(3), fresh(3);
    // g1 is not seeded again, so these are draws 1001 to 1003 of its stream. Restarting the stream
    // at each call would repeat the first three and fail the check below.
    pwpolyModelDraw(m.get(), &g1, 3, next.data());
    pwpolyGeneratorSeed(&g2, 43);
    pwpolyModelDraw(m.get(), &g2, 3, fresh.data());
    EXPECT_NE(next, std::vector<double>(draws.begin(), draws.begin() + 3));
    EXPECT_NE(fresh, std::vector<double>(draws.begin(), draws.begin() + 3));
    // The sample mean of the draws is near the model's mean.
    double mean = 0, modelMean = 0;
    for (double d : draws) mean += d / draws.size();
    // The model's mean as a midpoint sum of x times the density over 4096 cells of the unit
    // support. The other side is the mean of 1000 random values, hence the wide tolerance; as the
    // seed is fixed, the comparison does not vary from run to run.
    for (int i = 0; i < 4096; ++i) {
        const double x = (i + 0.5) / 4096;
        modelMean += x * evaluate(m.get(), PWPOLY_PDF, x) / 4096;
    }
    EXPECT_NEAR(mean, modelMean, 0.01);
}

TEST(ModelGenerator, GivesTheKeptFirstValuesOfSeedZero) {
    // xoshiro256** seeded by SplitMix64 from 0: the first output is
    // rotl(s1 * 5, 7) * 9 of the seeded state; kept here so that a change
    // of the stream cannot pass unseen.
    pwpolyGenerator g;
    pwpolyGeneratorSeed(&g, 0);
    EXPECT_EQ(g.state[0], 0xe220a8397b1dcdafULL);
    EXPECT_EQ(g.state[1], 0x6e789e6aa1b965f4ULL);
    double u[2];
    pwpolyGeneratorUniform(&g, 2, u);
    // The multiplication and the rotation work modulo 2^64. A left rotation by 7 is the pair of
    // shifts by 7 and 57, which add up to 64.
    const std::uint64_t s1 = 0x6e789e6aa1b965f4ULL * 5;
    const std::uint64_t first = ((s1 << 7) | (s1 >> 57)) * 9;
    // The uniform value takes the top 52 bits and adds one half before scaling, so it lies from
    // 2^-53 to 1 - 2^-53. It can be neither 0 nor 1, and a draw therefore does not ask for the
    // quantile at either of those limits.
    EXPECT_EQ(u[0], (static_cast<double>(first >> 12) + 0.5) * 0x1p-52);
    EXPECT_GT(u[1], 0.0);
    EXPECT_LT(u[1], 1.0);
}

TEST(ModelText, ReloadsToTheSameBitsAndTheSameText) {
    for (const ModelSample &sample : modelSamples()) {
        SCOPED_TRACE(sample.name);
        // The bounds -0.1 and 1.1 have no exact binary form, so a text that kept too few digits
        // would change them and show up here. Three shifts put more than one component into the
        // saved text.
        ModelPtr m = fitDefaults(sample.data, 128, 3, -0.1, 1.1);
        const std::string t = text(m.get());
        pwpolyModel *loaded = nullptr;
        char message[200];
        ASSERT_EQ(pwpolyModelLoadText(t.data(), t.size(), &loaded, message, sizeof message),
                  PWPOLY_OK)
            << message;
        ModelPtr again(loaded);
        EXPECT_EQ(text(again.get()), t);
        std::vector<double> at;
        for (int i = 0; i <= 100; ++i) at.push_back(-0.1 + 1.2 * i / 100);
        std::vector<double> ps;
        for (int i = 1; i < 100; ++i) ps.push_back(i / 100.0);
        for (int which : {PWPOLY_PDF, PWPOLY_CDF, PWPOLY_SF, PWPOLY_LOGPDF})
            EXPECT_EQ(evaluate(m.get(), which, at), evaluate(again.get(), which, at)) << which;
        EXPECT_EQ(evaluate(m.get(), PWPOLY_PPF, ps), evaluate(again.get(), PWPOLY_PPF, ps));
        const pwpolyModelInfo a = pwpolyModelGetInfo(m.get()), b = pwpolyModelGetInfo(again.get());
        // Comparing the two structs as raw memory covers a field added later without a change to
        // this test.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    }
}

TEST(ModelPieces, PartitionTheUnitIntervalAndEvaluateAsDocumented) {
    ModelPtr m = fitDefaults(modelSamples()[3].data, 512, 2);
    const pwpolyModelInfo info = pwpolyModelGetInfo(m.get());
    ASSERT_EQ(info.nShifts, 2);
    EXPECT_EQ(pwpolyModelShift(m.get(), 0), 0.0);
    // The move follows the shifted estimate's rule: 512 / 8 = 64 cells shared among 2 shifts, so
    // component 1 moves by 32 cells, or 0.0625.
    EXPECT_EQ(pwpolyModelShift(m.get(), 1), 32.0 / 512);  // (1 * 64) / 2 cells
    for (int k = 0; k < 2; ++k) {
        const int count = pwpolyModelPieceCount(m.get(), k);
        ASSERT_GT(count, 1);
        // The right end of the piece before. Each piece must start exactly there, with 0 for the
        // first and 1 reached by the last, so there is neither a gap nor an overlap. Pieces are
        // half-defined by their neighbours, which is why the ends are compared without a
        // tolerance.
        double end = 0;
        for (int i = 0; i < count; ++i) {
            pwpolyPiece p;
            ASSERT_EQ(pwpolyModelGetPiece(m.get(), k, i, &p), PWPOLY_OK);
            EXPECT_EQ(p.left, end);
            EXPECT_GT(p.right, p.left);
            EXPECT_EQ(p.scale, 1.0 / info.nData);
            end = p.right;
        }
        EXPECT_EQ(end, 1.0);
        pwpolyPiece p;
        // The valid indices run from 0 to count - 1, so count itself is the first to be refused.
        EXPECT_EQ(pwpolyModelGetPiece(m.get(), k, count, &p), PWPOLY_INVALID_ARGUMENT);
    }
    EXPECT_EQ(pwpolyModelPieceCount(m.get(), 2), 0);
    // The plain model's density from its pieces, as the header describes it.
    ModelPtr plain = fitDefaults(modelSamples()[3].data, 512);
    pwpolyPiece p;
    // Piece 1 is an inner piece with a left end above 0, so an error in mapping the point onto its
    // piece would show. Piece 0, starting at 0, would hide a left end that was not subtracted.
    ASSERT_EQ(pwpolyModelGetPiece(plain.get(), 0, 1, &p), PWPOLY_OK);
    const double u = p.left + (p.right - p.left) / 3;
    // Maps the piece onto [-1, 1]. A third of the way along, s is about -1/3.
    const double s = ((u - p.left) / (p.right - p.left)) * 2 - 1;
    double sum = 0, t = 1, tPrev = 0;
    // A Chebyshev series summed forward, with t holding the current polynomial and tPrev the one
    // before: T(k+1) = 2 s T(k) - T(k-1). For s = -1/3 the first three are 1, -1/3 and -7/9. The
    // step from k = 0 is special because T(1) is s, not 2s. The comparison afterwards is exact, so
    // the order of these operations matters.
    for (int k = 0; k < p.order; ++k) {
        sum = t * p.coefficients[k] + sum;
        const double next = k == 0 ? s : (s + s) * t - tPrev;
        tPrev = t;
        t = next;
    }
    EXPECT_EQ(evaluate(plain.get(), PWPOLY_PDF, u), p.scale * sum);
}

// One refused call: the arguments in the order in which the fit takes them, then the full text of
// the expected reason.
struct FitArgumentCase {
    std::vector<double> data;
    int nBins;
    double penalty;
    int maxOrder, shifts;
    double lo, hi;
    const char *message;
};

TEST(ModelFit, RefusesUnusableArgumentsWithAReason) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> ok{0.1, 0.2, 0.7};
    // The upper limit for nShifts is nBins / 8 in both shift rows: 8 for 64 bins and 1 for 8. In
    // the last row both bounds are finite, but their distance of 2e308 overflows to infinity, so
    // the width has to be checked as well as the ends.
    const FitArgumentCase cases[] = {
        {{}, 8, 1, 3, 1, 0, 1, "nData must be at least 1"},
        {{0.1, nan}, 8, 1, 3, 1, 0, 1, "unitData[1] is not inside [0, 1]"},
        {{-0.1, 0.2}, 8, 1, 3, 1, 0, 1, "unitData[0] is not inside [0, 1]"},
        {{0.1, 1.5}, 8, 1, 3, 1, 0, 1, "unitData[1] is not inside [0, 1]"},
        {{0.5, 0.2},
         8,
         1,
         3,
         1,
         0,
         1,
         "unitData must be ascending (unitData[1] is below the value before it)"},
        {ok, 0, 1, 3, 1, 0, 1, "nBins must be at least 1"},
        {ok, 8, -1, 3, 1, 0, 1, "penalty must be >= 0"},
        {ok, 8, nan, 3, 1, 0, 1, "penalty must be >= 0"},
        {ok, 8, 1, 0, 1, 0, 1, "maxPolyOrder must be at least 1"},
        {ok, 64, 1, 3, 9, 0, 1, "nShifts must be from 1 to 8 for nBins = 64"},
        {ok, 8, 1, 3, 0, 0, 1, "nShifts must be from 1 to 1 for nBins = 8"},
        {ok, 8, 1, 3, 1, 1, 1,
         "the support [lo, hi] must be finite with lo < hi and a finite width"},
        {ok, 8, 1, 3, 1, -inf, 1,
         "the support [lo, hi] must be finite with lo < hi and a finite width"},
        {ok, 8, 1, 3, 1, -1e308, 1e308,
         "the support [lo, hi] must be finite with lo < hi and a finite width"},
    };
    for (const FitArgumentCase &c : cases) {
        // The pointer starts with its own address, a non-null value that is not used as a model.
        // Had it started as null, a refused fit that forgot to clear it would go unnoticed.
        pwpolyModel *m = reinterpret_cast<pwpolyModel *>(&m);  // must be set to null
        char message[200];
        EXPECT_EQ(pwpolyModelFit(c.data.data(), static_cast<int>(c.data.size()), c.nBins, c.penalty,
                                 c.maxOrder, c.shifts, c.lo, c.hi, &m, message, sizeof message),
                  PWPOLY_INVALID_ARGUMENT);
        EXPECT_STREQ(message, c.message);
        EXPECT_EQ(m, nullptr);
    }
    // A short message buffer gets a cut, terminated reason.
    pwpolyModel *m = nullptr;
    // Six bytes hold five characters and the terminator, so "nBins must be at least 1" is cut to
    // "nBins".
    char shortMessage[6];
    EXPECT_EQ(pwpolyModelFit(ok.data(), 3, 0, 1, 3, 1, 0, 1, &m, shortMessage, sizeof shortMessage),
              PWPOLY_INVALID_ARGUMENT);
    EXPECT_STREQ(shortMessage, "nBins");
}

TEST(ModelText, RefusesBrokenTextWithItsLineAndReason) {
    ModelPtr m = fitDefaults(modelSamples()[4].data, 64, 2);
    const std::string good = text(m.get());
    expectRefused(
        good,
        {
            {"pwpolydensity-model 1", "pwpolydensity-model 4",
             "line 1: unsupported model format version (this library reads 1, 2 and 3)"},
            {"pwpolydensity-model 1", "pwpolydensity-model 3",
             "line 4: expected \"layout windows\", \"layout shifts\" or \"layout mixture\""},
            {"pwpolydensity-model 1", "pwpolydensity-model 2",
             "line 5: expected \"window <lo> <hi>\" after component 0"},
            {"pwpolydensity-model", "density",
             "line 1: not a pwpolydensity model (the first line must be \"pwpolydensity-model "
             "1\")"},
            {"support 0x0p+0", "support 0x1p+0",
             "line 2: the support must be two hexadecimal floats lo < hi with a finite width"},
            {"support 0x0p+0", "support 0.0",
             "line 2: the support must be two hexadecimal floats lo < hi with a finite width"},
            {"fit 800", "fit 0", "line 3: nData must be from 1 to 2^31 - 1"},
            {" 2\ncomponent 0", " 9\ncomponent 0", "line 3: nShifts must be from 1 to 8"},
            {"component 1", "component 2", "expected component 1"},
            {"\nend\n", "\n", "expected \"end\" after the last component"},
            {"\nend\n", "\nend\nextra\n", "text after \"end\""},
            {"piece 0x0p+0", "piece 0x1p-9",
             "the piece must start where the one before ends (at 0 first) and end above its start, "
             "at "
             "most at 1"},
        });
    // Fields of the first piece line: its grid count, its order.
    struct FieldCase {
        // The number of spaces to pass from the word "piece" to reach the field: 1 and 2 are the
        // ends of the piece, 3 its grid count, 4 its order and 5 the first coefficient.
        int field;
        const char *value;
        const char *message;
    } fieldCases[] = {
        {3, "-1", "line 5: gridPoints must be an integer >= 0"},
        {4, "0", "line 5: the order must be >= 1"},
        {4, "99", "line 5: expected 99 coefficients, found "},
        {5, "0x1p+1024", "line 5: coefficient 0 is not a finite hexadecimal float"},
    };
    for (const FieldCase &c : fieldCases) {
        std::string t = good;
        // Finds the first piece line and steps over the newline before it. Each round of the loop
        // then moves to the character after the next space, and the replacement runs up to the
        // following space or newline, so the value may have another length than the old one.
        std::size_t at = t.find("\npiece ") + 1;
        for (int f = 0; f < c.field; ++f) at = t.find(' ', at) + 1;
        t.replace(at, t.find_first_of(" \n", at) - at, c.value);
        pwpolyModel *loaded = nullptr;
        char message[300];
        EXPECT_EQ(pwpolyModelLoadText(t.data(), t.size(), &loaded, message, sizeof message),
                  PWPOLY_MALFORMED_MODEL);
        // rfind with start 0 can match only at the very beginning, so this asks whether the
        // message starts with the expected text. The row that ends in "found " uses this to leave
        // the actual number of coefficients open.
        EXPECT_EQ(std::string(message).rfind(c.message, 0), 0u) << message;
        EXPECT_EQ(loaded, nullptr);
    }
}

TEST(ModelText, RefusesEveryTruncationAndNeverReadsPastTheEnd) {
    ModelPtr m = fitDefaults(modelSamples()[5].data, 8);
    const std::string good = text(m.get());
    // The lengths stop two bytes short of the whole text, because dropping just the final newline
    // is accepted, as the end of the test shows. Length 0 is included, so empty input must be
    // refused with a line number too.
    for (std::size_t length = 0; length < good.size() - 1; ++length) {
        // A copy of exactly `length` bytes, so that a read past it is a
        // sanitizer's error.
        std::vector<char> cut(good.begin(), good.begin() + static_cast<long>(length));
        pwpolyModel *loaded = nullptr;
        char message[300];
        EXPECT_EQ(pwpolyModelLoadText(cut.data(), cut.size(), &loaded, message, sizeof message),
                  PWPOLY_MALFORMED_MODEL)
            << length;
        EXPECT_EQ(std::string(message).rfind("line ", 0), 0u) << message;
        EXPECT_EQ(loaded, nullptr);
    }
    // Without the final newline it is still whole.
    pwpolyModel *loaded = nullptr;
    // Also covers a caller that wants no reason: a null buffer of size 0 is allowed. The model is
    // held by a raw pointer here, so it is freed by hand.
    EXPECT_EQ(pwpolyModelLoadText(good.data(), good.size() - 1, &loaded, nullptr, 0), PWPOLY_OK);
    pwpolyModelFree(loaded);
}

TEST(HexFloat, WritesAndReadsEveryKindOfDouble) {
    struct Case {
        double x;
        const char *text;
    } cases[] = {
        {0.0, "0x0p+0"},
        {-0.0, "-0x0p+0"},
        {1.0, "0x1p+0"},
        {-1.5, "-0x1.8p+0"},
        {0.1, "0x1.999999999999ap-4"},
        {std::numeric_limits<double>::max(), "0x1.fffffffffffffp+1023"},
        {std::numeric_limits<double>::min(), "0x1p-1022"},
        {std::numeric_limits<double>::denorm_min(), "0x0.0000000000001p-1022"},
        {0x0.8p-1022, "0x0.8p-1022"},
    };
    for (const Case &c : cases) {
        std::string t;
        pwpoly::model::appendHexFloat(t, c.x);
        EXPECT_EQ(t, c.text);
        double back = 1;
        ASSERT_TRUE(pwpoly::model::parseHexFloat(t.data(), t.data() + t.size(), back)) << t;
        EXPECT_EQ(bitsOf(back), bitsOf(c.x)) << t;
    }
    pwpoly::testing::SampleBits bits{99};
    for (int i = 0; i < 10000; ++i) {
        // Random bit patterns spread over the whole exponent range, which uniform values in [0, 1)
        // would not do. Patterns with all exponent bits set are infinities and NaNs, which the
        // parser refuses, so they are skipped; that is about 1 in 2048.
        std::uint64_t b = bits.next();
        if (((b >> 52) & 0x7ff) == 0x7ff) continue;
        double x;
        std::memcpy(&x, &b, sizeof x);
        std::string t;
        pwpoly::model::appendHexFloat(t, x);
        double back;
        ASSERT_TRUE(pwpoly::model::parseHexFloat(t.data(), t.data() + t.size(), back)) << t;
        ASSERT_EQ(bitsOf(back), b) << t;
    }
    // The parser takes just the spelling the writer uses. 2^-1023 must be written as 0x0.8p-1022,
    // so "0x1p-1023" is refused, and a leading 0 with another exponent is refused too. The last
    // entry shows that the whole range must be used up, even when only a space is left.
    for (const char *bad :
         {"", "0x", "0x1p", "0x2p+0", "0x1.p+0", "0x1.00000000000000p+0", "0x1p+1024", "0x1p-1023",
          "0x0.8p-1000", "1.0", "inf", "nan", "0x1p+0 "}) {
        double x;
        EXPECT_FALSE(pwpoly::model::parseHexFloat(bad, bad + std::strlen(bad), x)) << bad;
    }
}

// Windowed models: the mean of fits on windows of their own, cut to the
// support. A two-bump sample in data units on [-2, 6], three windows: one
// inside the support at its lower end, one past both ends, one past the
// upper end only.
struct WindowedFixture {
    // The observations are -1 + 6u and so lie in [-1, 5], inside all three windows, as a windowed
    // fit demands. The bumps around 0.3 and 0.75 of the unit sample move to about 0.8 and 3.5.
    std::vector<double> x;
    double lo = -2, hi = 6;
    std::vector<double> windowLo{-1.5, -3.0, -1.75}, windowHi{6.0, 7.5, 9.0};
    WindowedFixture() {
        // The samples are held in a named variable because the loop runs over a member of one of
        // them. Looping over modelSamples()[2].data directly could leave the loop reading a
        // temporary that has already been destroyed.
        const std::vector<ModelSample> samples = modelSamples();
        for (double u : samples[2].data) x.push_back(-1 + 6 * u);
    }
    // Uses the penalty and order cap of fitDefaults, so that each window's component can be
    // compared bit for bit with the plain fit of the same window.
    ModelPtr fitWindows(int nBins = 64) const {
        pwpolyModel *m = nullptr;
        char message[200];
        const int n = static_cast<int>(x.size());
        EXPECT_EQ(pwpolyModelFitWindows(x.data(), n, nBins, 0.5 * std::log(static_cast<double>(n)),
                                        n, 3, windowLo.data(), windowHi.data(), lo, hi, &m, message,
                                        sizeof message),
                  PWPOLY_OK)
            << message;
        return ModelPtr(m);
    }
    // The plain model of window k: its unit data and its window as support.
    ModelPtr plainOfWindow(int k, int nBins = 64) const {
        std::vector<double> u;
        const double a = windowLo[static_cast<std::size_t>(k)];
        const double b = windowHi[static_cast<std::size_t>(k)];
        // Maps window k onto [0, 1]: for window 0, [-1.5, 6], the value 0 becomes 1.5 / 7.5 = 0.2.
        // The bitwise comparisons built on this need the same operations in the same order, so an
        // equivalent formula that rounds differently could break them.
        for (double v : x) u.push_back((v - a) / (b - a));
        return fitDefaults(u, nBins, 1, a, b);
    }
};

TEST(ModelWindows, DensityIsTheMeanOfEachWindowsPlainFitOverItsMassInsideTheSupport) {
    const WindowedFixture f;
    ModelPtr m = f.fitWindows();
    ModelPtr plain[3] = {f.plainOfWindow(0), f.plainOfWindow(1), f.plainOfWindow(2)};
    double weight[3];
    for (int k = 0; k < 3; ++k) {
        double a, b;
        ASSERT_EQ(pwpolyModelWindow(m.get(), k, &a, &b, &weight[k]), PWPOLY_OK);
        EXPECT_EQ(a, f.windowLo[static_cast<std::size_t>(k)]);
        EXPECT_EQ(b, f.windowHi[static_cast<std::size_t>(k)]);
        EXPECT_EQ(pwpolyModelShift(m.get(), k), 0.0);
        // The weight: 1 over the plain fit's mass inside the support.
        const double inside =
            evaluate(plain[k].get(), PWPOLY_CDF, f.hi) - evaluate(plain[k].get(), PWPOLY_CDF, f.lo);
        EXPECT_NEAR(weight[k] * inside, 1.0, 1e-13) << k;
    }
    // Where window 0 leaves the support, below -1.5, only the other two count.
    for (int i = 0; i <= 800; ++i) {
        const double x = -2.5 + i / 100.0;
        double expected = 0;
        if (x >= f.lo && x <= f.hi) {
            for (int k = 0; k < 3; ++k) {
                const bool inWindow = x >= f.windowLo[static_cast<std::size_t>(k)] &&
                                      x <= f.windowHi[static_cast<std::size_t>(k)];
                // Each value is multiplied by its weight, the products are added in window order
                // and the sum is divided by 3 last. Rounding depends on this order, and the result
                // is compared by its bits. A window that does not hold x adds 0 but still counts
                // in the division.
                expected = expected +
                           (inWindow ? evaluate(plain[k].get(), PWPOLY_PDF, x) : 0.0) * weight[k];
            }
            expected = expected / 3;
        }
        EXPECT_EQ(bitsOf(evaluate(m.get(), PWPOLY_PDF, x)), bitsOf(expected)) << x;
    }
    pwpolyModelInfo info = pwpolyModelGetInfo(m.get());
    EXPECT_EQ(info.nShifts, 3);
    EXPECT_EQ(info.lo, f.lo);
    EXPECT_EQ(info.hi, f.hi);
}

TEST(ModelWindows, IntegralsAndQuantilesAreThoseOfTheCutMean) {
    const WindowedFixture f;
    ModelPtr m = f.fitWindows();
    EXPECT_EQ(evaluate(m.get(), PWPOLY_CDF, f.lo), 0.0);
    EXPECT_EQ(evaluate(m.get(), PWPOLY_SF, f.hi), 0.0);
    EXPECT_NEAR(evaluate(m.get(), PWPOLY_CDF, f.hi), 1.0, 1e-13);
    EXPECT_NEAR(evaluate(m.get(), PWPOLY_SF, f.lo), 1.0, 1e-13);
    // The density summed on a fine midpoint grid: the CDF is its integral.
    double sum = 0;
    // Each cell is 8 / 80000 = 0.0001 wide. Every 8000 cells, a distance of 0.8, the running sum
    // is compared with the CDF at the right edge of the last cell, which makes ten checks up to
    // the end of the support.
    const int cells = 80000;
    const double dx = (f.hi - f.lo) / cells;
    for (int i = 0; i < cells; ++i) {
        sum += evaluate(m.get(), PWPOLY_PDF, f.lo + (i + 0.5) * dx) * dx;
        if ((i + 1) % 8000 == 0) {
            const double x = f.lo + (i + 1) * dx;
            EXPECT_NEAR(evaluate(m.get(), PWPOLY_CDF, x), sum, 1e-6) << x;
            EXPECT_NEAR(evaluate(m.get(), PWPOLY_CDF, x) + evaluate(m.get(), PWPOLY_SF, x), 1.0,
                        1e-13)
                << x;
        }
    }
    // The second range goes from 4.0 down to 0.5, so its integral must be negative. Passing both
    // ranges in one call also checks that each result lands in its own slot.
    double a[2] = {-1.0, 4.0}, b[2] = {2.5, 0.5}, out[2];
    pwpolyModelIntegrate(m.get(), a, b, 2, out);
    EXPECT_NEAR(out[0], evaluate(m.get(), PWPOLY_CDF, 2.5) - evaluate(m.get(), PWPOLY_CDF, -1.0),
                1e-14);
    EXPECT_NEAR(out[1], -(evaluate(m.get(), PWPOLY_CDF, 4.0) - evaluate(m.get(), PWPOLY_CDF, 0.5)),
                1e-14);
    for (double p : {0.001, 0.1, 0.5, 0.77, 0.999}) {
        const double q = evaluate(m.get(), PWPOLY_PPF, p);
        EXPECT_GE(evaluate(m.get(), PWPOLY_CDF, q), p) << p;
        // The step goes toward minus infinity because the support contains 0: stepping toward 0
        // would move a negative quantile up instead of down.
        EXPECT_LT(evaluate(m.get(), PWPOLY_CDF, std::nextafter(q, -INFINITY)), p) << p;
    }
}

TEST(ModelWindows, SaveAsVersionTwoAndReloadToTheSameBits) {
    const WindowedFixture f;
    ModelPtr m = f.fitWindows();
    const std::string saved = text(m.get());
    EXPECT_EQ(saved.rfind("pwpolydensity-model 2\n", 0), 0u);
    // The bounds of window 0 as hexadecimal floats: -0x1.8p+0 is -1.5 and 0x1.8p+2 is 6.
    EXPECT_NE(saved.find("\nwindow -0x1.8p+0 0x1.8p+2\n"), std::string::npos);
    std::vector<double> at;
    for (int i = 0; i <= 200; ++i) at.push_back(-2.2 + i * 0.041);
    ModelPtr reloaded = reloadedWithTheSameBits(m.get(), at);
    ASSERT_TRUE(reloaded);
    // The window line holds its two bounds and nothing else, so the weights are compared
    // separately, by their bits.
    for (int k = 0; k < 3; ++k) {
        double a0, b0, w0, a1, b1, w1;
        pwpolyModelWindow(m.get(), k, &a0, &b0, &w0);
        pwpolyModelWindow(reloaded.get(), k, &a1, &b1, &w1);
        EXPECT_EQ(bitsOf(w1), bitsOf(w0));
    }
    // Broken window lines.
    expectRefused(saved, {
                             {"window -0x1.8p+0 0x1.8p+2", "piece 0x0p+0 0x1p+0 64 1 0x1p+0",
                              "expected \"window <lo> <hi>\" after component 0"},
                             {"window -0x1.8p+0 0x1.8p+2", "window 0x1.8p+2 0x1.8p+2",
                              "the window must be two hexadecimal floats lo < hi with a finite "
                              "width that overlap the "
                              "support"},
                             {"window -0x1.8p+0 0x1.8p+2", "window 0x1p+3 0x1p+4",
                              "the window must be two hexadecimal floats lo < hi with a finite "
                              "width that overlap the "
                              "support"},
                             {"component 1 0x0p+0", "component 1 0x1p-3",
                              "a windowed component has no shift"},
                         });
}

TEST(ModelWindows, RefuseUnusableArgumentsWithAReason) {
    const std::vector<double> x{0.5, 1.0, 2.0};
    // The calls below use the support [0, 4]. In the rows on held observations, a window starting
    // at 0.75 misses the value 0.5, and one ending at 1.5 misses 2.0. The reason is matched as a
    // substring, so a row may quote just its telling part.
    const struct {
        std::vector<double> data, windowLo, windowHi;
        int nWindows;
        const char *message;
    } cases[] = {
        {x, {0.0}, {3.0}, 0, "nWindows must be from 1 to 1024"},
        {x, {0.0}, {3.0}, 1025, "nWindows must be from 1 to 1024"},
        {x, {0.0, 0.75}, {3.0, 3.0}, 2, "window 1 does not hold every observation"},
        {x, {0.0}, {1.5}, 1, "window 0 does not hold every observation"},
        {x, {3.0}, {3.0}, 1, "window 0 must be finite with windowLo < windowHi"},
        {x, {-9.0}, {-8.0}, 1, "overlap the support"},
        {x, {-INFINITY}, {3.0}, 1, "window 0 must be finite"},
        {{0.5, 4.5}, {0.0}, {5.0}, 1, "data[1] is not inside the support [lo, hi]"},
        {{1.0, 0.5},
         {0.0},
         {3.0},
         1,
         "data must be ascending (data[1] is below the value before it)"},
    };
    for (const auto &c : cases) {
        pwpolyModel *m = reinterpret_cast<pwpolyModel *>(&m);  // must be set to null
        char message[200];
        // nWindows above the arrays' length is refused before they are read.
        EXPECT_EQ(pwpolyModelFitWindows(c.data.data(), static_cast<int>(c.data.size()), 8, 1, 3,
                                        c.nWindows, c.windowLo.data(), c.windowHi.data(), 0, 4, &m,
                                        message, sizeof message),
                  PWPOLY_INVALID_ARGUMENT);
        EXPECT_NE(std::string(message).find(c.message), std::string::npos) << message;
        EXPECT_EQ(m, nullptr);
    }
    pwpolyModel *m = nullptr;
    EXPECT_EQ(
        pwpolyModelFitWindows(x.data(), 3, 8, 1, 3, 1, nullptr, nullptr, 0, 4, &m, nullptr, 0),
        PWPOLY_INVALID_ARGUMENT);
    double a, b, w;
    EXPECT_EQ(pwpolyModelWindow(nullptr, 0, &a, &b, &w), PWPOLY_INVALID_ARGUMENT);
    // A plain model's window is its support, with weight 1.
    ModelPtr plain = fitDefaults(modelSamples()[0].data, 64, 1, -1, 3);
    ASSERT_EQ(pwpolyModelWindow(plain.get(), 0, &a, &b, &w), PWPOLY_OK);
    EXPECT_EQ(a, -1.0);
    EXPECT_EQ(b, 3.0);
    EXPECT_EQ(w, 1.0);
    // A plain model has one component, so index 1 is already out of range.
    EXPECT_EQ(pwpolyModelWindow(plain.get(), 1, &a, &b, &w), PWPOLY_INVALID_ARGUMENT);
}

// A plain model on [0, 4] and the same model with mass 1/4 at 0 and 1/8 at 2
// set apart: every function of the second is the first's scaled by 5/8, an
// exact product, plus the atoms its range holds.
struct AtomFixture {
    ModelPtr plain, withAtoms;
    // Both models are fitted to the same data with the same settings, so any difference between
    // them comes from the atoms. The atom at 2 is added before the one at 0 so that the listing
    // order can be told from the order of arrival. The masses are sums of powers of two, which
    // keeps the remaining share, 1 - 0.25 - 0.125 = 0.625, exact.
    AtomFixture() {
        const std::vector<double> u = modelSamples()[0].data;
        plain = fitDefaults(u, 64, 1, 0, 4);
        withAtoms = fitDefaults(u, 64, 1, 0, 4);
        char message[200];
        EXPECT_EQ(pwpolyModelAddAtom(withAtoms.get(), 2.0, 0.125, message, sizeof message),
                  PWPOLY_OK)
            << message;
        EXPECT_EQ(pwpolyModelAddAtom(withAtoms.get(), 0.0, 0.25, message, sizeof message),
                  PWPOLY_OK)
            << message;
    }
};

TEST(ModelAtoms, ScaleTheDensityAndAddTheirMassWhereTheRangeHoldsThem) {
    const AtomFixture f;
    ASSERT_EQ(pwpolyModelAtomCount(f.withAtoms.get()), 2);
    double at, mass;
    ASSERT_EQ(pwpolyModelGetAtom(f.withAtoms.get(), 0, &at, &mass), PWPOLY_OK);
    EXPECT_EQ(at, 0.0);  // listed ascending whatever the order they came in
    EXPECT_EQ(mass, 0.25);
    EXPECT_EQ(pwpolyModelGetAtom(f.withAtoms.get(), 2, &at, &mass), PWPOLY_INVALID_ARGUMENT);
    const double share = 0.625;
    // The points straddle both atoms as closely as is useful: 1e-300 is just above 0, and 2.0 +
    // 0x1p-51 is the next double after 2. An atom compared with the wrong kind of inequality would
    // show at the atom itself or right beside it.
    std::vector<double> xs{-1.0, 0.0,           1e-300, 0.5, 2.0 - 0x1p-51,
                           2.0,  2.0 + 0x1p-51, 3.3,    4.0, 5.0};
    for (int i = 0; i <= 64; ++i) xs.push_back(i / 16.0);
    for (double x : xs) {
        // The CDF counts the atoms at or below x and the survival those strictly above it, so each
        // atom is in exactly one of the two. At x = 2 the CDF gets 0.375 and the survival 0; at x
        // = 0 they get 0.25 and 0.125.
        const double upTo = (x >= 0 ? 0.25 : 0.0) + (x >= 2 ? 0.125 : 0.0);
        const double above = (x < 0 ? 0.25 : 0.0) + (x < 2 ? 0.125 : 0.0);
        EXPECT_EQ(bitsOf(evaluate(f.withAtoms.get(), PWPOLY_PDF, x)),
                  bitsOf(share * evaluate(f.plain.get(), PWPOLY_PDF, x)))
            << x;
        EXPECT_EQ(bitsOf(evaluate(f.withAtoms.get(), PWPOLY_CDF, x)),
                  bitsOf(share * evaluate(f.plain.get(), PWPOLY_CDF, x) + upTo))
            << x;
        EXPECT_EQ(bitsOf(evaluate(f.withAtoms.get(), PWPOLY_SF, x)),
                  bitsOf(share * evaluate(f.plain.get(), PWPOLY_SF, x) + above))
            << x;
    }
    // Integrals take the atoms of the closed interval: [0, 2] holds both.
    const struct {
        double a, b, atoms;
    } ranges[] = {{0, 2, 0.375}, {0, 1.5, 0.25}, {1e-9, 2, 0.125}, {1e-9, 1.9, 0}, {2, 0, -0.375}};
    for (const auto &r : ranges) {
        double plainValue, value;
        pwpolyModelIntegrate(f.plain.get(), &r.a, &r.b, 1, &plainValue);
        pwpolyModelIntegrate(f.withAtoms.get(), &r.a, &r.b, 1, &value);
        EXPECT_EQ(bitsOf(value), bitsOf(share * plainValue + r.atoms)) << r.a << " " << r.b;
    }
    EXPECT_NEAR(evaluate(f.withAtoms.get(), PWPOLY_CDF, 4.0), 1.0, 1e-13);
    EXPECT_NEAR(evaluate(f.withAtoms.get(), PWPOLY_SF, -1.0), 1.0, 1e-13);
}

TEST(ModelAtoms, QuantilesAndDrawsLandOnAnAtomWithItsMass) {
    const AtomFixture f;
    const pwpolyModel *m = f.withAtoms.get();
    // The CDF one double below 2 and at 2 give the bottom and top of the jump. Their difference
    // must be the atom's mass, since the density adds next to nothing over so small a step.
    const double below2 = evaluate(m, PWPOLY_CDF, std::nextafter(2.0, 0.0));
    const double at2 = evaluate(m, PWPOLY_CDF, 2.0);
    ASSERT_NEAR(at2 - below2, 0.125, 1e-15);
    const struct {
        double p, expected;
        const char *why;
    } cases[] = {
        {0.0, 0.0, "the lower end"},
        {0.1, 0.0, "inside the atom at the lower end"},
        {0.25, 0.0, "its whole mass: CDF(0) = 0.25 reaches it"},
        {below2 + (at2 - below2) / 2, 2.0, "inside the atom at 2"},
        {at2, 2.0, "the top of the atom at 2"},
    };
    for (const auto &c : cases) EXPECT_EQ(evaluate(m, PWPOLY_PPF, c.p), c.expected) << c.why;
    // Just above an atom's mass the quantile leaves it, and is where the CDF
    // first reaches p.
    for (double p : {0.25 + 1e-9, at2 + 1e-9, 0.9}) {
        const double x = evaluate(m, PWPOLY_PPF, p);
        EXPECT_GE(evaluate(m, PWPOLY_CDF, x), p) << p;
        EXPECT_LT(evaluate(m, PWPOLY_CDF, std::nextafter(x, -1.0)), p) << p;
        EXPECT_NE(x, 0.0);
        EXPECT_NE(x, 2.0);
    }
    // The upper quantile: SF(0) = 0.75 (the atom at 0 is not above 0).
    EXPECT_EQ(evaluate(m, PWPOLY_ISF, 0.75), 0.0);
    EXPECT_GT(evaluate(m, PWPOLY_ISF, 0.75 - 1e-9), 0.0);
    // Draws are the quantiles of the uniform values, so a quarter are 0.
    pwpolyGenerator g;
    pwpolyGeneratorSeed(&g, 7);
    std::vector<double> draws(20000);
    pwpolyModelDraw(m, &g, draws.size(), draws.data());
    pwpolyGeneratorSeed(&g, 7);
    std::vector<double> uniforms(draws.size());
    pwpolyGeneratorUniform(&g, uniforms.size(), uniforms.data());
    int zeros = 0, twos = 0;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        zeros += draws[i] == 0.0;
        twos += draws[i] == 2.0;
        // A draw is 0 exactly when its uniform value is at most CDF(0) = 0.25, checked value by
        // value; the counts below then only confirm the overall proportions.
        EXPECT_EQ(draws[i] == 0.0, uniforms[i] <= 0.25) << i;
    }
    // Binomial counts: 5000 +- 61 and 2500 +- 47 at one standard deviation.
    EXPECT_NEAR(zeros, 5000, 300);
    EXPECT_NEAR(twos, 2500, 240);
}

TEST(ModelAtoms, SaveAsVersionThreeAndReloadToTheSameBits) {
    const AtomFixture f;
    const WindowedFixture w;
    ModelPtr windowed = w.fitWindows();
    char message[200];
    // An atom with half the mass at the lower end of a windowed model. Windows with atoms need the
    // version 3 format, in which a layout line tells this case from the shifted one.
    ASSERT_EQ(pwpolyModelAddAtom(windowed.get(), w.lo, 0.5, message, sizeof message), PWPOLY_OK)
        << message;
    const struct {
        const pwpolyModel *model;
        const char *head;
    } models[] = {
        {f.withAtoms.get(), "pwpolydensity-model 3\nsupport 0x0p+0 0x1p+2\n"},
        {windowed.get(), "pwpolydensity-model 3\n"},
    };
    for (const auto &c : models) {
        const std::string saved = text(c.model);
        EXPECT_EQ(saved.rfind(c.head, 0), 0u) << saved.substr(0, 80);
        std::vector<double> at;
        for (int i = 0; i <= 300; ++i) at.push_back(-1.5 + i * 0.0317);
        // The regular grid steps over 0 and 2, so the atoms of the first model are added by hand.
        // The CDF jumps there, and a reload that moved an atom slightly would otherwise go unseen.
        at.push_back(0.0);
        at.push_back(2.0);
        reloadedWithTheSameBits(c.model, at);
    }
    const std::string windowedText = text(windowed.get());
    EXPECT_NE(windowedText.find("\nlayout windows\natoms 1\natom "), std::string::npos);
    EXPECT_NE(windowedText.find("\nwindow "), std::string::npos);
    // Broken atom lines.
    const std::string saved = text(f.withAtoms.get());
    ASSERT_NE(saved.find("\nlayout shifts\natoms 2\natom 0x0p+0 0x1p-2\natom 0x1p+1 0x1p-3\n"),
              std::string::npos)
        << saved.substr(0, 200);
    // The edits of the first atom line, in order: position 4 comes after the next atom at 2, -0.25
    // is below the support, a mass of 0 is empty, and 0.875 with the other atom's 0.125 reaches
    // exactly 1. With the count raised to 3 the reader finds the next part of the text where a
    // third atom is due.
    expectRefused(
        saved,
        {
            {"layout shifts", "layout spread",
             "expected \"layout windows\", \"layout shifts\" or \"layout mixture\""},
            {"atoms 2", "atoms 0", "expected \"atoms <count>\", a count from 1 to 1024"},
            {"atoms 2", "atoms 3", "expected \"atom <at> <mass>\""},
            {"atom 0x0p+0 0x1p-2", "atom 0x1p+2 0x1p-2", "in ascending position"},
            {"atom 0x0p+0 0x1p-2", "atom -0x1p-2 0x1p-2", "an atom must lie inside the support"},
            {"atom 0x0p+0 0x1p-2", "atom 0x0p+0 0x0p+0",
             "an atom's mass must be above 0 and below 1"},
            {"atom 0x0p+0 0x1p-2", "atom 0x0p+0 0x1.cp-1", "must sum to less than 1"},
            {"atom 0x0p+0 0x1p-2", "atom 0x0p+0", "expected \"atom <at> <mass>\""},
        });
}

TEST(ModelAtoms, RefuseUnusableAtomsAndLeaveTheModelAsItWas) {
    const AtomFixture f;
    // The text before the refused calls. Comparing it after each call shows that a refusal changes
    // neither the atoms nor anything else that is saved.
    const std::string before = text(f.withAtoms.get());
    const struct {
        double at, mass;
        const char *message;
    } cases[] = {
        {-0.5, 0.1, "an atom must lie inside the support"},
        {4.5, 0.1, "an atom must lie inside the support"},
        {NAN, 0.1, "an atom must lie inside the support"},
        {1.0, 0.0, "an atom's mass must be above 0 and below 1"},
        {1.0, 1.0, "an atom's mass must be above 0 and below 1"},
        {1.0, NAN, "an atom's mass must be above 0 and below 1"},
        {2.0, 0.1, "the model has an atom at that point already"},
        {1.0, 0.625, "the atoms' masses must sum to less than 1"},
    };
    for (const auto &c : cases) {
        char message[200];
        EXPECT_EQ(pwpolyModelAddAtom(f.withAtoms.get(), c.at, c.mass, message, sizeof message),
                  PWPOLY_INVALID_ARGUMENT)
            << c.at << " " << c.mass;
        EXPECT_NE(std::string(message).find(c.message), std::string::npos) << message;
        EXPECT_EQ(text(f.withAtoms.get()), before);
    }
    EXPECT_EQ(pwpolyModelAddAtom(nullptr, 0, 0.1, nullptr, 0), PWPOLY_INVALID_ARGUMENT);
    EXPECT_EQ(pwpolyModelAtomCount(nullptr), 0);
    EXPECT_EQ(pwpolyModelAtomCount(f.plain.get()), 0);
    // A model without atoms keeps the format it had.
    EXPECT_EQ(text(f.plain.get()).rfind("pwpolydensity-model 1\n", 0), 0u);
}

// The windowed fixture's three windows as the core (three quarters of the
// mass) and a plain fit of other data on the same support as the tails.
struct MixtureFixture {
    // The fixture keeps the parts beside the mixture, each with its own owner, so tests can
    // compare the mixture with them after mixing. The tails are fitted on the support of the core
    // because parts with different supports are refused.
    WindowedFixture w;
    ModelPtr core, tails, mixed;
    std::vector<double> tailData;
    MixtureFixture() {
        core = w.fitWindows();
        tailData = modelSamples()[0].data;
        tails = fitDefaults(tailData, 32, 1, w.lo, w.hi);
        const pwpolyModel *parts[] = {core.get(), tails.get()};
        const double shares[] = {0.75, 0.25};
        pwpolyModel *m = nullptr;
        char message[200];
        EXPECT_EQ(pwpolyModelMix(parts, shares, 2, &m, message, sizeof message), PWPOLY_OK)
            << message;
        mixed.reset(m);
    }
};

TEST(ModelMixture, DensityIsEachComponentTimesItsShareSummedInOrder) {
    const MixtureFixture f;
    const pwpolyModelInfo info = pwpolyModelGetInfo(f.mixed.get());
    // The three windows of the core and the single component of the tails stay separate components
    // of the mixture. The observation counts of the parts are added: 2500 + 3000 = 5500.
    EXPECT_EQ(info.nShifts, 4);
    EXPECT_EQ(info.nData, static_cast<int>(f.w.x.size() + f.tailData.size()));
    ModelPtr plain[3] = {f.w.plainOfWindow(0), f.w.plainOfWindow(1), f.w.plainOfWindow(2)};
    double weight[4], share[4];
    for (int k = 0; k < 4; ++k) {
        double a, b;
        ASSERT_EQ(pwpolyModelWindow(f.mixed.get(), k, &a, &b, &weight[k]), PWPOLY_OK);
        ASSERT_EQ(pwpolyModelShare(f.mixed.get(), k, &share[k]), PWPOLY_OK);
    }
    // The share of a part is divided evenly among its components, so a window of the core has 0.75
    // / 3 = 0.25, and the tails, with one component, keep their whole 0.25.
    EXPECT_EQ(share[0], 0.75 / 3);
    EXPECT_EQ(share[3], 0.25);
    // The plain part is a window on the support, weighted by its mass there.
    EXPECT_NEAR(weight[3], 1.0, 1e-13);
    for (int i = 0; i <= 800; ++i) {
        const double x = -2.5 + i / 100.0;
        double expected = 0;
        if (x >= f.w.lo && x <= f.w.hi) {
            for (int k = 0; k < 4; ++k) {
                double term = 0;
                if (k == 3) {
                    term = evaluate(f.tails.get(), PWPOLY_PDF, x) * weight[3];
                } else if (x >= f.w.windowLo[static_cast<std::size_t>(k)] &&
                           x <= f.w.windowHi[static_cast<std::size_t>(k)]) {
                    term = evaluate(plain[k].get(), PWPOLY_PDF, x) * weight[k];
                }
                // Value times weight comes first, then times share, then the sum in component
                // order. There is no division at the end, since the shares already add up to 1.
                // The first term is assigned instead of added to 0.0, to keep the bits of a
                // possible negative zero.
                expected = k == 0 ? term * share[k] : expected + term * share[k];
            }
        }
        EXPECT_EQ(bitsOf(evaluate(f.mixed.get(), PWPOLY_PDF, x)), bitsOf(expected)) << x;
        // And, within rounding, the shares' mixture of the parts.
        const double parts = 0.75 * evaluate(f.core.get(), PWPOLY_PDF, x) +
                             0.25 * evaluate(f.tails.get(), PWPOLY_PDF, x);
        // This second check rounds in another order, so it needs a tolerance, which grows with the
        // density itself.
        EXPECT_NEAR(evaluate(f.mixed.get(), PWPOLY_PDF, x), parts, 1e-14 * (1 + parts)) << x;
    }
    EXPECT_NEAR(evaluate(f.mixed.get(), PWPOLY_CDF, f.w.hi), 1.0, 1e-13);
    EXPECT_NEAR(evaluate(f.mixed.get(), PWPOLY_SF, f.w.lo), 1.0, 1e-13);
    for (double x : {-1.0, 0.5, 2.0, 4.5}) {
        const double cdf = evaluate(f.mixed.get(), PWPOLY_CDF, x);
        EXPECT_NEAR(cdf,
                    0.75 * evaluate(f.core.get(), PWPOLY_CDF, x) +
                        0.25 * evaluate(f.tails.get(), PWPOLY_CDF, x),
                    1e-14);
        EXPECT_NEAR(evaluate(f.mixed.get(), PWPOLY_SF, x), 1 - cdf, 1e-13);
        // The quantile of CDF(x) need not be x itself, because an earlier point can have the same
        // rounded CDF. The result is therefore held to the defining rule and not compared with x.
        const double q = evaluate(f.mixed.get(), PWPOLY_PPF, cdf);
        EXPECT_GE(evaluate(f.mixed.get(), PWPOLY_CDF, q), cdf);
        EXPECT_LT(evaluate(f.mixed.get(), PWPOLY_CDF, std::nextafter(q, -10.0)), cdf);
    }
}

TEST(ModelMixture, SavesAsVersionThreeAndReloadsToTheSameBits) {
    const MixtureFixture f;
    char message[200];
    ModelPtr withAtom(nullptr);
    {
        // The atom goes onto a copy made through the text, because the fixture's mixture is needed
        // without atoms further down.
        const std::string t = text(f.mixed.get());
        pwpolyModel *copy = nullptr;
        ASSERT_EQ(pwpolyModelLoadText(t.data(), t.size(), &copy, message, sizeof message),
                  PWPOLY_OK);
        withAtom.reset(copy);
        ASSERT_EQ(pwpolyModelAddAtom(withAtom.get(), f.w.hi, 0.125, message, sizeof message),
                  PWPOLY_OK);
    }
    const pwpolyModel *models[] = {f.mixed.get(), withAtom.get()};
    for (const pwpolyModel *m : models) {
        const std::string saved = text(m);
        EXPECT_EQ(saved.rfind("pwpolydensity-model 3\n", 0), 0u);
        EXPECT_NE(saved.find("\nlayout mixture\n"), std::string::npos);
        std::vector<double> at;
        for (int i = 0; i <= 300; ++i) at.push_back(-2.2 + i * 0.0279);
        reloadedWithTheSameBits(m, at);
    }
    const std::string saved = text(f.mixed.get());
    // Finds the first part line with share 0.25. The core's windows have that share as well, since
    // 0.75 / 3 is 0.25, so the line found is the one of component 0.
    const std::size_t part = saved.find("\npart 0x1p-2 ");
    ASSERT_NE(part, std::string::npos) << saved.substr(0, 400);
    // Cuts the line out without its surrounding newlines, so that the edits can replace it as a
    // whole. The last edit keeps its observation count and halves its share to 0.125; the shares
    // then sum to 0.875 and are refused.
    const std::string tailLine = saved.substr(part + 1, saved.find('\n', part + 1) - part - 1);
    expectRefused(
        saved, {
                   {tailLine, "piece 0x0p+0 0x1p+0 32 1 0x1p+0",
                    "expected \"part <share> <nData>\" after the window line"},
                   {tailLine, "part 0x0p+0 7", "the share must be a hexadecimal float in (0, 1]"},
                   {tailLine, "part 0x1p-2 0", "the part's nData must be from 1 to 2^31 - 1"},
                   {tailLine, "part 0x1p-3 " + tailLine.substr(tailLine.rfind(' ') + 1),
                    "the components' shares must sum to 1"},
               });
}

TEST(ModelMixture, RefusesPartsItCannotMixWithAReason) {
    const MixtureFixture f;
    ModelPtr otherSupport = fitDefaults(f.tailData, 32, 1, f.w.lo, f.w.hi + 1);
    ModelPtr shifted = fitDefaults(f.tailData, 64, 2, f.w.lo, f.w.hi);
    ModelPtr withAtom = fitDefaults(f.tailData, 32, 1, f.w.lo, f.w.hi);
    ASSERT_EQ(pwpolyModelAddAtom(withAtom.get(), f.w.lo, 0.5, nullptr, 0), PWPOLY_OK);
    const pwpolyModel *core = f.core.get();
    const struct {
        std::vector<const pwpolyModel *> parts;
        std::vector<double> shares;
        const char *message;
    } cases[] = {
        {{core, otherSupport.get()}, {0.5, 0.5}, "part 1 has another support than part 0"},
        {{core, shifted.get()},
         {0.5, 0.5},
         "part 1 must be a plain or windowed model without atoms"},
        {{core, withAtom.get()},
         {0.5, 0.5},
         "part 1 must be a plain or windowed model without atoms"},
        {{core, f.mixed.get()},
         {0.5, 0.5},
         "part 1 must be a plain or windowed model without atoms"},
        {{core, f.tails.get()}, {0.5, 0.25}, "the shares must sum to 1"},
        {{core, f.tails.get()}, {1.5, -0.5}, "share 1 must be positive and finite"},
        {{core, nullptr}, {0.5, 0.5}, "part 1 is null"},
        {{}, {}, "nParts must be from 1 to 64"},
    };
    for (const auto &c : cases) {
        pwpolyModel *m = reinterpret_cast<pwpolyModel *>(&m);  // must be set to null
        char message[200];
        EXPECT_EQ(pwpolyModelMix(c.parts.data(), c.shares.data(), static_cast<int>(c.parts.size()),
                                 &m, message, sizeof message),
                  PWPOLY_INVALID_ARGUMENT)
            << c.message;
        EXPECT_NE(std::string(message).find(c.message), std::string::npos) << message;
        EXPECT_EQ(m, nullptr);
    }
    // One part with share 1 is that part on windows.
    const pwpolyModel *one[] = {core};
    const double whole[] = {1.0};
    pwpolyModel *m = nullptr;
    ASSERT_EQ(pwpolyModelMix(one, whole, 1, &m, nullptr, 0), PWPOLY_OK);
    ModelPtr alone(m);
    // Mixing multiplies by a share and possibly by a weight that the core alone does not have, so
    // equality is asked within rounding and not by bits.
    EXPECT_NEAR(evaluate(alone.get(), PWPOLY_PDF, 1.0), evaluate(core, PWPOLY_PDF, 1.0), 1e-15);
}

TEST(ModelCrossValidation, ScoresAreTheHeldOutLogLikelihoodOfEachFoldsPlainFit) {
    const std::vector<double> u = modelSamples()[2].data;
    const int n = static_cast<int>(u.size());
    const double penalties[] = {0.5, 4.0, 40.0};
    double scores[3];
    char message[200];
    ASSERT_EQ(pwpolyModelCrossValidate(u.data(), n, 128, 20, 4, penalties, 3, scores, message,
                                       sizeof message),
              PWPOLY_OK)
        << message;
    // Rebuilds the score by hand: observation i belongs to fold i % 4, so each of the 4 fits
    // leaves out 625 of the 2500 values and uses 1875. Taking them in order keeps both halves
    // ascending, as the fit requires.
    for (int j = 0; j < 3; ++j) {
        double expected = 0;
        for (int f = 0; f < 4; ++f) {
            std::vector<double> training, heldOut;
            for (int i = 0; i < n; ++i)
                (i % 4 == f ? heldOut : training).push_back(u[static_cast<std::size_t>(i)]);
            // The grid size and the order cap of 20 repeat those given to the library call. Folds
            // and held-out values are summed in ascending order, since the totals are compared by
            // their bits. A density at or below 1e-6 is replaced by that floor, so a held-out
            // value where the density is 0 costs log(1e-6), about -13.8, instead of making the
            // score infinite.
            ModelPtr m = fit(training, 128, penalties[j], 20);
            for (double d : evaluate(m.get(), PWPOLY_PDF, heldOut))
                expected = expected + std::log(d > 1e-6 ? d : 1e-6);
        }
        EXPECT_EQ(bitsOf(scores[j]), bitsOf(expected)) << penalties[j];
    }
    // A penalty far above any useful one fits too little: a lower score.
    EXPECT_GT(scores[0], scores[2]);
}

TEST(ModelCrossValidation, RefusesUnusableArgumentsWithAReason) {
    const std::vector<double> u{0.1, 0.2, 0.3, 0.4, 0.5};
    const double one[] = {1.0}, bad[] = {-1.0};
    double scores[1];
    const struct {
        std::vector<double> data;
        int folds;
        const double *penalties;
        int nPenalties;
        const char *message;
    } cases[] = {
        {u, 1, one, 1, "nFolds must be from 2 to 100"},
        {u, 6, one, 1, "nData must be at least nFolds"},
        {u, 2, one, 0, "nPenalties must be from 1 to 64"},
        {u, 2, nullptr, 1, "penalties must not be null"},
        {u, 2, bad, 1, "penalties[0] must be finite and >= 0"},
        {{0.5, 0.2, 0.3}, 2, one, 1, "unitData must be ascending"},
        {{0.5, 1.5, 2.0}, 2, one, 1, "unitData[1] is not inside [0, 1]"},
    };
    for (const auto &c : cases) {
        char message[200];
        EXPECT_EQ(
            pwpolyModelCrossValidate(c.data.data(), static_cast<int>(c.data.size()), 8, 3, c.folds,
                                     c.penalties, c.nPenalties, scores, message, sizeof message),
            PWPOLY_INVALID_ARGUMENT)
            << c.message;
        EXPECT_NE(std::string(message).find(c.message), std::string::npos) << message;
    }
    EXPECT_EQ(pwpolyModelCrossValidate(u.data(), 5, 8, 3, 2, one, 1, nullptr, nullptr, 0),
              PWPOLY_INVALID_ARGUMENT);
}

}  // namespace
