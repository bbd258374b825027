/*
 * pwpolydensity_model.h: the fitted density as an object.
 *
 * pwpolyModelFit runs the same estimate as computeDensity and keeps its
 * pieces, the Chebyshev series of the pruned tree, instead of a grid of
 * values. The model then gives the density anywhere, and from the series'
 * exact antiderivatives the CDF, the survival function, the cumulative
 * hazard and integrals; quantiles and draws invert the CDF. It saves to text
 * and reloads to the same bits.
 *
 * Units. The estimator works on [0, 1]. A model also knows a support
 * [lo, hi] in the data's own units: the unit data it was fitted to are
 * u = (x - lo) / (hi - lo), and every function below takes and returns
 * values in the units of x (a density in 1 / units of x). With lo = 0 and
 * hi = 1 the units are those of computeDensity.
 *
 * Ownership. A model is created by pwpolyModelFit or pwpolyModelLoadText and
 * released by pwpolyModelFree, which frees everything it holds. Every other
 * array is the caller's. No function keeps state between calls or starts a
 * thread; a model may be read from several threads at once.
 *
 * docs/model.md describes the arithmetic, its error bounds and the text
 * format.
 */
#ifndef PWPOLYDENSITY_MODEL_H
#define PWPOLYDENSITY_MODEL_H

#include <stddef.h>
#include <stdint.h>

#include "pwpolydensity.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes beyond those of pwpolydensity.h (PWPOLY_OK,
 * PWPOLY_OUT_OF_MEMORY, PWPOLY_INTERNAL_ERROR, PWPOLY_INVALID_ARGUMENT,
 * PWPOLY_CANCELLED). */
#define PWPOLY_MALFORMED_MODEL 4

/* The functions of pwpolyModelEvaluate. */
#define PWPOLY_PDF 0       /* the density; 0 outside [lo, hi] */
#define PWPOLY_LOGPDF 1    /* log of the density; -inf where it is not positive */
#define PWPOLY_CDF 2       /* integral of the density from lo to x */
#define PWPOLY_SF 3        /* survival: integral from x to hi, summed from the right */
#define PWPOLY_CUMHAZARD 4 /* -log(SF) */
#define PWPOLY_PPF 5       /* quantile: the smallest x with CDF(x) >= p (points are p) */
#define PWPOLY_ISF 6       /* upper quantile: the smallest x with SF(x) <= q (points are q) */

typedef struct pwpolyModel pwpolyModel;

/* What a model was fitted with. */
typedef struct pwpolyModelInfo {
    double lo, hi;    /* the support, in the data's units */
    int nData;        /* number of observations */
    int nBins;        /* the estimate's nBins (it sets the smallest piece) */
    double penalty;   /* penalty per coefficient */
    int maxPolyOrder; /* highest order fitted */
    int nShifts;      /* number of components: 1 for the plain estimate */
} pwpolyModelInfo;

/* One piece of one component: on [left, right] of the unit interval the
 * component's density is scale * sum_k coefficients[k] * T_k(s),
 * s = ((u - left) / (right - left)) * 2 - 1, summed in ascending k (the
 * forward recurrence of the estimate's output evaluation), where u is the
 * unit position u = (x - lo) / (hi - lo) moved by the component's shift. */
typedef struct pwpolyPiece {
    double left, right;
    int order;                  /* number of coefficients */
    const double *coefficients; /* owned by the model */
    double scale;               /* 1 / nData, as computeDensity applies it */
} pwpolyPiece;

/*
 * Fits unitData[0 .. nData-1] (ascending, finite, inside [0, 1]; as
 * computeDensity's data) and returns a new model in *model.
 *
 * nShifts == 1 gives the plain estimate: with lo = 0 and hi = 1 its density at
 * computeDensity's output positions has computeDensity's output bits.
 * nShifts = S > 1 gives the mean of S estimates whose split points are moved
 * by m_k = (k * (nBins / 8)) / S output cells (integer divisions),
 * k = 0 .. S-1: component k is fitted to the data moved by m_k / nBins and
 * wrapped around the ends of [0, 1]. S must be at most max(1, min(1024,
 * nBins / 8)).
 *
 * penalty >= 0 and maxPolyOrder >= 1 as computeDensity takes them; nBins >= 1;
 * lo < hi, both finite.
 *
 * Returns PWPOLY_OK, PWPOLY_INVALID_ARGUMENT (with a one-line reason in
 * message), PWPOLY_OUT_OF_MEMORY or PWPOLY_INTERNAL_ERROR; *model is null on
 * failure. message (may be null) gets at most messageSize bytes, always
 * NUL-terminated when messageSize > 0.
 */
