// mexFunction of the module pwPolyDensityModel: the fitted density as a model
// whose only state is its text (pwpolyModelSaveText). Every call that takes a
// model reloads it from that text, which validates it, so nothing lives in
// the module between calls. Compiles unchanged against the stand-in host's
// mex.h and against GNU Octave's (mkoctfile --mex).
//
//   text = pwPolyDensityModel('fit', u, nBins, penalty, maxPolyOrder, shifts, lo, hi)
//   out  = pwPolyDensityModel('eval', text, which, points)
//   out  = pwPolyDensityModel('integrate', text, a, b)
//   x    = pwPolyDensityModel('draw', text, n, seed)
//   [pieces, coefficients, info, shifts] = pwPolyDensityModel('pieces', text)
#include "mex.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "model_gateway_logic.h"
#include "pwpolydensity_model.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace {

using pwpoly::ModelCommand;
using pwpoly::ModelCommandEntry;

// Why a call failed, in fixed storage: the host's error operation is called
// from mexFunction only, when nothing of the module's is left to release.
struct Failure {
    // Only the pointer is kept, so an id has to outlive the call. The ids used here are the
    // constants of the pwpoly namespace.
    const char *id = nullptr;
    char message[1024] = "";
};

// Formats the message and returns false, so a caller can record the failure and leave in one
// statement: return fail(...). The functions below share this convention: true means the outputs
// are set, false means the failure is filled in.
bool fail(Failure &failure, const char *id, const char *format, ...) {
    failure.id = id;
    std::va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts a longer text to 1023 characters and still ends it with a zero, so a long
    // name quoted from the caller cannot overrun the buffer.
    std::vsnprintf(failure.message, sizeof failure.message, format, arguments);
    va_end(arguments);
    return false;
}

// Needs no memory of its own: the text is formatted into the Failure that the caller already
// holds.
bool failOutOfMemory(Failure &failure) {
    return fail(failure, pwpoly::modelOutOfMemoryId, "Out of memory in pwPolyDensityModel.");
}

// Turns a library status other than PWPOLY_OK into an id and a message. The invalid-argument case
// words its text for 'fit', so the commands that are not fits test for that status themselves
// before they come here.
bool failStatus(Failure &failure, int status, const char *message) {
    switch (status) {
        case PWPOLY_OUT_OF_MEMORY:
            return failOutOfMemory(failure);
        case PWPOLY_CANCELLED:
            return fail(failure, pwpoly::modelInterruptedId,
                        "Interrupted: the fit stopped at Ctrl-C and released everything.");
        case PWPOLY_INVALID_ARGUMENT:
            return fail(failure, pwpoly::modelInvalidFitId, "'fit': %s", message);
        case PWPOLY_MALFORMED_MODEL:
            return fail(failure, pwpoly::modelMalformedId, "Input 2 (text) is not a model: %s",
                        message);
        // A status without a case of its own is reported as internal, with the text the library or
        // the caller supplied.
        default:
            return fail(failure, pwpoly::modelInternalErrorId,
                        "Internal error in the density model (%s).", message);
    }
}

// Host memory of mxArrayToString, released with mxFree. (A host error that
// ends the call is no leak either: the host releases the call's memory.)
struct HostText {
    // Null until readText fills it. Copying is deleted because two owners would release the same
    // memory twice.
    char *text = nullptr;
    HostText() = default;
    HostText(const HostText &) = delete;
    HostText &operator=(const HostText &) = delete;
    ~HostText() { mxFree(text); }
};

// Owns one library model for the length of a scope. The library writes its result straight into
// the model member, and each early return after that releases it through the destructor.
struct ModelHandle {
    pwpolyModel *model = nullptr;
    ModelHandle() = default;
    ModelHandle(const ModelHandle &) = delete;
    ModelHandle &operator=(const ModelHandle &) = delete;
    ~ModelHandle() { pwpolyModelFree(model); }
};

// The commands read values through mxGetPr as one plain run of doubles. Sparse arrays store only
// their nonzero elements and complex ones carry imaginary parts, so neither may get past this
// test.
bool isRealDouble(const mxArray *input) {
    return mxIsDouble(input) && !mxIsComplex(input) && !mxIsSparse(input);
}

// The input's first size and the product of the others, as 2-D output sizes.
void sizesOf(const mxArray *input, mwSize &rows, mwSize &columns) {
    // For a 2 by 3 by 4 input, rows is 2 and columns is 12, because mxGetN multiplies all sizes
    // after the first. The element count stays 24, so results can be written in the input's own
    // order.
    rows = mxGetDimensions(input)[0];
    columns = static_cast<mwSize>(mxGetN(input));
}

