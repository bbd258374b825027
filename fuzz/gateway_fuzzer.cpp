// Fuzz target of the gateway: mexFunction, linked in, called through the
// stand-in host with 0 to 6 inputs of every class the host can make (double,
// single, int32, logical, char; complex, sparse), every shape (0-by-k, N-d,
// scalars, rows, columns) and the awkward values (NaN, +-Inf, +-0, huge,
// subnormal, 2^31 +- 1, raw bits). Each call stops the run (abort) when
//   - the call fails with a message that is not one the module documents, or
//     not the one a plain reading of the input rules gives;
//   - the call succeeds where those rules say it fails, or the other way;
//   - an input array changed, an output slot other than 0 was written, or a
//     failed call left an array behind;
//   - the output column differs, bit for bit, from computeDensity called
//     directly with the converted values (guard cells around its out), or is
//     not nBins-by-1.
// Writes outside the output column itself are caught by AddressSanitizer in
// the fuzz build (scripts/run-gateway-fuzz.sh).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "gateway_logic.h"
#include "host_api.h"
#include "pwpolydensity.h"
#include "standin_harness.h"

extern "C" void mexFunction(int nOutputs, mxArray *outputs[], int nInputs, const mxArray *inputs[]);

namespace {

using namespace pwpoly::standin;
using pwpoly::fuzzing::bitsOf;
using pwpoly::fuzzing::ByteReader;
using pwpoly::fuzzing::fromBits;

const double inf = std::numeric_limits<double>::infinity();
constexpr int maxDataElements = 64;
constexpr int maxOptionalElements = 6;
// The host's array size limit during the run: 4096 doubles, so that a large
// nBins is the host's error at once and every accepted call stays cheap.
constexpr std::size_t byteLimit = 4096 * sizeof(double);
constexpr int guardCells = 8;

double decodeValue(ByteReader &in) {
    const uint8_t kind = in.byte();
    const double sign = (kind & 0x80) ? -1.0 : 1.0;
    switch (kind % 16) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return sign * inf;
        case 2:
            return sign * 0.0;
        case 3:
            return sign * std::numeric_limits<double>::max();
        case 4:
            return sign * 1e300;
        case 5:
            return sign * std::numeric_limits<double>::denorm_min() * (1 + in.byte());
        case 6:
            return sign * 2147483647.0 + (in.byte() % 3) - 1;  // 2^31 - 1 and its neighbours
        case 7:
            return sign * 2147483648.0 + (in.byte() % 3) - 1;  // 2^31 and its neighbours
        case 8:
            return sign * (2147483647.0 + 0.5);
        case 9:
            return fromBits(in.u64HighFirst());
        case 10:
            return static_cast<double>(static_cast<int>(in.byte()) - 64);
        case 11:
            return sign * (in.byte() + in.byte() / 256.0);
        default: {  // in [0, 1], mostly: where the data belongs
            const unsigned k = in.byte() << 8 | in.byte();
            return k / 65535.0;
        }
    }
}

struct InputArray {
    ArrayClass arrayClass = ArrayClass::Double;
    bool complex = false;
    bool sparse = false;
    std::vector<mwSize> dims;
    std::vector<double> values;  // real parts of a double array, column-major
};

InputArray decodeInput(ByteReader &in, bool isData) {
    InputArray wanted;
    const uint8_t cls = in.byte();
    switch (cls % 10) {
        case 6:
            wanted.arrayClass = ArrayClass::Single;
            break;
        case 7:
            wanted.arrayClass = ArrayClass::Int32;
            break;
        case 8:
            wanted.arrayClass = ArrayClass::Logical;
            break;
        case 9:
            wanted.arrayClass = ArrayClass::Char;
            break;
        default:
            wanted.arrayClass = ArrayClass::Double;
            break;
    }
    wanted.complex = (cls / 10) % 8 == 1;
    wanted.sparse = (cls / 10) % 8 == 2;
    const int nDims = 2 + in.byte() % 3;
    const int limit = isData ? maxDataElements : maxOptionalElements;
    long count = 1;
    static const mwSize small[8] = {1, 1, 1, 0, 2, 3, 1, 5};
    for (int d = 0; d < nDims; ++d) {
        const uint8_t b = in.byte();
        mwSize size = (b & 0x80) && isData ? static_cast<mwSize>(b % limit + 1) : small[b % 8];
        if (count * std::max<mwSize>(size, 1) > limit) size = 1;
        count *= size;
        wanted.dims.push_back(size);
    }
    if (wanted.arrayClass == ArrayClass::Double) {
        wanted.values.resize(static_cast<std::size_t>(count));
        for (double &v : wanted.values) v = decodeValue(in);
        // Data mostly sorted, NaN last, as a user would pass it.
        if (isData && in.byte() % 4 != 0)
            std::sort(wanted.values.begin(), wanted.values.end(), [](double a, double b) {
                if (std::isnan(a)) return false;
                if (std::isnan(b)) return true;
                return a < b;
            });
    }
    return wanted;
}

