// The host side of the stand-in libraries: what the loader and the test
// harness use to build arrays, run a module call and catch its error. None of
// this is visible to a module through mex.h/matrix.h; libmx.so exports it
// under its own version node, apart from the v7.0 operations.
#ifndef PWPOLY_STANDIN_HOST_API_H
#define PWPOLY_STANDIN_HOST_API_H

#include <cstddef>
#include <stdexcept>
#include <string>

#include "matrix.h"

namespace pwpoly {
namespace standin {

// The error that ends a module call: raised by mexErrMsgTxt and by the host's
// own operations, caught where the host called mexFunction.
class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string &message);
    ~HostError() override;  // out of line: one typeinfo, in libmx.so
};

enum class ArrayClass { Double, Single, Int32, Logical, Char };

// A new array, all zeros, of the given class with nDims >= 2 sizes. Throws
// HostError for negative sizes or one above the host's array size limit.
// Allocated with malloc only, so a test that makes operator new fail reaches
// the module and not the host.
mxArray *createArray(ArrayClass arrayClass, bool complex, bool sparse, int nDims,
                     const mwSize *dims);
void destroyArray(mxArray *array);

// Real double storage of a full double array (null when empty), for writing
// inputs and reading results without going through the module's operations.
double *doubleStorage(const mxArray *array);

// Largest array, in bytes, that mxCreateDoubleMatrix and createArray accept;
// like a real host's array size limit it turns a huge request into an error.
void setArrayByteLimit(std::size_t bytes);
std::size_t arrayByteLimit();

// Arrays that the module creates between beginModuleCall and
// finishModuleCall belong to that call: finishModuleCall destroys all of them
// except the nKeep arrays in keep (the outputs handed back to the caller) and
// returns how many were created.
void beginModuleCall();
std::size_t finishModuleCall(mxArray *const *keep, int nKeep);

}  // namespace standin
}  // namespace pwpoly

#endif
