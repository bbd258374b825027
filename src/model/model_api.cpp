// The C boundary of the model: arguments checked, exceptions stopped here.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "atoms.h"
#include "cross_validation.h"
#include "generator.h"
#include "mixture.h"
#include "model.h"
#include "model_fit.h"
#include "model_functions.h"
#include "model_text.h"
#include "pwpolydensity_model.h"

namespace {

// Copies as much of text as fits and ends it with a zero byte: with size 4, "cancelled" becomes
// "can". A null message or size 0 means that the caller wants no message, and nothing is written.
void setMessage(char *message, size_t size, const std::string &text) {
    if (!message || size == 0) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
}

// Runs body, which returns a result code; memory that runs out, or anything
// else thrown, ends here as a code and a message.
template <typename Body>
int guarded(char *message, size_t messageSize, Body body) {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        setMessage(message, messageSize, "out of memory");
        return PWPOLY_OUT_OF_MEMORY;
    } catch (const pwpoly::Cancelled &) {
        // Has a code of its own so that a caller can tell a fit that was stopped from one that
        // failed.
        setMessage(message, messageSize, "cancelled");
        return PWPOLY_CANCELLED;
    } catch (...) {
        setMessage(message, messageSize, "internal error");
        return PWPOLY_INTERNAL_ERROR;
    }
}

// Null for a null model or an index out of range, which each caller turns into its own failure
// value. k is tested for being negative before the cast, which would make it a huge index. The
// pointer leads into the model and lasts no longer than the model does.
const pwpoly::model::Component *componentOf(const pwpolyModel *model, int k) {
    if (!model || k < 0 || static_cast<size_t>(k) >= model->model.components.size()) return nullptr;
    return &model->model.components[static_cast<size_t>(k)];
}

// The C boundary of a fit: the message cleared, the model pointer checked
// and nulled, the arguments checked (check fills the reason), then the fit
// into a new model that is released if it throws.
template <typename Check, typename Fit>
int fitGuarded(pwpolyModel **model, char *message, size_t messageSize, Check check, Fit fit) {
    // Cleared first, so that a successful call leaves an empty message and not the text of an
    // earlier failure.
    setMessage(message, messageSize, "");
    if (!model) {
        setMessage(message, messageSize, "model must not be null");
        return PWPOLY_INVALID_ARGUMENT;
    }
    *model = nullptr;
    // The check runs under guarded as well as the fit, because building a reason can itself run
    // out of memory.
    return guarded(message, messageSize, [&] {
        std::string reason;
        if (!check(reason)) {
            setMessage(message, messageSize, reason);
            return PWPOLY_INVALID_ARGUMENT;
        }
        // The parentheses value-initialise the handle, so plain fields without an initialiser,
        // such as scale-free numbers in info, start at zero rather than undefined.
        pwpolyModel *fitted = new pwpolyModel();
        try {
            fit(fitted->model);
        } catch (...) {
            // The handle is released here, and the exception goes on to guarded, which turns it
            // into a code. *model is still null at that point.
            delete fitted;
            throw;
        }
        *model = fitted;
        // *model is set only after fit has returned, so the caller sees either null or a finished
        // model that it must release with pwpolyModelFree.
        return PWPOLY_OK;
    });
}

// The caller's progress as the estimator polls it; null without one.
struct Sink {
    // The sink lives inside this object and get() hands out its address, so a Sink must outlast
    // the fit that polls it. The functions below keep it as a local for the whole call.
    pwpoly::ProgressSink sink{nullptr, nullptr};
    explicit Sink(const pwpolyProgress *progress) {
        if (progress) sink = {progress->report, progress->context};
    }
    // Also null for a progress without its report; progressUsable is what refuses that case, so it
    // has to run before the fit.
    const pwpoly::ProgressSink *get() const { return sink.report ? &sink : nullptr; }
};