ArrayPtr build(const InputArray &wanted) {
    ArrayPtr array = makeArray(wanted.arrayClass, wanted.complex, wanted.sparse, wanted.dims);
    if (double *storage = doubleStorage(array.get()))
        std::copy(wanted.values.begin(), wanted.values.end(), storage);
    return array;
}

[[noreturn]] void fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "=== gateway fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

std::string describe(const std::vector<InputArray> &wantedInputs, int nOutputs) {
    static const char *classNames[] = {"double", "single", "int32", "logical", "char"};
    std::string text = "nOutputs " + std::to_string(nOutputs) + ", " +
                       std::to_string(wantedInputs.size()) + " inputs\n";
    char buffer[64];
    for (std::size_t i = 0; i < wantedInputs.size(); ++i) {
        const InputArray &s = wantedInputs[i];
        text += "  input " + std::to_string(i + 1) + ": " +
                classNames[static_cast<int>(s.arrayClass)] + (s.complex ? " complex" : "") +
                (s.sparse ? " sparse" : "") + " ";
        for (std::size_t d = 0; d < s.dims.size(); ++d)
            text += (d ? "x" : "") + std::to_string(s.dims[d]);
        text += " [";
        for (std::size_t k = 0; k < s.values.size(); ++k) {
            std::snprintf(buffer, sizeof buffer, "%s%a", k ? " " : "", s.values[k]);
            text += buffer;
        }
        text += "]\n";
    }
    return text;
}

// What a call with these inputs must give, read straight from the rules of
// docs/octave-matlab.md's "Inputs and errors": the message that ends it, or the values
// handed to the estimator.
struct Expected {
    std::string error;  // empty: the call succeeds
    int nData = 0, nBins = 0, maxPolyOrder = 0;
    double penalty = 0;
};

bool realDouble(const InputArray &s) {
    return s.arrayClass == ArrayClass::Double && !s.complex && !s.sparse;
}

long elements(const InputArray &s) {
    long n = 1;
    for (mwSize d : s.dims) n *= d;
    return n;
}

// Truncation toward zero into the 32-bit range; +Inf counts as INT_MAX where
// it means "no limit".
bool toCount(double v, bool infinityIsMax, int &count) {
    if (std::isnan(v)) return false;
    if (infinityIsMax && v == inf) {
        count = 2147483647;
        return true;
    }
    const double t = std::trunc(v);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
    count = static_cast<int>(t);
    return true;
}

Expected expectedOutcome(const std::vector<InputArray> &wantedInputs) {
    Expected e;
    const int n = static_cast<int>(wantedInputs.size());
    auto failWith = [&](const char *message) {
        e.error = message;
        return e;
    };
    if (n > 4) return failWith("There are at most 4 input parameters allowed!");
    if (n < 1) return failWith("There is at least 1 input parameter required!");
    const InputArray &data = wantedInputs[0];
    if (!realDouble(data))
        return failWith("Input 1 (data) must be a real, full (not sparse) double array.");
    if (data.dims[0] != 1 && data.dims[1] != 1)
        return failWith("The input array cannot have more than one dimension.");
    e.nData = static_cast<int>(elements(data));
    // An optional input is used when the call reaches it and it has an element.
    auto given = [&](int position) {
        return n >= position && elements(wantedInputs[position - 1]) > 0;
    };

    if (given(2)) {
        if (!realDouble(wantedInputs[1]))
            return failWith("Input 2 (nBins) must be a real, full (not sparse) double array.");
        if (!toCount(wantedInputs[1].values[0], false, e.nBins))
            return failWith(pwpoly::nBinsOutOfRangeMessage);
    } else {
        int power = 0;  // the largest power of two not above nData, 0 for none
        for (long p = 1; p <= e.nData; p *= 2) power = static_cast<int>(p);
        e.nBins = power;
    }
    if (given(3)) {
        if (!realDouble(wantedInputs[2]))
            return failWith("Input 3 (penalty) must be a real, full (not sparse) double array.");
        e.penalty = wantedInputs[2].values[0];
    } else {
        e.penalty = 0.5 * std::log(static_cast<double>(e.nData));
    }
    if (e.penalty < 0) return failWith("The penalty must be positive.");
    if (given(4)) {
        if (!realDouble(wantedInputs[3]))
            return failWith(
                "Input 4 (maxPolyOrder) must be a real, full (not sparse) double array.");
        if (!toCount(wantedInputs[3].values[0], true, e.maxPolyOrder))
            return failWith(pwpoly::maxPolyOrderOutOfRangeMessage);
    } else {
        e.maxPolyOrder = e.nData;
    }
    // The output column comes from the host, which refuses what it cannot make.
    if (e.nBins < 0)
        return failWith("mxCreateDoubleMatrix: negative dimension sizes are not allowed");
    if (static_cast<std::size_t>(e.nBins) * sizeof(double) > byteLimit)
        return failWith(
            "mxCreateDoubleMatrix: out of memory: the requested array exceeds the host's array "
            "size limit");
    return e;
}