// The position is the one the caller counts, from 1 and with the command included, so it is one
// more than the index into inputs.
bool readText(const mxArray *input, int position, const char *name, HostText &out,
              Failure &failure) {
    if (!mxIsChar(input))
        return fail(failure, pwpoly::modelBadInputId, "Input %d (%s) must be a character array.",
                    position, name);
    // The result goes into the caller's HostText at once, so it is released even if a later
    // argument of the same call is refused.
    out.text = mxArrayToString(input);
    if (!out.text) return failOutOfMemory(failure);
    return true;
}

// Checks the type only. Shape and element count are left to the caller, and an empty double array
// passes.
bool readRealArray(const mxArray *input, int position, const char *name, Failure &failure) {
    if (!isRealDouble(input))
        return fail(failure, pwpoly::modelBadInputId,
                    "Input %d (%s) must be a real, full (not sparse) double array.", position,
                    name);
    return true;
}

bool readScalar(const mxArray *input, int position, const char *name, double &value,
                Failure &failure) {
    // The count is tested before the first element is read, so an empty array is refused rather
    // than read. NaN and infinities pass, and ranges are for the caller or the library to check.
    if (!isRealDouble(input) || mxGetNumberOfElements(input) != 1)
        return fail(failure, pwpoly::modelBadInputId, "Input %d (%s) must be a real double scalar.",
                    position, name);
    value = mxGetPr(input)[0];
    return true;
}

// Reads a double that must hold a whole number, since the host's plain numbers are doubles. With
// minimum 1, the value 2.5 or 0 or NaN is refused and 3 gives 3. With infinityAsMax set, Inf gives
// 2147483647, which is how a caller asks for no limit on the order.
bool readCount(const mxArray *input, int position, const char *name, int minimum,
               bool infinityAsMax, int &count, Failure &failure) {
    double value = 0;
    if (!readScalar(input, position, name, value, failure)) return false;
    // The range is tested while the value is still a double, because converting one that does not
    // fit an int is undefined.
    if (!pwpoly::wholeNumberFrom(value, minimum, INT_MAX, infinityAsMax, count))
        return fail(failure, pwpoly::modelBadInputId,
                    "Input %d (%s) must be a whole number from %d to 2147483647%s.", position, name,
                    minimum, infinityAsMax ? ", or Inf" : "");
    return true;
}

// Fills the handle from the text. The length comes from strlen, so the text ends at its first zero
// character. The message buffer is local, which works because failStatus formats its contents into
// the failure before this returns.
bool loadModel(const char *text, ModelHandle &handle, Failure &failure) {
    char message[512] = "";
    const int status =
        pwpolyModelLoadText(text, std::strlen(text), &handle.model, message, sizeof message);
    if (status != PWPOLY_OK) return failStatus(failure, status, message);
    return true;
}

// The model's text in a string, which the caller turns into a char array
// once the model is released.
bool saveModel(const pwpolyModel *model, std::string &text, Failure &failure) {
    // The first call, without a buffer, only asks for the length, which leaves out the closing
    // zero. A length of 10 therefore needs a buffer of 11.
    const std::size_t length = pwpolyModelSaveText(model, nullptr, 0);
    try {
        // The one place here where the string grows. The exception is caught so that none leaves
        // the module through the host's C interface.
        text.assign(length + 1, '\0');
    } catch (const std::bad_alloc &) {
        return failOutOfMemory(failure);
    }
    // The second call writes the text and must report the same length again. A different one would
    // mean that the buffer does not hold the whole text.
    if (pwpolyModelSaveText(model, &text[0], text.size()) != length)
        return fail(failure, pwpoly::modelInternalErrorId,
                    "Internal error in the density model (its text changed length).");
    // Drops the closing zero from the string's size. Shrinking allocates nothing, so it can stand
    // outside the try block.
    text.resize(length);
    return true;
}