// A progress without its report is a caller's mistake.
bool progressUsable(const pwpolyProgress *progress, std::string &reason) {
    // A null progress is fine and means that nobody is listening.
    if (progress && !progress->report) {
        reason = "progress->report must not be null";
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

// Runs a fit in two steps through fitGuarded: the first lambda accepts or refuses the arguments,
// the second fills the new model. Both capture by reference, which holds because fitGuarded calls
// them before it returns.
int pwpolyModelFitProgress(const double *unitData, int nData, int nBins, double penalty,
                           int maxPolyOrder, int nShifts, double lo, double hi,
                           const pwpolyProgress *progress, pwpolyModel **model, char *message,
                           size_t messageSize) {
    const Sink sink(progress);
    return fitGuarded(
        model, message, messageSize,
        [&](std::string &reason) {
            // The progress is tested first, and && stops there, so the reason given is that of the
            // first failed check.
            return progressUsable(progress, reason) &&
                   pwpoly::model::checkFitArguments(unitData, nData, nBins, penalty, maxPolyOrder,
                                                    nShifts, lo, hi, reason);
        },
        [&](pwpoly::model::Model &m) {
            pwpoly::model::fitModel(unitData, nData, nBins, penalty, maxPolyOrder, nShifts, lo, hi,
                                    m, sink.get());
        });
}

int pwpolyModelFit(const double *unitData, int nData, int nBins, double penalty, int maxPolyOrder,
                   int nShifts, double lo, double hi, pwpolyModel **model, char *message,
                   size_t messageSize) {
    return pwpolyModelFitProgress(unitData, nData, nBins, penalty, maxPolyOrder, nShifts, lo, hi,
                                  nullptr, model, message, messageSize);
}

int pwpolyModelFitWindows(const double *data, int nData, int nBins, double penalty,
                          int maxPolyOrder, int nWindows, const double *windowLo,
                          const double *windowHi, double lo, double hi, pwpolyModel **model,
                          char *message, size_t messageSize) {
    return pwpolyModelFitWindowsProgress(data, nData, nBins, penalty, maxPolyOrder, nWindows,
                                         windowLo, windowHi, lo, hi, nullptr, model, message,
                                         messageSize);
}

int pwpolyModelFitWindowsProgress(const double *data, int nData, int nBins, double penalty,
                                  int maxPolyOrder, int nWindows, const double *windowLo,
                                  const double *windowHi, double lo, double hi,
                                  const pwpolyProgress *progress, pwpolyModel **model,
                                  char *message, size_t messageSize) {
    const Sink sink(progress);
    // The status is kept rather than returned, because the weights can only be judged once the
    // windows have been fitted.
    const int status = fitGuarded(
        model, message, messageSize,
        [&](std::string &reason) {
            return progressUsable(progress, reason) &&
                   pwpoly::model::checkWindowArguments(data, nData, nBins, penalty, maxPolyOrder,
                                                       nWindows, windowLo, windowHi, lo, hi,
                                                       reason);
        },
        [&](pwpoly::model::Model &m) {
            pwpoly::model::fitWindows(data, nData, nBins, penalty, maxPolyOrder, nWindows, windowLo,
                                      windowHi, lo, hi, m, sink.get());
        });
    // Past this line *model is a finished model, which the loop may read and must release if it
    // refuses it.
    if (status != PWPOLY_OK) return status;
    // A window whose fit has no mass inside the support cannot be weighted.
    for (size_t k = 0; k < (*model)->model.components.size(); ++k) {
        // The weight is 1 over a mass, so a mass of 0 makes it infinite and a negative one makes
        // it negative; a NaN fails w > 0.
        const double w = (*model)->model.components[k].weight;
        if (!(w > 0 && std::isfinite(w))) {
            // fitGuarded has already handed the model over, so it is freed here and the caller's
            // pointer nulled, as after any other failure.
            pwpolyModelFree(*model);
            *model = nullptr;
            setMessage(message, messageSize,
                       "window " + std::to_string(k) +
                           ": its estimate has no positive mass inside the support");
            return PWPOLY_INVALID_ARGUMENT;
        }
    }
    return PWPOLY_OK;
}

int pwpolyModelMix(const pwpolyModel *const *parts, const double *shares, int nParts,
                   pwpolyModel **model, char *message, size_t messageSize) {
    // Declared outside the lambdas because the check fills it and the fit reads it. It holds
    // pointers into the caller's handles and owns none of them.
    std::vector<const pwpoly::model::Model *> models;
    return fitGuarded(
        model, message, messageSize,
        [&](std::string &reason) {
            // The array is read only when the count is in range; otherwise models stays empty and
            // checkMixture refuses the count before it looks at an entry. A null handle is kept as
            // null, so that checkMixture can name the part.
            if (parts && nParts > 0 && nParts <= pwpoly::model::kMaxParts)
                for (int p = 0; p < nParts; ++p)
                    models.push_back(parts[p] ? &parts[p]->model : nullptr);
            // A null parts is passed on as null, since models.data() would hide it from the check.
            return pwpoly::model::checkMixture(parts ? models.data() : nullptr, shares, nParts,
                                               reason);
        },
        [&](pwpoly::model::Model &m) {
            // mixModels copies the components, so the caller may free the parts once this call has
            // returned.
            pwpoly::model::mixModels(models.data(), shares, nParts, m);
        });
}

int pwpolyModelCrossValidate(const double *unitData, int nData, int nBins, int maxPolyOrder,
                             int nFolds, const double *penalties, int nPenalties, double *scores,
                             char *message, size_t messageSize) {
    return pwpolyModelCrossValidateProgress(unitData, nData, nBins, maxPolyOrder, nFolds, penalties,
                                            nPenalties, scores, nullptr, message, messageSize);
}

int pwpolyModelCrossValidateProgress(const double *unitData, int nData, int nBins, int maxPolyOrder,
                                     int nFolds, const double *penalties, int nPenalties,
                                     double *scores, const pwpolyProgress *progress, char *message,
                                     size_t messageSize) {
    // fitGuarded does not apply here: the result goes into the caller's scores array and no model
    // is made.
    setMessage(message, messageSize, "");
    const Sink sink(progress);
    return guarded(message, messageSize, [&] {
        std::string reason;
        if (!scores) reason = "scores must not be null";
        // A reason already set ends the chain, so a later check cannot replace it.
        // checkCrossValidation comes last and its success is what lets the scoring run.
        if (!reason.empty() || !progressUsable(progress, reason) ||
            !pwpoly::model::checkCrossValidation(unitData, nData, nBins, maxPolyOrder, nFolds,
                                                 penalties, nPenalties, reason)) {
            setMessage(message, messageSize, reason);
            return PWPOLY_INVALID_ARGUMENT;
        }
        // Each score is written when its candidate is done. If the call is cancelled or fails
        // midway, the earlier entries of scores are filled and the later ones untouched.
        pwpoly::model::crossValidationScores(unitData, nData, nBins, maxPolyOrder, nFolds,
                                             penalties, nPenalties, scores, sink.get());
        return PWPOLY_OK;
    });
}

// The components of a model that is no mixture count equally: with 4 of them each has a share of
// 0.25.
int pwpolyModelShare(const pwpolyModel *model, int component, double *share) {
    const pwpoly::model::Component *c = componentOf(model, component);
    // A component that was found proves that the model is not null and that its component count is
    // at least 1, so the division below has no zero divisor.
    if (!c || !share) return PWPOLY_INVALID_ARGUMENT;
    *share =
        model->model.mixture ? c->share : 1.0 / static_cast<double>(model->model.components.size());
    return PWPOLY_OK;
}

int pwpolyModelWindow(const pwpolyModel *model, int component, double *windowLo, double *windowHi,
                      double *weight) {
    const pwpoly::model::Component *c = componentOf(model, component);
    if (!c || !windowLo || !windowHi || !weight) return PWPOLY_INVALID_ARGUMENT;
    // Without windows of its own a component covers the whole support, so the support's ends and
    // weight 1 are reported instead of the component's fields.
    const bool own = model->model.windowed;
    *windowLo = own ? c->windowLo : model->model.info.lo;
    *windowHi = own ? c->windowHi : model->model.info.hi;
    *weight = own ? c->weight : 1.0;
    return PWPOLY_OK;
}

// Changes the model in place, and continuousShare with it, so densities and quantiles read before
// the call no longer describe the model. A refused atom leaves the model as it was.
int pwpolyModelAddAtom(pwpolyModel *model, double at, double mass, char *message,
                       size_t messageSize) {
    setMessage(message, messageSize, "");
    if (!model) {
        setMessage(message, messageSize, "model must not be null");
        return PWPOLY_INVALID_ARGUMENT;
    }
    return guarded(message, messageSize, [&] {
        std::string reason;
        if (pwpoly::model::addAtom(model->model, at, mass, reason)) return PWPOLY_OK;
        setMessage(message, messageSize, reason);
        return PWPOLY_INVALID_ARGUMENT;
    });
}

// 0 stands both for a null model and for one without atoms.
int pwpolyModelAtomCount(const pwpolyModel *model) {
    return model ? static_cast<int>(model->model.atoms.size()) : 0;
}

// Indices follow the atoms' positions, not the order of adding: a new atom to the left moves the
// later ones up by one. On failure at and mass are not written.
int pwpolyModelGetAtom(const pwpolyModel *model, int index, double *at, double *mass) {
    if (!model || !at || !mass || index < 0 ||
        static_cast<size_t>(index) >= model->model.atoms.size())
        return PWPOLY_INVALID_ARGUMENT;
    *at = model->model.atoms[static_cast<size_t>(index)].at;
    *mass = model->model.atoms[static_cast<size_t>(index)].mass;
    return PWPOLY_OK;
}

// Null is allowed, as delete ignores it. Coefficient pointers obtained from pwpolyModelGetPiece
// end with the model.
void pwpolyModelFree(pwpolyModel *model) { delete model; }

// Returns a struct by value and has no error code, so a null model shows as NAN and zero fields.
pwpolyModelInfo pwpolyModelGetInfo(const pwpolyModel *model) {
    if (!model) return pwpolyModelInfo{NAN, NAN, 0, 0, NAN, 0, 0};
    return model->model.info;
}

// NAN marks a null model or an unknown component; a shift of 0 is a valid answer.
double pwpolyModelShift(const pwpolyModel *model, int component) {
    const pwpoly::model::Component *c = componentOf(model, component);
    return c ? c->shift : NAN;
}

int pwpolyModelPieceCount(const pwpolyModel *model, int component) {
    const pwpoly::model::Component *c = componentOf(model, component);
    return c ? static_cast<int>(c->pieces.size()) : 0;
}

// Fills piece without copying its series. On a failed check piece is left as it was.
int pwpolyModelGetPiece(const pwpolyModel *model, int component, int index, pwpolyPiece *piece) {
    const pwpoly::model::Component *c = componentOf(model, component);
    if (!c || !piece || index < 0 || static_cast<size_t>(index) >= c->pieces.size())
        return PWPOLY_INVALID_ARGUMENT;
    const pwpoly::model::Piece &p = c->pieces[static_cast<size_t>(index)];
    piece->left = p.left;
    piece->right = p.right;
    piece->order = p.order;
    // Points into the model's own array, where first is the place of this piece's coefficient 0.
    // The caller must not free it, nor use it after the model is gone.
    piece->coefficients = c->coefficients.data() + p.first;
    // The scale belongs to the component, so all its pieces report the same one.
    piece->scale = c->scale;
    return PWPOLY_OK;
}

// Applies one function to n points, one by one. Each point is read before its result is stored, so
// out may be the same array as points.
int pwpolyModelEvaluate(const pwpolyModel *model, int which, const double *points, size_t n,
                        double *out) {
    namespace pm = pwpoly::model;
    // With n = 0 the arrays may be null. The range test on which also matters for the switch,
    // whose default takes whatever code has no case of its own.
    if (!model || which < PWPOLY_PDF || which > PWPOLY_ISF || (n > 0 && (!points || !out)))
        return PWPOLY_INVALID_ARGUMENT;
    const pm::Model &m = model->model;
    for (size_t i = 0; i < n; ++i) {
        const double x = points[i];
        double y = 0;
        switch (which) {
            case PWPOLY_PDF:
                y = pm::density(m, x);
                break;
            case PWPOLY_LOGPDF: {
                const double f = pm::density(m, x);
                // A density of 0 gives -INFINITY without calling log, and f != f is true only for
                // NaN, which is passed on instead of looking like an empty place.
                y = f > 0 ? std::log(f) : (f != f ? f : -INFINITY);
                break;
            }
            case PWPOLY_CDF:
                y = pm::cdf(m, x);
                break;
            case PWPOLY_SF:
                y = pm::survival(m, x);
                break;
            case PWPOLY_CUMHAZARD: {
                const double s = pm::survival(m, x);
                // The cumulative hazard is -log of the survival: 0.5 gives about 0.693. Where
                // nothing survives it is INFINITY, and a NaN is passed on.
                y = s > 0 ? -std::log(s) : (s != s ? s : INFINITY);
                break;
            }
            case PWPOLY_PPF:
                y = pm::quantile(m, x);
                break;
            // Serves PWPOLY_ISF. A new code inside the accepted range would land here too unless
            // it gets its own case.
            default:
                y = pm::upperQuantile(m, x);
                break;
        }
        out[i] = y;
    }
    return PWPOLY_OK;
}

// There is no result code: with a bad argument the call returns and out keeps its old contents.
void pwpolyModelIntegrate(const pwpolyModel *model, const double *a, const double *b, size_t n,
                          double *out) {
    if (!model || (n > 0 && (!a || !b || !out))) return;
    for (size_t i = 0; i < n; ++i) out[i] = pwpoly::model::integral(model->model, a[i], b[i]);
}

// Seeding again with the same value restarts the same stream.
void pwpolyGeneratorSeed(pwpolyGenerator *generator, uint64_t seed) {
    if (generator) pwpoly::model::seedGenerator(*generator, seed);
}

// Takes one step of the generator per value, so 3 values and then 2 are the same as 5 in one call.
void pwpolyGeneratorUniform(pwpolyGenerator *generator, size_t n, double *out) {
    if (!generator || (n > 0 && !out)) return;
    for (size_t i = 0; i < n; ++i) out[i] = pwpoly::model::nextUniform(*generator);
}

// Draws by inversion: a uniform value is put through the quantile function. Each draw uses one
// uniform, so the values equal those of pwpolyModelEvaluate with PWPOLY_PPF on the output of
// pwpolyGeneratorUniform from the same state. The uniforms lie strictly between 0 and 1, so the
// quantile is not asked for its end points.
void pwpolyModelDraw(const pwpolyModel *model, pwpolyGenerator *generator, size_t n, double *out) {
    if (!model || !generator || (n > 0 && !out)) return;
    for (size_t i = 0; i < n; ++i)
        out[i] = pwpoly::model::quantile(model->model, pwpoly::model::nextUniform(*generator));
}

// Returns the text's length without the closing zero byte. A caller can ask with a null buffer
// first, then call again with at least length + 1 bytes.
size_t pwpolyModelSaveText(const pwpolyModel *model, char *buffer, size_t size) {
    if (!model) return 0;
    try {
        const std::string text = pwpoly::model::modelText(model->model);
        // The comparison is strict to leave room for the zero byte: a text of 10 characters needs
        // size 11. A smaller buffer is left untouched, not filled in part, and the returned length
        // shows that it was too small.
        if (buffer && size > text.size()) std::memcpy(buffer, text.c_str(), text.size() + 1);
        return text.size();
    } catch (...) {
        // Only memory can run out here; the length 0 tells the caller.
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
}

// Follows the pattern of fitGuarded, but a text can only be judged while it is being read into a
// model, and a bad one has its own code, PWPOLY_MALFORMED_MODEL.
int pwpolyModelLoadText(const char *text, size_t length, pwpolyModel **model, char *message,
                        size_t messageSize) {
    setMessage(message, messageSize, "");
    if (!model) {
        setMessage(message, messageSize, "model must not be null");
        return PWPOLY_INVALID_ARGUMENT;
    }
    *model = nullptr;
    // A null text is refused only when a length claims that there is something to read; with
    // length 0 it goes on to the reader.
    if (!text && length > 0) {
        setMessage(message, messageSize, "text must not be null");
        return PWPOLY_INVALID_ARGUMENT;
    }
    return guarded(message, messageSize, [&] {
        pwpolyModel *loaded = new pwpolyModel();
        std::string reason;
        bool ok = false;
        try {
            // ok false and an exception are separate ways to fail, and each has to release loaded.
            ok = pwpoly::model::readModelText(text ? text : "", length, loaded->model, reason);
        } catch (...) {
            delete loaded;
            throw;
        }
        if (!ok) {
            // The reader may have filled part of the model before it gave up, so the whole handle
            // is dropped and *model stays null.
            delete loaded;
            setMessage(message, messageSize, reason);
            return PWPOLY_MALFORMED_MODEL;
        }
        *model = loaded;
        return PWPOLY_OK;
    });
}

}  // extern "C"