// Every message a call may end with: the module's own and the host's.
bool documented(const std::string &message) {
    const char *const known[] = {
        pwpoly::tooManyInputsMessage,
        pwpoly::tooFewInputsMessage,
        pwpoly::notOneDimensionalMessage,
        pwpoly::negativePenaltyMessage,
        pwpoly::dataNotRealDoubleMessage,
        pwpoly::nBinsNotRealDoubleMessage,
        pwpoly::penaltyNotRealDoubleMessage,
        pwpoly::maxPolyOrderNotRealDoubleMessage,
        pwpoly::dataTooLongMessage,
        pwpoly::nBinsOutOfRangeMessage,
        pwpoly::maxPolyOrderOutOfRangeMessage,
        pwpoly::estimatorOutOfMemoryMessage,
        "mxCreateDoubleMatrix: negative dimension sizes are not allowed",
        "mxCreateDoubleMatrix: out of memory: the requested array exceeds the host's array size "
        "limit",
        "mxCreateDoubleMatrix: out of memory",
    };
    for (const char *k : known)
        if (message == k) return true;
    return false;
}

// The inputs as the host holds them, to tell whether the call changed any.
struct Snapshot {
    std::vector<std::vector<mwSize>> dims;
    std::vector<std::vector<uint64_t>> values;
};

Snapshot snapshot(const std::vector<ArrayPtr> &arrays) {
    Snapshot s;
    for (const ArrayPtr &a : arrays) {
        s.dims.push_back(sizesOf(a.get()));
        std::vector<uint64_t> bits;
        for (double v : valuesOf(a.get())) bits.push_back(bitsOf(v));
        s.values.push_back(bits);
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    ByteReader in{bytes, size};
    const int nInputs = in.byte() % 7;
    const int nOutputs = in.byte() % 4;
    std::vector<InputArray> wantedInputs;
    for (int i = 0; i < nInputs; ++i) wantedInputs.push_back(decodeInput(in, i == 0));

    setArrayByteLimit(byteLimit);
    std::vector<ArrayPtr> arrays;
    std::vector<const mxArray *> inputs;
    for (const InputArray &s : wantedInputs) {
        arrays.push_back(build(s));
        inputs.push_back(arrays.back().get());
    }
    const Snapshot before = snapshot(arrays);
    const Module module{nullptr, mexFunction, nullptr};
    CallResult result = callModule(module, nOutputs, inputs);
    const std::string call = describe(wantedInputs, nOutputs);

    if (snapshot(arrays).dims != before.dims || snapshot(arrays).values != before.values)
        fail("the call changed an input", call);
    for (std::size_t slot = 1; slot < result.outputs.size(); ++slot)
        if (result.outputs[slot]) fail("an output slot other than 0 was written", call);

    const Expected expected = expectedOutcome(wantedInputs);
    // PWPOLY_GATEWAY_FUZZ_PRINT=1 shows each decoded call and how it ended.
    static const bool print = std::getenv("PWPOLY_GATEWAY_FUZZ_PRINT") != nullptr;
    if (print)
        std::printf("%s  -> %s\n", call.c_str(),
                    result.failed ? result.error.c_str()
                                  : ("nBins " + std::to_string(expected.nBins) + ", penalty " +
                                     std::to_string(expected.penalty) + ", maxPolyOrder " +
                                     std::to_string(expected.maxPolyOrder))
                                        .c_str());
    if (result.failed) {
        if (!documented(result.error)) fail("undocumented error message", call + result.error);
        if (result.error != expected.error)
            fail("not the expected error",
                 call + "got:      " + result.error +
                     "\nexpected: " + (expected.error.empty() ? "success" : expected.error));
        // Only an estimator that ran out of memory has created the column.
        if (result.arraysCreated != (result.error == pwpoly::estimatorOutOfMemoryMessage ? 1u : 0u))
            fail("a failed call created arrays", call);
        return 0;
    }
    if (!expected.error.empty())
        fail("the call succeeded, expected an error", call + expected.error);
    if (result.arraysCreated != 1) fail("a call created other than one array", call);

    const mxArray *column = result.outputs[0].get();
    if (!column) fail("output slot 0 is empty", call);
    if (sizesOf(column) != std::vector<mwSize>{expected.nBins, 1} || !mxIsDouble(column) ||
        mxIsComplex(column) || mxIsSparse(column))
        fail("the output is not a real nBins-by-1 double column", call);

    const std::vector<double> &data = wantedInputs[0].values;
    std::vector<double> direct(static_cast<std::size_t>(expected.nBins) + 2 * guardCells, -7.25);
    computeDensity(data.data(), expected.nData, direct.data() + guardCells, expected.nBins,
                   expected.penalty, expected.maxPolyOrder);
    for (int g = 0; g < guardCells; ++g)
        if (direct[g] != -7.25 || direct[guardCells + expected.nBins + g] != -7.25)
            fail("computeDensity wrote outside out", call);
    const std::vector<double> got = valuesOf(column);
    if (!got.empty() &&
        std::memcmp(got.data(), direct.data() + guardCells, sizeof(double) * got.size()) != 0)
        fail("the output differs from computeDensity called directly", call);
    return 0;
}
