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

/* Result codes of computeDensityChecked. */
#define PWPOLY_OK 0
#define PWPOLY_OUT_OF_MEMORY 1
#define PWPOLY_INTERNAL_ERROR 2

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
 * The same computation, reporting failure: returns PWPOLY_OK, or
 * PWPOLY_OUT_OF_MEMORY (or PWPOLY_INTERNAL_ERROR) after releasing everything it allocated (out is
 * then left with unspecified contents within out[0..nBins-1]).
 */
PWPOLY_API int computeDensityChecked(const double *data, int nData, double *out, int nBins,
                                     double penalty, int maxPolyOrder);

#ifdef __cplusplus
}
#endif

#endif /* PWPOLYDENSITY_H */
