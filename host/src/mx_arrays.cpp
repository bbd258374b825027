// libmx.so / libmx.dll of the stand-in host: N-dimensional arrays in column-major
// storage and the array operations a module calls.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host_api.h"

struct mxArray_tag {
    pwpoly::standin::ArrayClass arrayClass;
    bool complex;
    bool sparse;
    int nDims;
    mwSize *dims;
    mwSize nElements;
    void *real;           // nElements values of the class; null when empty
    void *imag;           // for complex arrays
    mxArray *nextOfCall;  // the list of arrays the current module call created
    bool ofCall;
};

namespace pwpoly {
namespace standin {

namespace {

// The host's state, as a real host has it: the memory limit and the arrays
// made during the module call in progress.
std::size_t byteLimit = std::size_t(1) << 30;
bool inModuleCall = false;
mxArray *callArrays = nullptr;

std::size_t elementBytes(ArrayClass arrayClass) {
    switch (arrayClass) {
        case ArrayClass::Double:
            return sizeof(double);
        case ArrayClass::Single:
            return sizeof(float);
        case ArrayClass::Int32:
            return sizeof(std::int32_t);
        case ArrayClass::Logical:
            return 1;
        case ArrayClass::Char:
            return 2;
    }
    return sizeof(double);
}

[[noreturn]] void fail(const char *operation, const char *what) {
    endCallWithError(operation, what);
}

mxArray *makeArray(const char *operation, ArrayClass arrayClass, bool complex, bool sparse,
                   int nDims, const mwSize *dims) {
    if (nDims < 2) fail(operation, "an array has at least two dimensions");
    std::int64_t count = 1;
    for (int i = 0; i < nDims; ++i) {
        if (dims[i] < 0) fail(operation, "negative dimension sizes are not allowed");
        count *= dims[i];
        if (count > std::numeric_limits<mwSize>::max())
            fail(operation, "the array has more elements than the host's mwSize can count");
    }
    const std::size_t bytes = static_cast<std::size_t>(count) * elementBytes(arrayClass);
    if (bytes * (complex ? 2 : 1) > byteLimit)
        fail(operation, "out of memory: the requested array exceeds the host's array size limit");

    auto *array = static_cast<mxArray *>(std::calloc(1, sizeof(mxArray)));
    auto *sizes = static_cast<mwSize *>(std::malloc(sizeof(mwSize) * nDims));
    void *real = count > 0 ? std::calloc(static_cast<std::size_t>(count), elementBytes(arrayClass))
                           : nullptr;
    void *imag = complex && count > 0
                     ? std::calloc(static_cast<std::size_t>(count), elementBytes(arrayClass))
                     : nullptr;
    if (!array || !sizes || (count > 0 && !real) || (complex && count > 0 && !imag)) {
        std::free(array);
        std::free(sizes);
        std::free(real);
        std::free(imag);
        fail(operation, "out of memory");
    }
    std::memcpy(sizes, dims, sizeof(mwSize) * nDims);
    array->arrayClass = arrayClass;
    array->complex = complex;
    array->sparse = sparse;
    array->nDims = nDims;
    array->dims = sizes;
    array->nElements = static_cast<mwSize>(count);
    array->real = real;
    array->imag = imag;
    return array;
}

void release(mxArray *array) {
    std::free(array->dims);
    std::free(array->real);
    std::free(array->imag);
    std::free(array);
}

}  // namespace

mxArray *createArray(ArrayClass arrayClass, bool complex, bool sparse, int nDims,
                     const mwSize *dims) {
    return makeArray("createArray", arrayClass, complex, sparse, nDims, dims);
}

void destroyArray(mxArray *array) {
    if (!array) return;
    if (array->ofCall) {
        // Unlink it from the call's list first.
        for (mxArray **link = &callArrays; *link; link = &(*link)->nextOfCall)
            if (*link == array) {
                *link = array->nextOfCall;
                break;
            }
    }
    release(array);
}

double *doubleStorage(const mxArray *array) {
    if (array->arrayClass != ArrayClass::Double) return nullptr;
    return static_cast<double *>(array->real);
}

void setArrayByteLimit(std::size_t bytes) { byteLimit = bytes; }
std::size_t arrayByteLimit() { return byteLimit; }

void beginModuleCall() {
    inModuleCall = true;
    callArrays = nullptr;
}

std::size_t finishModuleCall(mxArray *const *keep, int nKeep) {
    std::size_t created = 0;
    while (callArrays) {
        mxArray *array = callArrays;
        callArrays = array->nextOfCall;
        ++created;
        array->ofCall = false;
        array->nextOfCall = nullptr;
        bool kept = false;
        for (int i = 0; i < nKeep; ++i) kept = kept || keep[i] == array;
        if (!kept) release(array);
    }
    inModuleCall = false;
    return created;
}

}  // namespace standin
}  // namespace pwpoly

using pwpoly::standin::ArrayClass;

extern "C" {

double *mxGetPr(const mxArray *array) {
    if (array->arrayClass != ArrayClass::Double || array->sparse)
        pwpoly::standin::fail("mxGetPr", "the array holds no full double values");
    return static_cast<double *>(array->real);
}

mwSize mxGetNumberOfDimensions(const mxArray *array) { return array->nDims; }

const mwSize *mxGetDimensions(const mxArray *array) { return array->dims; }

mwSize mxGetNumberOfElements(const mxArray *array) { return array->nElements; }

mwSize mxGetN(const mxArray *array) {
    mwSize columns = 1;
    for (int i = 1; i < array->nDims; ++i) columns *= array->dims[i];
    return columns;
}

mxArray *mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity) {
    const mwSize dims[2] = {rows, columns};
    mxArray *array = pwpoly::standin::makeArray("mxCreateDoubleMatrix", ArrayClass::Double,
                                                complexity == mxCOMPLEX, false, 2, dims);
    if (pwpoly::standin::inModuleCall) {
        array->ofCall = true;
        array->nextOfCall = pwpoly::standin::callArrays;
        pwpoly::standin::callArrays = array;
    }
    return array;
}

bool mxIsDouble(const mxArray *array) { return array->arrayClass == ArrayClass::Double; }
bool mxIsComplex(const mxArray *array) { return array->complex; }
bool mxIsSparse(const mxArray *array) { return array->sparse; }

}  // extern "C"