// A fit's report to the library: the host's interrupt, where the host
// offers one to a MEX call, stops it, and a call that runs for more than a
// few seconds prints its progress. GNU Octave's handler of SIGINT raises
// liboctave's octave_interrupt_state while the call runs (and acts on it
// only once the call returns); MATLAB's libut has utIsInterruptPending.
// Both are looked up in the process when the call starts, so the module
// links against neither and the stand-in hosts, which have none, poll
// nothing. (Windows: not looked up.)
class HostWatch {
public:
    // The clock starts with the object, so a watch is made just before the library call it times.
    // A steady clock keeps the seconds right even if the system time is changed meanwhile.
    HostWatch() : start_(std::chrono::steady_clock::now()) {
#if !defined(_WIN32)
        // Stays null in a process without the symbol, and report then skips this test. The
        // variable is read through a volatile pointer because a signal handler changes it while
        // the fit runs.
        octaveInterrupt_ = static_cast<volatile std::sig_atomic_t *>(
            dlsym(RTLD_DEFAULT, "octave_interrupt_state"));
        void *matlab = dlsym(RTLD_DEFAULT, "utIsInterruptPending");
        if (matlab) matlabInterrupt_ = reinterpret_cast<bool (*)()>(matlab);
#endif
        // The library gets this object's address as the context. The object must therefore stay
        // where it is until the library call returns, which is also why it cannot be copied.
        progress_ = {&HostWatch::report, this};
    }
    HostWatch(const HostWatch &) = delete;
    HostWatch &operator=(const HostWatch &) = delete;
    ~HostWatch() {
        // The progress line is rewritten in place and has no line end of its own. One is added
        // here, once, so that the host's next output, an error message included, starts on a fresh
        // line.
        if (printed_) mexPrintf("\n");
    }
    const pwpolyProgress *progress() const { return &progress_; }

private:
    // Called by the library with the share of the work done, from 0 to 1. A return of 1 asks it to
    // stop and 0 lets it go on. It is static because the library takes a plain function pointer,
    // and the context leads back to the object.
    static int report(void *context, double done) {
        HostWatch *w = static_cast<HostWatch *>(context);
        // The interrupt is tested at every report, before the time limits that apply to printing,
        // so a short call can be stopped too.
        if ((w->octaveInterrupt_ && *w->octaveInterrupt_ > 0) ||
            (w->matlabInterrupt_ && w->matlabInterrupt_()))
            return 1;
        // From 3 s on, a line at most once a second.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - w->start_).count();
        // printedAt_ starts at 0, so the first report at or after 3 s prints. If that was at 3.2
        // s, the next line waits for a report at 4.2 s or later.
        if (seconds >= 3 && seconds - w->printedAt_ >= 1) {
            // The first line starts where the cursor stands. Later ones begin with a carriage
            // return and overwrite it. A share of 0.25 is shown as 25 %.
            mexPrintf("%spwPolyDensityModel: %3.0f %% after %.0f s", w->printed_ ? "\r" : "",
                      100 * done, seconds);
            w->printed_ = true;
            w->printedAt_ = seconds;
        }
        return 0;
    }

    std::chrono::steady_clock::time_point start_;
    volatile std::sig_atomic_t *octaveInterrupt_ = nullptr;
    bool (*matlabInterrupt_)() = nullptr;
    pwpolyProgress progress_{nullptr, nullptr};
    bool printed_ = false;
    double printedAt_ = 0;
};

// Fits a density to u and returns its text. All arguments are read and checked before the library
// is called, so a bad input costs no fitting time. The model itself lives only inside the inner
// block.
bool runFit(mxArray *outputs[], const mxArray *inputs[], Failure &failure) {
    const mxArray *data = inputs[1];
    if (!readRealArray(data, 2, "u", failure)) return false;
    const mwSize *dims = mxGetDimensions(data);
    // A 1 by 5 or 5 by 1 array passes and a 3 by 2 one is refused. An empty 2-D array such as 0 by
    // 0 passes as a vector without elements, and more than two dimensions are refused even when
    // empty.
    if (mxGetNumberOfDimensions(data) > 2 ||
        (dims[0] != 1 && dims[1] != 1 && mxGetNumberOfElements(data) > 0))
        return fail(failure, pwpoly::modelBadInputId, "Input 2 (u) must be a vector.");
    int nBins = 0, maxPolyOrder = 0, nShifts = 0;
    double penalty = 0, lo = 0, hi = 0;
    // The tests run in the order of the inputs and stop at the first that fails, so the message
    // names the leftmost bad one. Only maxPolyOrder may be Inf.
    if (!readCount(inputs[2], 3, "nBins", 1, false, nBins, failure) ||
        !readScalar(inputs[3], 4, "penalty", penalty, failure) ||
        !readCount(inputs[4], 5, "maxPolyOrder", 1, true, maxPolyOrder, failure) ||
        !readCount(inputs[5], 6, "shifts", 1, false, nShifts, failure) ||
        !readScalar(inputs[6], 7, "lo", lo, failure) ||
        !readScalar(inputs[7], 8, "hi", hi, failure))
        return false;
    const auto nData = static_cast<std::size_t>(mxGetNumberOfElements(data));
    // The library takes the count as an int. This test has to come before the casts below, which
    // would otherwise change a larger count.
    if (nData > static_cast<std::size_t>(INT_MAX))
        return fail(failure, pwpoly::modelBadInputId,
                    "Input 2 (u) must have at most 2147483647 elements.");

    // Declared outside the block so that the text outlives the model it was saved from.
    std::string text;
    {
        ModelHandle handle;
        char message[512] = "";
        // Destroyed when the block ends, so the progress line is closed before the host sees the
        // result or an error.
        const HostWatch watch;
        const int status =
            pwpolyModelFitProgress(nData > 0 ? mxGetPr(data) : nullptr, static_cast<int>(nData),
                                   nBins, penalty, maxPolyOrder, nShifts, lo, hi, watch.progress(),
                                   &handle.model, message, sizeof message);
        if (status != PWPOLY_OK) return failStatus(failure, status, message);
        if (!saveModel(handle.model, text, failure)) return false;
    }
    // Only the text is left to the module now; a host that refuses the array
    // ends the call here (the Windows stand-in by longjmp, which leaves the
    // string's memory behind: a call that fails for want of memory).
    outputs[0] = mxCreateString(text.c_str());
    return true;
}

