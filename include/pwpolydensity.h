/*
 * pwpolydensity.h: the host-free C interface of the piecewise polynomial
 * density estimator.
 *
 * The estimator takes a sample that is sorted ascending and lies in [0, 1],
 * grows a dyadic interval tree over it, fits Chebyshev series of every order
 * in every node, keeps per piece the order (or the split) with the lowest
 * penalised negative log-likelihood, and evaluates the kept pieces on nBins
 * output points. The functions keep no state between calls, start no threads
 * and print nothing; every allocation is released before they return.
 *
 * Usable from C, C++, Octave, MATLAB, Python (ctypes) and anything else that
 * can call a C function in libpwpolydensity.so.
 */
#ifndef PWPOLYDENSITY_H
#define PWPOLYDENSITY_H

/* Version of the library this header belongs to; the same as the project's
 * version, which a test checks. The shared library's SONAME carries the
 * major number (libpwpolydensity.so.0). PWPOLY_VERSION is comparable as a
 * number: MAJOR * 10000 + MINOR * 100 + PATCH. */
#define PWPOLY_VERSION_MAJOR 0
#define PWPOLY_VERSION_MINOR 1
#define PWPOLY_VERSION_PATCH 0
#define PWPOLY_VERSION_STRING "0.1.0"
#define PWPOLY_VERSION \
    (PWPOLY_VERSION_MAJOR * 10000 + PWPOLY_VERSION_MINOR * 100 + PWPOLY_VERSION_PATCH)

#if defined(_WIN32)
/* libpwpolydensity.dll names its exports in its .def file, so that the same
   objects linked into another DLL (the MEX module) export nothing there. */
#define PWPOLY_API
#else
#define PWPOLY_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of computeDensityChecked and computeDensityProgress (and,
 * with those of pwpolydensity_model.h, of the model's functions). */
#define PWPOLY_OK 0
#define PWPOLY_OUT_OF_MEMORY 1
#define PWPOLY_INTERNAL_ERROR 2
#define PWPOLY_INVALID_ARGUMENT 3
#define PWPOLY_CANCELLED 5

/*
 * Estimates the density of data[0..nData-1] at nBins points of [0, 1].
 *
 * data         the observations, read only and owned by the caller; expected
 *              ascending and inside [0, 1] (other data is not rejected: see
 *              docs/method.md for what it gives).
 * nData        number of observations.
 * out          caller-owned array of at least nBins doubles; exactly
 *              out[0..nBins-1] is written, nothing when nBins <= 0. When
 *              nBins is a power of two, out[i] is the density at i / nBins.
 * nBins        number of output points.
 * penalty      complexity penalty per polynomial coefficient (the gateway's
 *              default is 0.5 * ln(nData)).
 * maxPolyOrder highest polynomial order fitted in a node (default nData);
 *              values <= 1 give a piecewise constant estimate.
 *
 * If memory runs out, every allocation is released and out[0..nBins-1] is
 * set to NaN; use computeDensityChecked to be told instead.
 */
PWPOLY_API void computeDensity(const double *data, int nData, double *out, int nBins,
                               double penalty, int maxPolyOrder);

/*
 * The same computation, reporting failure: returns PWPOLY_OK; or
 * PWPOLY_INVALID_ARGUMENT, before reading anything, for nData < 0, a null
 * data with nData > 0 or a null out with nBins > 0 (computeDensity leaves
 * those undefined); or PWPOLY_OUT_OF_MEMORY (or PWPOLY_INTERNAL_ERROR) after
 * releasing everything it allocated (out is then left with unspecified
 * contents within out[0..nBins-1]). Every other argument is taken as
 * computeDensity takes it.
 */
PWPOLY_API int computeDensityChecked(const double *data, int nData, double *out, int nBins,
                                     double penalty, int maxPolyOrder);

/*
 * A long call's progress and its way out. report is called from the calling
 * thread between the nodes of the tree and between the stages of a large
 * node's fit, once 2^16 observation-orders of work have passed since the
 * last call (with the front ends' orders most calls are milliseconds
 * apart; the longest stretch, inside the root's bound, is about 0.25 s at
 * n = 10^6 and 1.3 s at 10^7), and once at the end, with `done`,
 * the share in [0, 1] of the observations whose pieces are settled (not
 * decreasing within one fit). A nonzero return stops the call: everything
 * it allocated is released and it returns PWPOLY_CANCELLED. report must not
 * call back into the library with the same arguments; it may print, check a
 * flag set by a signal handler, or look at the clock. Without a report (a
 * null progress) nothing is polled; with one that never stops, every output
 * bit is the same as without.
 */
typedef struct pwpolyProgress {
    int (*report)(void *context, double done);
    void *context;
} pwpolyProgress;

/* computeDensityChecked with progress (may be null; when given, report
 * must not be null, else PWPOLY_INVALID_ARGUMENT). Returns the codes of
 * computeDensityChecked, or PWPOLY_CANCELLED. */
PWPOLY_API int computeDensityProgress(const double *data, int nData, double *out, int nBins,
                                      double penalty, int maxPolyOrder,
                                      const pwpolyProgress *progress);

#ifdef __cplusplus
}
#endif

#endif /* PWPOLYDENSITY_H */
