// mexFunction: binds the gateway's logic (gateway_logic.h) to the host's
// array and error operations. Compiles unchanged against the stand-in host's
// mex.h and against GNU Octave's (mkoctfile --mex).
#include "mex.h"

#include "gateway_logic.h"
#include "pwpolydensity.h"

#ifdef PWPOLY_DEBUG_TREE_DUMP
#include <new>

#include "pipeline.h"
#include "tree_dump_debug.h"
#endif

namespace {

// Reads what the gateway's tests need of one input. Values are read only from
// a real double array that has an element, so nothing is ever read as doubles
// it does not hold, nor past its end.
pwpoly::InputFacts describeInput(const mxArray *input) {
    pwpoly::InputFacts facts{};
    facts.realDouble = mxIsDouble(input) && !mxIsComplex(input) && !mxIsSparse(input);
    facts.nDims = pwpoly::widenHostSize(mxGetNumberOfDimensions(input));
    if (facts.nDims > 1) {
        const mwSize *sizes = mxGetDimensions(input);
        facts.size0 = pwpoly::widenHostSize(sizes[0]);
        facts.size1 = pwpoly::widenHostSize(sizes[1]);
    }
    facts.nElements = pwpoly::widenHostSize(mxGetNumberOfElements(input));
    facts.nColumns = pwpoly::widenHostSize(mxGetN(input));
    if (facts.realDouble && facts.nElements > 0) facts.firstValue = mxGetPr(input)[0];
    return facts;
}

#ifdef PWPOLY_DEBUG_TREE_DUMP
void dumpPrunedTree(const pwpoly::IntervalNode *root, void *) {
    pwpoly::printTreeDebug(root, 0, nullptr);
}
#endif

// The estimate, with its failure as a result code. Nothing here calls the
// host's error operation, so no handler can swallow the host's own unwinding.
int runEstimator(const double *data, int nData, double *out, int nBins, double penalty,
                 int maxPolyOrder) {
#ifdef PWPOLY_DEBUG_TREE_DUMP
    // The dump prints every order of every node, so every order is fitted.
    const pwpoly::TreeInspector inspector{dumpPrunedTree, nullptr, true};
    try {
        pwpoly::computeDensityOrThrow(data, nData, out, nBins, penalty, maxPolyOrder,
                                      {pwpoly::bestKernelLevel(), &inspector});
    } catch (const std::bad_alloc &) {
        return PWPOLY_OUT_OF_MEMORY;
    }
    return PWPOLY_OK;
#else
    return computeDensityChecked(data, nData, out, nBins, penalty, maxPolyOrder);
#endif
}

}  // namespace

extern "C" void mexFunction(int nOutputs, mxArray *outputs[], int nInputs,
                            const mxArray *inputs[]) {
    (void)nOutputs;  // slot 0 is filled whatever the caller asked for

    pwpoly::InputFacts facts[pwpoly::maxInputs] = {};
    if (nInputs >= 1 && nInputs <= pwpoly::maxInputs)
        for (int i = 0; i < nInputs; ++i) facts[i] = describeInput(inputs[i]);

    const pwpoly::GatewayCall call = pwpoly::checkCall(nInputs, facts);
    if (call.error) {
        mexErrMsgTxt(call.error);
        return;  // the host's error operation does not return; never go on if it did
    }

    // A negative nBins reaches the host unchanged: rejecting it is the host's matter.
    mxArray *column = mxCreateDoubleMatrix(static_cast<mwSize>(call.nBins), 1, mxREAL);
    outputs[0] = column;
    const double *data = mxGetPr(inputs[0]);
    const int status = runEstimator(data, call.nData, mxGetPr(column), call.nBins, call.penalty,
                                    call.maxPolyOrder);
    if (status != PWPOLY_OK) mexErrMsgTxt(pwpoly::estimatorFailureMessage(status));
}