// The counterpart of runFit for components given by windows: two arrays of equal length hold each
// window's lower and upper end in place of a number of shifts. Reading, fitting, saving and
// creating the output follow the same order.
bool runFitWindows(mxArray *outputs[], const mxArray *inputs[], Failure &failure) {
    const mxArray *data = inputs[1];
    if (!readRealArray(data, 2, "x", failure)) return false;
    const mwSize *dims = mxGetDimensions(data);
    if (mxGetNumberOfDimensions(data) > 2 ||
        (dims[0] != 1 && dims[1] != 1 && mxGetNumberOfElements(data) > 0))
        return fail(failure, pwpoly::modelBadInputId, "Input 2 (x) must be a vector.");
    int nBins = 0, maxPolyOrder = 0;
    double penalty = 0, lo = 0, hi = 0;
    if (!readCount(inputs[2], 3, "nBins", 1, false, nBins, failure) ||
        !readScalar(inputs[3], 4, "penalty", penalty, failure) ||
        !readCount(inputs[4], 5, "maxPolyOrder", 1, true, maxPolyOrder, failure) ||
        !readRealArray(inputs[5], 6, "windowLo", failure) ||
        !readRealArray(inputs[6], 7, "windowHi", failure) ||
        !readScalar(inputs[7], 8, "lo", lo, failure) ||
        !readScalar(inputs[8], 9, "hi", hi, failure))
        return false;
    const auto nData = static_cast<std::size_t>(mxGetNumberOfElements(data));
    if (nData > static_cast<std::size_t>(INT_MAX))
        return fail(failure, pwpoly::modelBadInputId,
                    "Input 2 (x) must have at most 2147483647 elements.");
    const auto nWindows = static_cast<std::size_t>(mxGetNumberOfElements(inputs[5]));
    // The limit of 1024 also keeps the cast to int below in range. Only the counts are compared,
    // so a row of lower ends may go with a column of upper ends.
    if (static_cast<std::size_t>(mxGetNumberOfElements(inputs[6])) != nWindows || nWindows > 1024)
        return fail(failure, pwpoly::modelBadInputId,
                    "Inputs 6 and 7 (windowLo, windowHi) must have the same number of elements, "
                    "at most 1024.");

    std::string text;
    {
        ModelHandle handle;
        char message[512] = "";
        const HostWatch watch;
        const int status = pwpolyModelFitWindowsProgress(
            nData > 0 ? mxGetPr(data) : nullptr, static_cast<int>(nData), nBins, penalty,
            maxPolyOrder, static_cast<int>(nWindows), nWindows > 0 ? mxGetPr(inputs[5]) : nullptr,
            nWindows > 0 ? mxGetPr(inputs[6]) : nullptr, lo, hi, watch.progress(), &handle.model,
            message, sizeof message);
        if (status != PWPOLY_OK) return failStatus(failure, status, message);
        if (!saveModel(handle.model, text, failure)) return false;
    }
    outputs[0] = mxCreateString(text.c_str());
    return true;
}

// Loads two models, mixes them with the given shares and returns the text of the result. The
// shares are only read as scalars here, and whether their values are acceptable is for
// pwpolyModelMix to decide.
bool runMix(mxArray *outputs[], const mxArray *inputs[], Failure &failure) {
    HostText first, second;
    double shares[2] = {0, 0};
    if (!readText(inputs[1], 2, "text1", first, failure) ||
        !readScalar(inputs[2], 3, "share1", shares[0], failure) ||
        !readText(inputs[3], 4, "text2", second, failure) ||
        !readScalar(inputs[4], 5, "share2", shares[1], failure))
        return false;
    std::string saved;
    {
        // Three handles in one block: if the second text fails to load, the first model is still
        // released, and after success all three are gone before the output is created.
        ModelHandle a, b, mixed;
        if (!loadModel(first.text, a, failure) || !loadModel(second.text, b, failure)) return false;
        const pwpolyModel *parts[2] = {a.model, b.model};
        char message[512] = "";
        const int status = pwpolyModelMix(parts, shares, 2, &mixed.model, message, sizeof message);
        // Caught before failStatus, which would report a bad share as a failure of 'fit'.
        if (status == PWPOLY_INVALID_ARGUMENT)
            return fail(failure, pwpoly::modelBadInputId, "'mix': %s.", message);
        if (status != PWPOLY_OK) return failStatus(failure, status, message);
        if (!saveModel(mixed.model, saved, failure)) return false;
    }
    outputs[0] = mxCreateString(saved.c_str());
    return true;
}

