// libmx.so / libmx.dll of the stand-in host: N-dimensional arrays in column-major
// storage and the array operations a module calls.
#include <cstddef>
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

// The host's state, as a real host has it: the memory limit, and the arrays
// and memory blocks made during the module call in progress.
std::size_t byteLimit = std::size_t(1) << 30;
bool inModuleCall = false;
mxArray *callArrays = nullptr;

// A block of mxMalloc or mxArrayToString: its header, then the module's bytes.
struct alignas(std::max_align_t) Block {
    Block *next;
    Block *previous;
};
Block *callBlocks = nullptr;
std::size_t blocksReleased = 0;

void *newBlock(std::size_t bytes) {
    if (bytes > byteLimit) return nullptr;
    auto *block = static_cast<Block *>(std::malloc(sizeof(Block) + bytes));
    if (!block) return nullptr;
    block->previous = nullptr;
    block->next = callBlocks;
    if (callBlocks) callBlocks->previous = block;
    callBlocks = block;
    return block + 1;
}

void freeBlock(void *memory) {
    if (!memory) return;
    Block *block = static_cast<Block *>(memory) - 1;
    if (block->previous)
        block->previous->next = block->next;
    else
        callBlocks = block->next;
    if (block->next) block->next->previous = block->previous;
    std::free(block);
}

void track(mxArray *array) {
    if (inModuleCall) {
        array->ofCall = true;
        array->nextOfCall = callArrays;
        callArrays = array;
    }
}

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

std::uint16_t *charStorage(const mxArray *array) {
    if (array->arrayClass != ArrayClass::Char) return nullptr;
    return static_cast<std::uint16_t *>(array->real);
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
    blocksReleased = 0;
    while (callBlocks) {
        freeBlock(callBlocks + 1);
        ++blocksReleased;
    }
    inModuleCall = false;
    return created;
}

std::size_t blocksReleasedAtCallEnd() { return blocksReleased; }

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
    pwpoly::standin::track(array);
    return array;
}

char *mxArrayToString(const mxArray *array) {
    if (array->arrayClass != ArrayClass::Char) return nullptr;
    const auto count = static_cast<std::size_t>(array->nElements);
    auto *text = static_cast<char *>(pwpoly::standin::newBlock(count + 1));
    if (!text) return nullptr;
    const auto *chars = static_cast<const std::uint16_t *>(array->real);
    for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char>(chars[i] & 0xff);
    text[count] = '\0';
    return text;
}

mxArray *mxCreateString(const char *text) {
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(std::numeric_limits<mwSize>::max()))
        pwpoly::standin::fail("mxCreateString",
                              "the string is longer than the host's mwSize counts");
    const mwSize dims[2] = {length > 0 ? 1 : 0, static_cast<mwSize>(length)};
    mxArray *array =
        pwpoly::standin::makeArray("mxCreateString", ArrayClass::Char, false, false, 2, dims);
    auto *chars = static_cast<std::uint16_t *>(array->real);
    for (std::size_t i = 0; i < length; ++i) chars[i] = static_cast<unsigned char>(text[i]);
    pwpoly::standin::track(array);
    return array;
}

void *mxMalloc(size_t bytes) {
    void *block = pwpoly::standin::newBlock(bytes);
    if (!block) pwpoly::standin::fail("mxMalloc", "out of memory");
    return block;
}

void mxFree(void *block) { pwpoly::standin::freeBlock(block); }

bool mxIsDouble(const mxArray *array) { return array->arrayClass == ArrayClass::Double; }
bool mxIsComplex(const mxArray *array) { return array->complex; }
bool mxIsSparse(const mxArray *array) { return array->sparse; }
bool mxIsChar(const mxArray *array) { return array->arrayClass == ArrayClass::Char; }

}  // extern "C"
