#include "noise_loglike.h"

#include <cmath>
#include <cstring>

#include "mex.h"

namespace pwpoly {
namespace {

enum class NoiseModel { poisson, gaussian, unknown };

// Exact, case-sensitive names; anything else is reported once, here, before
// an element is read.
NoiseModel chooseModel(const char *noiseType) {
    if (std::strcmp(noiseType, "Poisson") == 0) return NoiseModel::poisson;
    if (std::strcmp(noiseType, "Gaussian") == 0) return NoiseModel::gaussian;
    mexPrintf("noiseType must be either 'Poisson' or 'Gaussian'.\n");
    return NoiseModel::unknown;
}

// One element's term added to the running sum. lambda goes into the
// logarithm as it is: 0 with y != 0 gives -inf, a negative lambda NaN.
inline double addTerm(NoiseModel model, double sum, double y, double lambda) {
    if (model == NoiseModel::poisson) {
        if (lambda == 0 && y == 0) return sum;
        return (sum - lambda) + y * std::log(lambda);
    }
    // The square as the product with itself: one correctly rounded
    // multiplication, the same value on every platform (pow(d, 2.0) need not
    // be correctly rounded).
    const double difference = lambda - y;
    return sum - difference * difference;
}

}  // namespace

// The elements are indexed inside the innermost loop, so an empty block
// touches neither the arrays nor their row and plane pointers.
double logLike1D(const double *obs, const double *est, int len1, int start1,
                 const char *noiseType) {
    const NoiseModel model = chooseModel(noiseType);
    if (model == NoiseModel::unknown) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < len1; ++i) {
        const int a = start1 + i;
        sum = addTerm(model, sum, obs[a], est[a]);
    }
    return sum;
}

double logLike2D(const double *const *obs, const double *const *est, int len1, int len2, int start1,
                 int start2, const char *noiseType) {
    const NoiseModel model = chooseModel(noiseType);
    if (model == NoiseModel::unknown) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < len1; ++i) {
        for (int j = 0; j < len2; ++j) {
            const int a = start1 + i, b = start2 + j;
            sum = addTerm(model, sum, obs[a][b], est[a][b]);
        }
    }
    return sum;
}

double logLike3D(const double *const *const *obs, const double *const *const *est, int len1,
                 int len2, int len3, int start1, int start2, int start3, const char *noiseType) {
    const NoiseModel model = chooseModel(noiseType);
    if (model == NoiseModel::unknown) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < len1; ++i) {
        for (int j = 0; j < len2; ++j) {
            for (int k = 0; k < len3; ++k) {
                const int a = start1 + i, b = start2 + j, c = start3 + k;
                sum = addTerm(model, sum, obs[a][b][c], est[a][b][c]);
            }
        }
    }
    return sum;
}

double mod(double dividend, double divisor) {
    const double q = dividend / divisor;
    return (q - std::floor(q)) * divisor;
}

}  // namespace pwpoly
