#include "gateway_logic.h"

#include <climits>
#include <cmath>

#include "call_defaults.h"
#include "pwpolydensity.h"

namespace pwpoly {

const char *const tooManyInputsMessage = "There are at most 4 input parameters allowed!";
const char *const tooFewInputsMessage = "There is at least 1 input parameter required!";
const char *const notOneDimensionalMessage = "The input array cannot have more than one dimension.";
const char *const negativePenaltyMessage = "The penalty must be positive.";

// The host prefixes its own errors with the function name (Octave) or shows it
// above the message (MATLAB), so these name the input but not the function.
const char *const dataNotRealDoubleMessage =
    "Input 1 (data) must be a real, full (not sparse) double array.";
const char *const nBinsNotRealDoubleMessage =
    "Input 2 (nBins) must be a real, full (not sparse) double array.";
const char *const penaltyNotRealDoubleMessage =
    "Input 3 (penalty) must be a real, full (not sparse) double array.";
const char *const maxPolyOrderNotRealDoubleMessage =
    "Input 4 (maxPolyOrder) must be a real, full (not sparse) double array.";
const char *const dataTooLongMessage = "Input 1 (data) must have at most 2147483647 elements.";
const char *const nBinsOutOfRangeMessage =
    "Input 2 (nBins) must not be NaN or infinite and must truncate toward zero to a 32-bit "
    "integer (-2147483648 to 2147483647).";
const char *const maxPolyOrderOutOfRangeMessage =
    "Input 4 (maxPolyOrder) must be Inf (no limit) or a number that truncates toward zero to a "
    "32-bit integer (-2147483648 to 2147483647); NaN is not allowed.";
const char *const estimatorOutOfMemoryMessage =
    "Out of memory while computing the density estimate.";
const char *const estimatorInternalErrorMessage = "Internal error in the density estimator.";

namespace {

GatewayCall failure(const char *message) { return GatewayCall{message, 0, 0, 0.0, 0}; }

// An optional input selects its default unless the call reaches its position
// and it has an element to take: an empty array of any shape, 0-by-3 included,
// has no first element and so counts as absent.
bool isPresent(int nInputs, const InputFacts *inputs, int position) {
    if (nInputs < position) return false;
    const InputFacts &input = inputs[position - 1];
    return input.nColumns != 0 && input.nElements > 0;
}

}  // namespace

bool truncateToCount(double value, bool infinityAsMax, int &count) {
    if (std::isnan(value)) return false;
    if (infinityAsMax && value == HUGE_VAL) {
        count = INT_MAX;
        return true;
    }
    const double truncated = std::trunc(value);
    if (!(truncated >= static_cast<double>(INT_MIN) && truncated <= static_cast<double>(INT_MAX)))
        return false;
    count = static_cast<int>(truncated);
    return true;
}

GatewayCall checkCall(int nInputs, const InputFacts *inputs) {
    if (nInputs > maxInputs) return failure(tooManyInputsMessage);
    if (nInputs < 1) return failure(tooFewInputsMessage);

    const InputFacts &data = inputs[dataInput - 1];
    // The observations are taken in place as doubles: anything else would be
    // read as values it does not hold.
    if (!data.realDouble) return failure(dataNotRealDoubleMessage);
    // Only the first two sizes decide; later ones are not looked at.
    if (data.nDims > 1 && data.size0 != 1 && data.size1 != 1)
        return failure(notOneDimensionalMessage);
    if (data.nElements < 0 || data.nElements > INT_MAX) return failure(dataTooLongMessage);

    GatewayCall call{nullptr, static_cast<int>(data.nElements), 0, 0.0, 0};

    if (isPresent(nInputs, inputs, nBinsInput)) {
        const InputFacts &nBins = inputs[nBinsInput - 1];
        if (!nBins.realDouble) return failure(nBinsNotRealDoubleMessage);
        if (!truncateToCount(nBins.firstValue, false, call.nBins))
            return failure(nBinsOutOfRangeMessage);
    } else {
        call.nBins = defaultBinCount(call.nData);
    }

    if (isPresent(nInputs, inputs, penaltyInput)) {
        const InputFacts &penalty = inputs[penaltyInput - 1];
        if (!penalty.realDouble) return failure(penaltyNotRealDoubleMessage);
        call.penalty = penalty.firstValue;
    } else {
        call.penalty = defaultPenalty(call.nData);
    }
    // Zero, negative zero and NaN pass: only an ordered "less than zero" fails.
    if (call.penalty < 0) return failure(negativePenaltyMessage);

    if (isPresent(nInputs, inputs, maxPolyOrderInput)) {
        const InputFacts &order = inputs[maxPolyOrderInput - 1];
        if (!order.realDouble) return failure(maxPolyOrderNotRealDoubleMessage);
        if (!truncateToCount(order.firstValue, true, call.maxPolyOrder))
            return failure(maxPolyOrderOutOfRangeMessage);
    } else {
        call.maxPolyOrder = defaultMaxPolyOrder(call.nData);
    }
    return call;
}

const char *estimatorFailureMessage(int status) {
    return status == PWPOLY_OUT_OF_MEMORY ? estimatorOutOfMemoryMessage
                                          : estimatorInternalErrorMessage;
}

}  // namespace pwpoly
