// The gateway's own logic on plain values: the count test, the shape test,
// the defaults, the conversions to 32-bit counts and the penalty test. No host
// is needed: the binding in mex_gateway.cpp reads the host's arrays into
// InputFacts, and this code decides what the call is or which error ends it.
#ifndef PWPOLY_GATEWAY_GATEWAY_LOGIC_H
#define PWPOLY_GATEWAY_GATEWAY_LOGIC_H

#include <cstdint>
#include <limits>
#include <type_traits>

namespace pwpoly {

// Positions of the call's inputs, counted from 1 as the user writes them.
constexpr int dataInput = 1;
constexpr int nBinsInput = 2;
constexpr int penaltyInput = 3;
constexpr int maxPolyOrderInput = 4;
constexpr int maxInputs = 4;

// Every size a host reports, widened without loss of the answer to "does it
// fit a 32-bit count": signed host sizes (32-bit in the stand-in host, 64-bit
// in Octave) keep their value, unsigned ones above the signed 64-bit range
// saturate, which is out of the 32-bit range either way.
using HostCount = std::int64_t;

template <typename Size>
constexpr HostCount widenHostSize(Size size) {
    static_assert(std::is_integral<Size>::value, "host sizes are integers");
    if constexpr (std::is_unsigned<Size>::value) {
        if (size >
            static_cast<std::make_unsigned_t<HostCount>>(std::numeric_limits<HostCount>::max()))
            return std::numeric_limits<HostCount>::max();
    }
    return static_cast<HostCount>(size);
}

// What the gateway needs to know of one input, as the host reports it.
struct InputFacts {
    bool realDouble;      // class double, no imaginary part, full storage
    HostCount nDims;      // number of dimensions
    HostCount size0;      // first dimension size (read when nDims > 1)
    HostCount size1;      // second dimension size (read when nDims > 1)
    HostCount nElements;  // total element count
    HostCount nColumns;   // column count
    double firstValue;    // element 0; meaningful only when realDouble and nElements > 0
};

// The outcome of the gateway's tests: either an error message (then nothing
// else is meaningful) or the four values to hand to the estimator.
struct GatewayCall {
    const char *error;  // null for a valid call; otherwise a static string
    int nData;
    int nBins;
    double penalty;
    int maxPolyOrder;
};

// The four fixed messages, in the order the tests run.
extern const char *const tooManyInputsMessage;
extern const char *const tooFewInputsMessage;
extern const char *const notOneDimensionalMessage;
extern const char *const negativePenaltyMessage;

// Messages for the inputs that the documented arguments do not cover.
extern const char *const dataNotRealDoubleMessage;
extern const char *const nBinsNotRealDoubleMessage;
extern const char *const penaltyNotRealDoubleMessage;
extern const char *const maxPolyOrderNotRealDoubleMessage;
extern const char *const dataTooLongMessage;
extern const char *const nBinsOutOfRangeMessage;
extern const char *const maxPolyOrderOutOfRangeMessage;
extern const char *const estimatorOutOfMemoryMessage;
extern const char *const estimatorInternalErrorMessage;

// Runs the gateway's tests in their fixed order on a call with nInputs inputs.
// inputs holds facts for inputs 1 .. nInputs and is read only when nInputs is
// between 1 and maxInputs.
GatewayCall checkCall(int nInputs, const InputFacts *inputs);

// First element truncated toward zero, when it lies in the 32-bit range and
// is not NaN; infinityAsMax maps +Inf to INT_MAX (maxPolyOrder's "no limit").
bool truncateToCount(double value, bool infinityAsMax, int &count);

// The message for a non-zero result code of computeDensityChecked.
const char *estimatorFailureMessage(int status);

}  // namespace pwpoly

#endif