// Adds the atoms one by one to a single loaded model and saves it once at the end. Because the
// model is private to this call, a refused atom leaves no partial result: the call fails and the
// caller's text is unchanged.
bool runAddAtoms(mxArray *outputs[], const mxArray *inputs[], Failure &failure) {
    HostText text;
    if (!readText(inputs[1], 2, "text", text, failure) ||
        !readRealArray(inputs[2], 3, "at", failure) ||
        !readRealArray(inputs[3], 4, "mass", failure))
        return false;
    const auto n = static_cast<std::size_t>(mxGetNumberOfElements(inputs[2]));
    if (static_cast<std::size_t>(mxGetNumberOfElements(inputs[3])) != n)
        return fail(failure, pwpoly::modelBadInputId,
                    "Inputs 3 and 4 (at, mass) must have the same number of elements.");
    std::string saved;
    {
        ModelHandle handle;
        if (!loadModel(text.text, handle, failure)) return false;
        // With no atoms the loop does nothing and the result is the loaded model saved again.
        for (std::size_t i = 0; i < n; ++i) {
            char message[512] = "";
            const int status = pwpolyModelAddAtom(handle.model, mxGetPr(inputs[2])[i],
                                                  mxGetPr(inputs[3])[i], message, sizeof message);
            // The message counts atoms from 1 as the host does, so a failure at i = 0 is reported
            // as atom 1.
            if (status == PWPOLY_INVALID_ARGUMENT)
                return fail(failure, pwpoly::modelBadInputId, "Atom %d: %s.",
                            static_cast<int>(i + 1), message);
            if (status != PWPOLY_OK) return failStatus(failure, status, message);
        }
        if (!saveModel(handle.model, saved, failure)) return false;
    }
    outputs[0] = mxCreateString(saved.c_str());
    return true;
}

// Scores each penalty by cross-validation. No model is loaded or returned, and the library writes
// one score per penalty straight into the output. At least two folds are asked for, and u may have
// any shape here because only its element count is used.
bool runCrossValidate(mxArray *outputs[], const mxArray *inputs[], Failure &failure) {
    const mxArray *data = inputs[1];
    if (!readRealArray(data, 2, "u", failure)) return false;
    int nBins = 0, maxPolyOrder = 0, folds = 0;
    if (!readCount(inputs[2], 3, "nBins", 1, false, nBins, failure) ||
        !readCount(inputs[3], 4, "maxPolyOrder", 1, true, maxPolyOrder, failure) ||
        !readCount(inputs[4], 5, "folds", 2, false, folds, failure) ||
        !readRealArray(inputs[5], 6, "penalties", failure))
        return false;
    const auto nData = static_cast<std::size_t>(mxGetNumberOfElements(data));
    const auto nPenalties = static_cast<std::size_t>(mxGetNumberOfElements(inputs[5]));
    if (nData > static_cast<std::size_t>(INT_MAX) || nPenalties > 64)
        return fail(failure, pwpoly::modelBadInputId,
                    "Inputs 2 and 6 (u, penalties) must have at most 2147483647 and 64 elements.");
    mwSize rows = 0, columns = 0;
    // The scores take the shape of the penalties, so a row of 5 penalties gives a row of 5 scores.
    sizesOf(inputs[5], rows, columns);
    // Created before the long computation, so a host without memory for it ends the call before
    // any work is done.
    mxArray *out = mxCreateDoubleMatrix(rows, columns, mxREAL);
    outputs[0] = out;
    char message[512] = "";
    int status = PWPOLY_OK;
    {
        // The block ends the watch before the status is looked at, and so closes a printed
        // progress line first.
        const HostWatch watch;
        status = pwpolyModelCrossValidateProgress(
            nData > 0 ? mxGetPr(data) : nullptr, static_cast<int>(nData), nBins, maxPolyOrder,
            folds, nPenalties > 0 ? mxGetPr(inputs[5]) : nullptr, static_cast<int>(nPenalties),
            nPenalties > 0 ? mxGetPr(out) : nullptr, watch.progress(), message, sizeof message);
    }
    if (status == PWPOLY_INVALID_ARGUMENT)
        return fail(failure, pwpoly::modelBadInputId, "'cvscores': %s.", message);
    if (status != PWPOLY_OK) return failStatus(failure, status, message);
    return true;
}

