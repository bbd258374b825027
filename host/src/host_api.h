// The host side of the stand-in libraries: what the loader and the test
// harness use to build arrays, run a module call and catch its error. None of
// this is visible to a module through mex.h/matrix.h; libmx.so exports it
// under its own version node, apart from the v7.0 operations, and libmx.dll
// beside the names of libmx.def.
#ifndef PWPOLY_STANDIN_HOST_API_H
#define PWPOLY_STANDIN_HOST_API_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "matrix.h"

#if defined(_WIN32) && defined(PWPOLY_STANDIN_BUILDING_MX)
#define PWPOLY_STANDIN_HOST_API __declspec(dllexport)
#elif defined(_WIN32)
#define PWPOLY_STANDIN_HOST_API __declspec(dllimport)
#else
#define PWPOLY_STANDIN_HOST_API
#endif

namespace pwpoly {
namespace standin {

#ifndef _WIN32
// The error that ends a module call: raised by mexErrMsgTxt and by the host's
// own operations, caught where the host called mexFunction.
class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string &message);
    ~HostError() override;  // out of line: one typeinfo, in libmx.so
};
#endif

// Ends the module call in progress with the error "operation: message" (just
// "message" when operation is null); does not return. On ELF systems it
// throws HostError, which unwinds through the module's frames. On Windows a
// module carries its own copy of the C++ runtime and its own unwinder, which
// cannot unwind frames of another DLL, so the call ends with a longjmp to
// runModuleEntry instead: nothing of the module's that runs after its call of
// the host's error operation is ever reached, which is all the gateway relies
// on. Outside a call, with nowhere to return to, the host aborts.
[[noreturn]] PWPOLY_STANDIN_HOST_API void endCallWithError(const char *operation,
                                                           const char *message);

// As endCallWithError, for mexErrMsgIdAndTxt: the call ends with `message`,
// and callErrorIdentifier() gives `identifier` until the next call.
[[noreturn]] PWPOLY_STANDIN_HOST_API void endCallWithIdentifiedError(const char *identifier,
                                                                     const char *message);

using MexEntry = void (*)(int, mxArray *[], int, const mxArray *[]);

// Calls entry(nOutputs, outputs, nInputs, inputs) as the host calls a
// module's mexFunction. Returns false when a host error ended the call; its
// message is then callErrorMessage() until the next call.
PWPOLY_STANDIN_HOST_API bool runModuleEntry(MexEntry entry, int nOutputs, mxArray *outputs[],
                                            int nInputs, const mxArray *inputs[]);
PWPOLY_STANDIN_HOST_API const char *callErrorMessage();
// The identifier of that error ("" when it had none).
PWPOLY_STANDIN_HOST_API const char *callErrorIdentifier();

enum class ArrayClass { Double, Single, Int32, Logical, Char };

// A new array, all zeros, of the given class with nDims >= 2 sizes. A host
// error (endCallWithError) for negative sizes or one above the host's array
// size limit. Allocated with malloc only, so a test that makes operator new
// fail reaches the module and not the host.
PWPOLY_STANDIN_HOST_API mxArray *createArray(ArrayClass arrayClass, bool complex, bool sparse,
                                             int nDims, const mwSize *dims);
PWPOLY_STANDIN_HOST_API void destroyArray(mxArray *array);

// Real double storage of a full double array (null when empty), for writing
// inputs and reading results without going through the module's operations.
PWPOLY_STANDIN_HOST_API double *doubleStorage(const mxArray *array);

// The 16-bit character storage of a char array (null when empty or of
// another class), for writing inputs and reading results.
PWPOLY_STANDIN_HOST_API std::uint16_t *charStorage(const mxArray *array);

// Largest array, in bytes, that mxCreateDoubleMatrix and createArray accept;
// like a real host's array size limit it turns a huge request into an error.
PWPOLY_STANDIN_HOST_API void setArrayByteLimit(std::size_t bytes);
PWPOLY_STANDIN_HOST_API std::size_t arrayByteLimit();

// Arrays that the module creates between beginModuleCall and
// finishModuleCall belong to that call: finishModuleCall destroys all of them
// except the nKeep arrays in keep (the outputs handed back to the caller) and
// returns how many were created. Memory of mxMalloc and mxArrayToString that
// the module has not released by then is released, as a host does.
PWPOLY_STANDIN_HOST_API void beginModuleCall();
PWPOLY_STANDIN_HOST_API std::size_t finishModuleCall(mxArray *const *keep, int nKeep);
// Blocks of mxMalloc and mxArrayToString that the last finishModuleCall
// released because the module had not (a module that frees its own memory
// leaves none; a failed call may).
PWPOLY_STANDIN_HOST_API std::size_t blocksReleasedAtCallEnd();

}  // namespace standin
}  // namespace pwpoly

#endif