PWPOLY_API int pwpolyModelFit(const double *unitData, int nData, int nBins, double penalty,
                              int maxPolyOrder, int nShifts, double lo, double hi,
                              pwpolyModel **model, char *message, size_t messageSize);

/* pwpolyModelFit, pwpolyModelFitWindows and pwpolyModelCrossValidate with
 * a progress report (pwpolydensity.h's pwpolyProgress; may be null, and
 * when given its report must not be): `done` runs from 0 to 1 over the
 * whole call, each component's (or each cross-validation fit's) tree an
 * equal share. A report that returns nonzero stops the call, which releases
 * everything and returns PWPOLY_CANCELLED with the message "cancelled"; one
 * that never stops changes no bit. */
PWPOLY_API int pwpolyModelFitProgress(const double *unitData, int nData, int nBins, double penalty,
                                      int maxPolyOrder, int nShifts, double lo, double hi,
                                      const pwpolyProgress *progress, pwpolyModel **model,
                                      char *message, size_t messageSize);

/*
 * Fits data[0 .. nData-1] (ascending, finite, inside the support [lo, hi];
 * in the data's own units) once in each of nWindows windows
 * [windowLo[k], windowHi[k]], k = 0 .. nWindows-1, and returns the mean of the
 * fits cut to [lo, hi] as a new model in *model. Component k is the plain
 * estimate of the data mapped from its window onto [0, 1],
 * u = (x - windowLo[k]) / (windowHi[k] - windowLo[k]); its density in data
 * units, 0 outside the window and divided by its own mass inside [lo, hi]
 * (its weight), and the model's density is the sum over k, in order, divided
 * by nWindows, and 0 outside [lo, hi]. So the model integrates to 1 over
 * [lo, hi] whatever mass a window's fit puts outside it.
 *
 * Windows that put the estimate's split points at different places of the
 * data smooth the small steps the dyadic split points can put into a smooth
 * density, without wrapping the data around the support (which nShifts of
 * pwpolyModelFit does). Each window must be finite with windowLo <
 * windowHi, overlap [lo, hi] and hold every observation; 1 <= nWindows <=
 * 1024. nBins, penalty and maxPolyOrder are those of every component's fit,
 * as pwpolyModelFit takes them. pwpolyModelInfo's nShifts is nWindows;
 * pwpolyModelShift is 0 for every component, and pwpolyModelWindow gives the
 * windows. Results and ownership as pwpolyModelFit.
 */
PWPOLY_API int pwpolyModelFitWindows(const double *data, int nData, int nBins, double penalty,
                                     int maxPolyOrder, int nWindows, const double *windowLo,
                                     const double *windowHi, double lo, double hi,
                                     pwpolyModel **model, char *message, size_t messageSize);
PWPOLY_API int pwpolyModelFitWindowsProgress(const double *data, int nData, int nBins,
                                             double penalty, int maxPolyOrder, int nWindows,
                                             const double *windowLo, const double *windowHi,
                                             double lo, double hi, const pwpolyProgress *progress,
                                             pwpolyModel **model, char *message,
                                             size_t messageSize);

/*
 * The mixture sum_p shares[p] * (the density of parts[p]), p = 0 .. nParts-1,
 * as a new model in *model: for data whose core one tree over the whole
 * range cannot resolve (heavy tails: a split with an empty half never
 * survives), the core and the tails fitted apart, each on the same support.
 * Every part must be a plain (pwpolyModelFit with nShifts 1) or windowed
 * model without atoms, all on the same [lo, hi]; shares positive and summing
 * to 1 within 1e-12; at most 64 parts and 1024 components in all. The
 * mixture has every part's components in order, component k of part p with
 * the share shares[p] / (the part's component count) and the part's own
 * scale; its density is sum_k (component k's windowed density times its
 * weight) * share_k, summed in order, and its CDF and SF likewise. A plain
 * part's component becomes a window on [lo, hi] with weight 1 over its
 * mass there. pwpolyModelInfo gives part 0's nBins, penalty and
 * maxPolyOrder, the observations of all parts and the number of
 * components. Atoms may be added to the mixture. Saved as format 3.
 * Results and ownership as pwpolyModelFit; the parts stay the caller's.
 */