// Evaluates one named function of the model at each point. The name is resolved first, since a
// wrong one can be refused without creating an array or loading the model.
bool runEval(mxArray *outputs[], const mxArray *inputs[], Failure &failure) {
    HostText text, which;
    if (!readText(inputs[1], 2, "text", text, failure) ||
        !readText(inputs[2], 3, "which", which, failure) ||
        !readRealArray(inputs[3], 4, "points", failure))
        return false;
    const int function = pwpoly::modelFunctionNamed(which.text);
    if (function < 0)
        return fail(failure, pwpoly::modelBadFunctionId, "Input 3 (which) must be %s, not '%s'.",
                    pwpoly::modelFunctionList, which.text);
    mwSize rows = 0, columns = 0;
    sizesOf(inputs[3], rows, columns);
    mxArray *out = mxCreateDoubleMatrix(rows, columns, mxREAL);
    // The array is made while no model is held, so a host that ends the call for want of memory
    // leaves none behind. The library then writes into it directly, without a copy.
    outputs[0] = out;

    ModelHandle handle;
    if (!loadModel(text.text, handle, failure)) return false;
    const auto n = static_cast<std::size_t>(mxGetNumberOfElements(inputs[3]));
    // Tested only after the model is loaded, so a malformed text is reported even when there are
    // no points.
    if (n == 0) return true;
    const int status =
        pwpolyModelEvaluate(handle.model, function, mxGetPr(inputs[3]), n, mxGetPr(out));
    if (status != PWPOLY_OK) return failStatus(failure, status, "evaluate");
    return true;
}

// Integrates from a to b, element by element, where either end may be a single value that serves
// for all the others.
bool runIntegrate(mxArray *outputs[], const mxArray *inputs[], Failure &failure) {
    HostText text;
    if (!readText(inputs[1], 2, "text", text, failure) ||
        !readRealArray(inputs[2], 3, "a", failure) || !readRealArray(inputs[3], 4, "b", failure))
        return false;
    const auto nA = static_cast<std::size_t>(mxGetNumberOfElements(inputs[2]));
    const auto nB = static_cast<std::size_t>(mxGetNumberOfElements(inputs[3]));
    // Counts of 4 and 4, 1 and 4, or 4 and 1 pass, and 3 and 4 do not. A scalar with an empty
    // array passes too and gives an empty result.
    if (nA != nB && nA != 1 && nB != 1)
        return fail(failure, pwpoly::modelBadInputId,
                    "Inputs 3 (a) and 4 (b) must have the same number of elements, or one of "
                    "them one element.");
    // The shape of the longer one; a scalar end is repeated.
    const mxArray *shape = (nA == 1 && nB != 1) ? inputs[3] : inputs[2];
    mwSize rows = 0, columns = 0;
    sizesOf(shape, rows, columns);
    mxArray *out = mxCreateDoubleMatrix(rows, columns, mxREAL);
    outputs[0] = out;

    ModelHandle handle;
    if (!loadModel(text.text, handle, failure)) return false;
    // The count of the array that shape points to. With nA = 1 and nB = 0 it is 0, and with nA = 4
    // and nB = 1 it is 4.
    const std::size_t n = nA == 1 ? nB : nA;
    if (n == 0) return true;
    const double *a = mxGetPr(inputs[2]);
    const double *b = mxGetPr(inputs[3]);
    if (nA == nB) {
        pwpolyModelIntegrate(handle.model, a, b, n, mxGetPr(out));
        return true;
    }
    // Reached only when exactly one end is a scalar. The library wants two arrays of n values, so
    // the scalar is written out n times: a = 0 with three values of b becomes 0, 0, 0.
    std::vector<double> repeated;
    try {
        repeated.assign(n, nA == 1 ? a[0] : b[0]);
    } catch (const std::bad_alloc &) {
        return failOutOfMemory(failure);
    }
    pwpolyModelIntegrate(handle.model, nA == 1 ? repeated.data() : a, nB == 1 ? repeated.data() : b,
                         n, mxGetPr(out));
    return true;
}

// Draws n values as a column. The generator is local and seeded anew from the input, so no random
// state is carried from one call to the next.
bool runDraw(mxArray *outputs[], const mxArray *inputs[], Failure &failure) {
    HostText text;
    int n = 0;
    double seedValue = 0;
    std::uint64_t seed = 0;
    if (!readText(inputs[1], 2, "text", text, failure) ||
        !readCount(inputs[2], 3, "n", 0, false, n, failure) ||
        !readScalar(inputs[3], 4, "seed", seedValue, failure))
        return false;
    // The seed arrives as a double and is checked before it becomes an integer, so negative,
    // fractional and NaN seeds are refused here.
    if (!pwpoly::seedFrom(seedValue, seed))
        return fail(failure, pwpoly::modelBadInputId,
                    "Input 4 (seed) must be a whole number from 0 to 2^53.");
    mxArray *out = mxCreateDoubleMatrix(static_cast<mwSize>(n), 1, mxREAL);
    outputs[0] = out;

    ModelHandle handle;
    if (!loadModel(text.text, handle, failure)) return false;
    pwpolyGenerator generator;
    pwpolyGeneratorSeed(&generator, seed);
    // For n = 0 the result is the 0 by 1 matrix made above, and the text has still been validated
    // by loading it.
    if (n > 0) pwpolyModelDraw(handle.model, &generator, static_cast<std::size_t>(n), mxGetPr(out));
    return true;
}

