#include "piece_integral.h"

namespace pwpoly {
namespace model {

void antiderivativeCoefficients(const double *c, int n, double *e) {
    for (int k = 1; k <= n; ++k) {
        const double below = c[k - 1];
        const double above = k + 1 < n ? c[k + 1] : 0.0;
        e[k - 1] = k == 1 ? below - above / 2 : (below - above) / (2.0 * k);
    }
}

double antiderivativeSlope(const double *e, int n, double sa, double sb) {
    // Error (u = 2^-53): |D_k| <= k^2; a rounding error made at step j grows
    // like a Chebyshev U recurrence, by at most k - j more by step k, so the
    // computed D_k is within about u k^4 / 4 of its value, and the sum within
    // u * sum_k (k^4 / 4 + k) |e_k|, on top of the rounding of sa and sb
    // themselves. docs/model.md has the budget and the measured errors.
    double sum = 0;
    double dPrev = 0, d = 1;   // D_0, D_1
    double tPrev = 1, t = sa;  // T_0(sa), T_1(sa)
    for (int k = 1; k <= n; ++k) {
        sum = e[k - 1] * d + sum;
        const double dNext = (sb + sb) * d + (t + t) - dPrev;
        const double tNext = (sa + sa) * t - tPrev;
        dPrev = d;
        d = dNext;
        tPrev = t;
        t = tNext;
    }
    return sum;
}

}  // namespace model
}  // namespace pwpoly