PWPOLY_API int pwpolyModelMix(const pwpolyModel *const *parts, const double *shares, int nParts,
                              pwpolyModel **model, char *message, size_t messageSize);

/*
 * Held-out log-likelihood of each candidate penalty, for choosing one by
 * cross-validation: observation i of unitData (ascending, in [0, 1], as
 * pwpolyModelFit takes it) is in fold i mod nFolds; for each penalties[j]
 * and each fold f in turn, the plain estimate of the other folds (nBins and
 * maxPolyOrder as given) is evaluated at fold f's observations, and
 * scores[j] is the sum, in that order, of log(max(density, 1e-6)) (unit
 * density; the floor keeps one far observation from giving every candidate
 * -inf). The best candidate has the largest score. Costs nPenalties *
 * nFolds fits of (nFolds - 1) / nFolds of the data. 2 <= nFolds <= 100,
 * nData >= nFolds, 1 <= nPenalties <= 64, each penalty finite and >= 0.
 * Returns PWPOLY_OK, PWPOLY_INVALID_ARGUMENT (with the reason in message)
 * or PWPOLY_OUT_OF_MEMORY.
 */
PWPOLY_API int pwpolyModelCrossValidate(const double *unitData, int nData, int nBins,
                                        int maxPolyOrder, int nFolds, const double *penalties,
                                        int nPenalties, double *scores, char *message,
                                        size_t messageSize);
PWPOLY_API int pwpolyModelCrossValidateProgress(const double *unitData, int nData, int nBins,
                                                int maxPolyOrder, int nFolds,
                                                const double *penalties, int nPenalties,
                                                double *scores, const pwpolyProgress *progress,
                                                char *message, size_t messageSize);

/* Component k's share of the model's mass: shares[p] / (count) for a
 * mixture, 1 / (the number of components) otherwise. Returns PWPOLY_OK or
 * PWPOLY_INVALID_ARGUMENT. */
PWPOLY_API int pwpolyModelShare(const pwpolyModel *model, int component, double *share);

/* Component k's window in data units and its weight (1 over its mass
 * inside [lo, hi]). A model of pwpolyModelFit has the support as every
 * window and the weight 1. Returns PWPOLY_OK, or PWPOLY_INVALID_ARGUMENT for
 * a null model or pointer or a component out of range. */
PWPOLY_API int pwpolyModelWindow(const pwpolyModel *model, int component, double *windowLo,
                                 double *windowHi, double *weight);

/*
 * Sets the mass `mass` apart at the point `at` of the support: the model
 * becomes (1 - M) times its components' density plus its atoms, M the sum
 * of the atoms' masses (in ascending position). An atom has no density
 * value: PWPOLY_PDF gives (1 - M) times the components' density, everywhere;
 * the CDF at x adds the atoms at or below x, the SF those above x, an
 * integral over [a, b] those with a <= at <= b, so PPF and the draws land
 * on an atom with its mass. Meant for mass at a hard edge that the series
 * cannot hold (zeros of a record of amounts); the front ends fit the other
 * observations and add the edge's share.
 *
 * lo <= at <= hi; 0 < mass < 1; no atom at `at` yet; M stays below 1; at
 * most 1024 atoms. Returns PWPOLY_OK, or PWPOLY_INVALID_ARGUMENT with the
 * reason in message and the model unchanged. Models with atoms save as
 * format 3.
 */
PWPOLY_API int pwpolyModelAddAtom(pwpolyModel *model, double at, double mass, char *message,
                                  size_t messageSize);

/* The number of atoms, and atom k's position and mass (0 <= k < count,
 * ascending in position). pwpolyModelGetAtom returns PWPOLY_OK or
 * PWPOLY_INVALID_ARGUMENT for a null pointer or an index out of range. */
PWPOLY_API int pwpolyModelAtomCount(const pwpolyModel *model);
PWPOLY_API int pwpolyModelGetAtom(const pwpolyModel *model, int index, double *at, double *mass);