// The model's pieces in plain arrays, copied out before the model is released.
struct PieceTable {
    // These tables are stored row by row, which suits appending. The host stores matrices by
    // column, so runPieces transposes those with more than one column.
    std::vector<double> rows;          // component, left, right, order, scale per piece
    // Has no index of its own: each piece's order tells how many belong to it. With orders 2 and
    // 3, the first piece has elements 0 and 1 and the second has 2 to 4.
    std::vector<double> coefficients;  // every piece's, one after the other
    std::vector<double> shifts;
    std::vector<double> windows;  // per component: window lo, hi, weight, share
    std::vector<double> atoms;    // per atom: position, mass
    pwpolyModelInfo info{};
};

// Copies whatever 'pieces' can return, whether or not the caller asked for it. One try block
// covers the appends, so running out of memory part-way gives an ordinary failure and the caller
// drops the half-filled table.
bool readPieces(const pwpolyModel *model, PieceTable &table, Failure &failure) {
    table.info = pwpolyModelGetInfo(model);
    try {
        // One pass per component, so shifts gets one value and windows four values each time. The
        // transposing of windows in runPieces relies on these two staying in step.
        for (int k = 0; k < table.info.nShifts; ++k) {
            table.shifts.push_back(pwpolyModelShift(model, k));
            double window[4];
            pwpolyModelWindow(model, k, &window[0], &window[1], &window[2]);
            pwpolyModelShare(model, k, &window[3]);
            table.windows.insert(table.windows.end(), window, window + 4);
            const int count = pwpolyModelPieceCount(model, k);
            for (int i = 0; i < count; ++i) {
                pwpolyPiece piece{};
                if (pwpolyModelGetPiece(model, k, i, &piece) != PWPOLY_OK)
                    return fail(failure, pwpoly::modelInternalErrorId,
                                "Internal error in the density model (piece %d of %d).", i, k);
                // The component number is stored from 1, as the host counts, while k runs from 0.
                // All five entries become doubles because they share one matrix.
                const double row[5] = {static_cast<double>(k + 1), piece.left, piece.right,
                                       static_cast<double>(piece.order), piece.scale};
                table.rows.insert(table.rows.end(), row, row + 5);
                // Copied at once, so the table holds values and no pointers into the model, which
                // the caller releases next.
                table.coefficients.insert(table.coefficients.end(), piece.coefficients,
                                          piece.coefficients + piece.order);
            }
        }
        for (int k = 0; k < pwpolyModelAtomCount(model); ++k) {
            double atom[2];
            pwpolyModelGetAtom(model, k, &atom[0], &atom[1]);
            table.atoms.insert(table.atoms.end(), atom, atom + 2);
        }
    } catch (const std::bad_alloc &) {
        return failOutOfMemory(failure);
    }
    return true;
}

