// Integrals of one piece's Chebyshev series over any part of it, with
// relative accuracy however short that part is.
//
// For p(s) = sum_{j<n} c_j T_j(s) on [-1, 1], P(s) = sum_{k=1..n} e_k T_k(s)
// is an antiderivative, with e_1 = c_0 - c_2 / 2 and
// e_k = (c_{k-1} - c_{k+1}) / (2k) for k >= 2 (c_j = 0 for j >= n). The
// integral over [sa, sb] is P(sb) - P(sa) = (sb - sa) * sum_k e_k D_k, with
// the divided differences D_k = (T_k(sb) - T_k(sa)) / (sb - sa):
// D_0 = 0, D_1 = 1, D_{k+1} = 2 sb D_k + 2 T_k(sa) - D_{k-1}. The factor
// sb - sa is never formed: on a piece [L, R] of the unit interval the
// integral over [ua, ub] is (ub - ua) * sum_k e_k D_k, ub - ua taken from the
// positions themselves, so a short range keeps its relative accuracy where a
// difference of two values of P would cancel.
#ifndef PWPOLY_MODEL_PIECE_INTEGRAL_H
#define PWPOLY_MODEL_PIECE_INTEGRAL_H

namespace pwpoly {
namespace model {

// e[0 .. n-1] = e_1 .. e_n of the series c[0 .. n-1].
void antiderivativeCoefficients(const double *c, int n, double *e);

// sum_{k=1..n} e_k D_k(sa, sb), summed in ascending k:
// (P(sb) - P(sa)) / (sb - sa), and p(sa) when sa == sb.
double antiderivativeSlope(const double *e, int n, double sa, double sb);

}  // namespace model
}  // namespace pwpoly

#endif