/* Releases the model and everything it holds; a null model is ignored. */
PWPOLY_API void pwpolyModelFree(pwpolyModel *model);

PWPOLY_API pwpolyModelInfo pwpolyModelGetInfo(const pwpolyModel *model);

/* The shift of component k (0 <= k < nShifts) in unit positions, m_k / nBins:
 * component k's density at unit position u is read at u + shift, less 1 when
 * that reaches 1. */
PWPOLY_API double pwpolyModelShift(const pwpolyModel *model, int component);

/* Number of pieces of component k, and piece i of it (0 <= i < count, left
 * to right; the pieces partition [0, 1]). pwpolyModelGetPiece returns
 * PWPOLY_OK or PWPOLY_INVALID_ARGUMENT for an index out of range. */
PWPOLY_API int pwpolyModelPieceCount(const pwpolyModel *model, int component);
PWPOLY_API int pwpolyModelGetPiece(const pwpolyModel *model, int component, int index,
                                   pwpolyPiece *piece);

/*
 * out[i] = the function `which` (PWPOLY_PDF .. PWPOLY_ISF) at points[i],
 * i = 0 .. n-1. A NaN point gives NaN; outside [lo, hi] the density is 0,
 * and the CDF and SF are their values at the nearer end: CDF(lo) = 0 (the
 * mass of an atom at lo, if any) and SF(hi) = 0 exactly, CDF(hi) and SF(lo) the total mass, 1
 * within rounding (docs/model.md). For PWPOLY_PPF and PWPOLY_ISF the points are probabilities:
 * outside [0, 1] give NaN; PPF(0) = lo, ISF(1) = lo, and where no x reaches p (PPF(1) when the
 * total is a rounding below 1) the result is hi. out may be points. Returns PWPOLY_OK or
 * PWPOLY_INVALID_ARGUMENT (an unknown `which`).
 */
PWPOLY_API int pwpolyModelEvaluate(const pwpolyModel *model, int which, const double *points,
                                   size_t n, double *out);

/* out[i] = the integral of the density over [a[i], b[i]] (negative when
 * b[i] < a[i]), plus the atoms in that closed interval; ends outside the
 * support are clamped to it. */
PWPOLY_API void pwpolyModelIntegrate(const pwpolyModel *model, const double *a, const double *b,
                                     size_t n, double *out);

/* The draws' generator: xoshiro256** seeded through SplitMix64. The same
 * seed gives the same stream on every build. */
typedef struct pwpolyGenerator {
    uint64_t state[4];
} pwpolyGenerator;

PWPOLY_API void pwpolyGeneratorSeed(pwpolyGenerator *generator, uint64_t seed);

/* The next n uniform values in (0, 1): ((next >> 12) + 0.5) / 2^52, where
 * next is the generator's next 64-bit output. */
PWPOLY_API void pwpolyGeneratorUniform(pwpolyGenerator *generator, size_t n, double *out);

/* n draws from the model by inverse transform: out[i] is the PWPOLY_PPF of
 * the next uniform value of the generator, which advances by n. */
PWPOLY_API void pwpolyModelDraw(const pwpolyModel *model, pwpolyGenerator *generator, size_t n,
                                double *out);

/* Writes the model as text (format "pwpolydensity-model 1", 2 for a model
 * of pwpolyModelFitWindows, 3 for a model with atoms; every double as a hexadecimal float, so that
 * it reloads to the same bits) into buffer[0 .. size-1], NUL-terminated when it fits. Returns the
 * text's length without the NUL; the text was written in full when that is below size, so a call
 * with size 0 asks for the length. */
PWPOLY_API size_t pwpolyModelSaveText(const pwpolyModel *model, char *buffer, size_t size);

/* Reads a model from text[0 .. length-1] as pwpolyModelSaveText writes it.
 * Returns PWPOLY_OK, PWPOLY_MALFORMED_MODEL (with the line and the reason in
 * message), PWPOLY_OUT_OF_MEMORY or PWPOLY_INTERNAL_ERROR; *model is null on
 * failure. */
PWPOLY_API int pwpolyModelLoadText(const char *text, size_t length, pwpolyModel **model,
                                   char *message, size_t messageSize);

#ifdef __cplusplus
}
#endif

#endif /* PWPOLYDENSITY_MODEL_H */