// The values must already be in column order, since they are copied as one block.
mxArray *newMatrix(mwSize rows, mwSize columns, const double *values) {
    mxArray *array = mxCreateDoubleMatrix(rows, columns, mxREAL);
    // An empty vector may give a null data pointer, which memcpy must not be handed even for a
    // size of 0.
    if (rows > 0 && columns > 0)
        std::memcpy(
            mxGetPr(array), values,
            sizeof(double) * static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    return array;
}

// Works in two stages: the model is copied into plain vectors and released, then the vectors
// become host arrays. It is the one command that needs nOutputs, since it can fill up to six.
bool runPieces(int nOutputs, mxArray *outputs[], const mxArray *inputs[], Failure &failure) {
    HostText text;
    if (!readText(inputs[1], 2, "text", text, failure)) return false;
    PieceTable table;
    {
        ModelHandle handle;
        if (!loadModel(text.text, handle, failure)) return false;
        if (!readPieces(handle.model, table, failure)) return false;
    }
    // The pieces' rows, transposed into column-major storage.
    const std::size_t nPieces = table.rows.size() / 5;
    std::vector<double> columns;
    try {
        columns.resize(table.rows.size());
    } catch (const std::bad_alloc &) {
        return failOutOfMemory(failure);
    }
    // Element (i, j) moves from i * 5 + j to j * nPieces + i. With 2 pieces, the order of the
    // second (i = 1, j = 3) goes from index 8 to index 7.
    for (std::size_t i = 0; i < nPieces; ++i)
        for (std::size_t j = 0; j < 5; ++j) columns[j * nPieces + i] = table.rows[i * 5 + j];
    const pwpolyModelInfo &info = table.info;
    // The host sees these by position alone, so changing the order would change what existing
    // callers read.
    const double infoRow[7] = {info.lo,
                               info.hi,
                               static_cast<double>(info.nData),
                               static_cast<double>(info.nBins),
                               info.penalty,
                               static_cast<double>(info.maxPolyOrder),
                               static_cast<double>(info.nShifts)};
    // As in 'fit', only plain vectors are left when the host is asked for arrays.
    outputs[0] = newMatrix(static_cast<mwSize>(nPieces), 5, columns.data());
    if (nOutputs > 1)
        outputs[1] =
            newMatrix(static_cast<mwSize>(table.coefficients.size()), 1, table.coefficients.data());
    if (nOutputs > 2) outputs[2] = newMatrix(1, 7, infoRow);
    if (nOutputs > 3)
        outputs[3] = newMatrix(1, static_cast<mwSize>(table.shifts.size()), table.shifts.data());
    if (nOutputs > 4) {
        // One row per component: lo, hi, weight, share.
        const std::size_t S = table.shifts.size();
        // Four values per component, moved from rows to columns. With S = 3, the share of the
        // second component (k = 1, j = 3) goes from index 7 to index 10.
        std::vector<double> windowColumns(4 * S);
        for (std::size_t k = 0; k < S; ++k)
            for (std::size_t j = 0; j < 4; ++j) windowColumns[j * S + k] = table.windows[k * 4 + j];
        outputs[4] = newMatrix(static_cast<mwSize>(S), 4, windowColumns.data());
    }
    if (nOutputs > 5) {
        // One row per atom: position, mass.
        const std::size_t K = table.atoms.size() / 2;
        // Two values per atom. A model without atoms gives K = 0 and an empty 0 by 2 matrix.
        std::vector<double> atomColumns(2 * K);
        for (std::size_t k = 0; k < K; ++k)
            for (std::size_t j = 0; j < 2; ++j) atomColumns[j * K + k] = table.atoms[k * 2 + j];
        outputs[5] = newMatrix(static_cast<mwSize>(K), 2, atomColumns.data());
    }
    return true;
}

// Checks the call as a whole and then hands it on. The command must be known before the counts can
// be tested, since the allowed counts stand in its table entry. After these tests the run
// functions may index inputs and outputs without looking at the counts again.
bool runCall(int nOutputs, mxArray *outputs[], int nInputs, const mxArray *inputs[],
             Failure &failure) {
    if (nInputs < 1 || !mxIsChar(inputs[0]))
        return fail(failure, pwpoly::modelBadCommandId, "Input 1 (command) must be %s.",
                    pwpoly::modelCommandList);
    // Points into a constant table and not into the name, so it stays valid after the block has
    // released the host's text.
    const ModelCommandEntry *entry = nullptr;
    {
        HostText name;
        if (!readText(inputs[0], 1, "command", name, failure)) return false;
        entry = &pwpoly::modelCommandNamed(name.text);
        if (entry->command == ModelCommand::Unknown)
            return fail(failure, pwpoly::modelBadCommandId,
                        "Input 1 (command) must be %s, not '%s'.", pwpoly::modelCommandList,
                        name.text);
    }
    // The count includes the command itself: 'draw' takes 4, the command, text, n and seed. It
    // must match exactly, as there are no optional inputs.
    if (nInputs != entry->nInputs)
        return fail(failure, pwpoly::modelBadCallId, "'%s' takes %d inputs: %s", entry->name,
                    entry->nInputs, entry->synopsis);
    // Asking for no output is allowed. The message ends with the synopsis, so the caller sees the
    // right form of the call.
    if (nOutputs > entry->maxOutputs)
        return fail(failure, pwpoly::modelBadCallId, "'%s' gives at most %d output%s: %s",
                    entry->name, entry->maxOutputs, entry->maxOutputs == 1 ? "" : "s",
                    entry->synopsis);
    switch (entry->command) {
        case ModelCommand::Fit:
            return runFit(outputs, inputs, failure);
        case ModelCommand::FitWindows:
            return runFitWindows(outputs, inputs, failure);
        case ModelCommand::Mix:
            return runMix(outputs, inputs, failure);
        case ModelCommand::AddAtoms:
            return runAddAtoms(outputs, inputs, failure);
        case ModelCommand::CrossValidate:
            return runCrossValidate(outputs, inputs, failure);
        case ModelCommand::Eval:
            return runEval(outputs, inputs, failure);
        case ModelCommand::Integrate:
            return runIntegrate(outputs, inputs, failure);
        case ModelCommand::Draw:
            return runDraw(outputs, inputs, failure);
        case ModelCommand::Pieces:
            return runPieces(nOutputs, outputs, inputs, failure);
        // Already refused above, so this case only completes the switch. It leads to the internal
        // error below.
        case ModelCommand::Unknown:
            break;
    }
    return fail(failure, pwpoly::modelInternalErrorId, "Internal error: no such command.");
}

}  // namespace

extern "C" void mexFunction(int nOutputs, mxArray *outputs[], int nInputs,
                            const mxArray *inputs[]) {
    Failure failure;
    // The message is passed as an argument and not as the format, because it may quote the
    // caller's text, and a per cent sign in that must stay a plain character.
    if (!runCall(nOutputs, outputs, nInputs, inputs, failure))
        mexErrMsgIdAndTxt(failure.id, "%s", failure.message);
}
