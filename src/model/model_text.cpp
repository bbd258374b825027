#include "model_text.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "atoms.h"
#include "hex_float.h"
#include "model_fit.h"

namespace pwpoly {
namespace model {

std::string modelText(const Model &m) {
    // Version 1 and 2 stay what they were for models without atoms.
    const char *version = !m.atoms.empty() || m.mixture ? "3" : (m.windowed ? "2" : "1");
    std::string out = std::string("pwpolydensity-model ") + version + "\nsupport ";
    appendHexFloat(out, m.info.lo);
    out += ' ';
    appendHexFloat(out, m.info.hi);
    out += "\nfit " + std::to_string(m.info.nData) + ' ' + std::to_string(m.info.nBins) + ' ';
    appendHexFloat(out, m.info.penalty);
    out += ' ' + std::to_string(m.info.maxPolyOrder) + ' ' + std::to_string(m.info.nShifts) + '\n';
    if (!m.atoms.empty() || m.mixture) {
        out +=
            m.mixture ? "layout mixture\n" : (m.windowed ? "layout windows\n" : "layout shifts\n");
        out += "atoms " + std::to_string(m.atoms.size()) + '\n';
        for (const Atom &a : m.atoms) {
            out += "atom ";
            appendHexFloat(out, a.at);
            out += ' ';
            appendHexFloat(out, a.mass);
            out += '\n';
        }
    }
    for (std::size_t k = 0; k < m.components.size(); ++k) {
        const Component &c = m.components[k];
        out += "component " + std::to_string(k) + ' ';
        appendHexFloat(out, c.shift);
        out += ' ' + std::to_string(c.pieces.size()) + '\n';
        if (m.windowed) {
            out += "window ";
            appendHexFloat(out, c.windowLo);
            out += ' ';
            appendHexFloat(out, c.windowHi);
            out += '\n';
        }
        if (m.mixture) {
            out += "part ";
            appendHexFloat(out, c.share);
            out += ' ' + std::to_string(c.partData) + '\n';
        }
        for (const Piece &p : c.pieces) {
            out += "piece ";
            appendHexFloat(out, p.left);
            out += ' ';
            appendHexFloat(out, p.right);
            out += ' ' + std::to_string(p.gridPoints) + ' ' + std::to_string(p.order);
            for (int j = 0; j < p.order; ++j) {
                out += ' ';
                appendHexFloat(out, c.coefficients[static_cast<std::size_t>(p.first + j)]);
            }
            out += '\n';
        }
    }
    out += "end\n";
    return out;
}

namespace {

// Splits the text into lines and each line into fields, and reads them.
class Reader {
public:
    Reader(const char *text, std::size_t length) : p_(text), end_(text + length) {}

    // Moves to the next line; false at the end of the text.
    bool nextLine() {
        if (p_ >= end_) return false;
        ++line_;
        const char *start = p_;
        while (p_ < end_ && *p_ != '\n') ++p_;
        const char *stop = p_;
        if (p_ < end_) ++p_;  // the '\n'
        if (stop > start && stop[-1] == '\r') --stop;
        fields_.clear();
        const char *q = start;
        while (q < stop) {
            while (q < stop && (*q == ' ' || *q == '\t')) ++q;
            const char *f = q;
            while (q < stop && *q != ' ' && *q != '\t') ++q;
            if (q > f) fields_.push_back({f, q});
        }
        return true;
    }

    std::size_t count() const { return fields_.size(); }
    bool is(std::size_t i, const char *word) const {
        const std::string s(fields_[i].begin, fields_[i].end);
        return s == word;
    }
    bool real(std::size_t i, double &x) const {
        return parseHexFloat(fields_[i].begin, fields_[i].end, x);
    }
    bool integer(std::size_t i, long long lo, long long hi, long long &x) const {
        const char *q = fields_[i].begin, *e = fields_[i].end;
        bool negative = false;
        if (q < e && *q == '-') {
            negative = true;
            ++q;
        }
        if (q == e) return false;
        long long v = 0;
        for (; q < e; ++q) {
            if (*q < '0' || *q > '9' || v > 1000000000000LL) return false;
            v = v * 10 + (*q - '0');
        }
        x = negative ? -v : v;
        return x >= lo && x <= hi;
    }
    std::string where() const { return "line " + std::to_string(line_) + ": "; }

private:
    struct Field {
        const char *begin, *end;
    };
    const char *p_, *end_;
    int line_ = 0;
    std::vector<Field> fields_;
};

bool fail(const Reader &r, const std::string &what, std::string &reason) {
    reason = r.where() + what;
    return false;
}

}  // namespace

bool readModelText(const char *text, std::size_t length, Model &m, std::string &reason) {
    Reader r(text, length);
    if (!r.nextLine() || r.count() != 2 || !r.is(0, "pwpolydensity-model"))
        return fail(r,
                    "not a pwpolydensity model (the first line must be \"pwpolydensity-model 1\")",
                    reason);
    // Version 2 adds a window line to each component (pwpolyModelFitWindows);
    // version 3 names the layout (a mixture adds a part line to each
    // component) and lists atoms before the components.
    const bool withAtoms = r.is(1, "3");
    if (!r.is(1, "1") && !r.is(1, "2") && !withAtoms)
        return fail(r, "unsupported model format version (this library reads 1, 2 and 3)", reason);
    bool windowed = r.is(1, "2"), mixture = false;

    if (!r.nextLine() || r.count() != 3 || !r.is(0, "support"))
        return fail(r, "expected \"support <lo> <hi>\"", reason);
    double lo, hi;
    if (!r.real(1, lo) || !r.real(2, hi) || !(lo < hi) || !std::isfinite(hi - lo))
        return fail(r, "the support must be two hexadecimal floats lo < hi with a finite width",
                    reason);

    if (!r.nextLine() || r.count() != 6 || !r.is(0, "fit"))
        return fail(r, "expected \"fit <nData> <nBins> <penalty> <maxPolyOrder> <nShifts>\"",
                    reason);
    long long nData, nBins, maxOrder, nShifts;
    double penalty;
    if (!r.integer(1, 1, INT32_MAX, nData))
        return fail(r, "nData must be from 1 to 2^31 - 1", reason);
    if (!r.integer(2, 1, INT32_MAX, nBins))
        return fail(r, "nBins must be from 1 to 2^31 - 1", reason);
    if (!r.real(3, penalty) || !(penalty >= 0))
        return fail(r, "the penalty must be a hexadecimal float >= 0", reason);
    if (!r.integer(4, 1, INT32_MAX, maxOrder))
        return fail(r, "maxPolyOrder must be from 1 to 2^31 - 1", reason);
    if (withAtoms) {
        if (!r.nextLine() || r.count() != 2 || !r.is(0, "layout") ||
            !(r.is(1, "windows") || r.is(1, "shifts") || r.is(1, "mixture")))
            return fail(r, "expected \"layout windows\", \"layout shifts\" or \"layout mixture\"",
                        reason);
        mixture = r.is(1, "mixture");
        windowed = r.is(1, "windows") || mixture;
    }
    const int shiftLimit = windowed ? kMaxWindows : maxShifts(static_cast<int>(nBins));
    if (!r.integer(5, 1, shiftLimit, nShifts))
        return fail(r, "nShifts must be from 1 to " + std::to_string(shiftLimit), reason);
    m.info = pwpolyModelInfo{lo,
                             hi,
                             static_cast<int>(nData),
                             static_cast<int>(nBins),
                             penalty,
                             static_cast<int>(maxOrder),
                             static_cast<int>(nShifts)};
    m.components.assign(static_cast<std::size_t>(nShifts), Component{});
    m.windowed = windowed;
    m.mixture = mixture;
    if (withAtoms) {
        long long nAtoms;
        // A mixture may have none.
        if (!r.nextLine() || r.count() != 2 || !r.is(0, "atoms") ||
            !r.integer(1, mixture ? 0 : 1, kMaxAtoms, nAtoms))
            return fail(r,
                        "expected \"atoms <count>\", a count from " +
                            std::string(mixture ? "0" : "1") + " to " + std::to_string(kMaxAtoms),
                        reason);
        for (long long k = 0; k < nAtoms; ++k) {
            double at, mass;
            if (!r.nextLine() || r.count() != 3 || !r.is(0, "atom") || !r.real(1, at) ||
                !r.real(2, mass))
                return fail(r, "expected \"atom <at> <mass>\", two hexadecimal floats", reason);
            if (!m.atoms.empty() && !(at > m.atoms.back().at))
                return fail(r, "the atoms must be listed in ascending position", reason);
            std::string why;
            if (!addAtom(m, at, mass, why)) return fail(r, why, reason);
        }
    }

    for (long long k = 0; k < nShifts; ++k) {
        Component &c = m.components[static_cast<std::size_t>(k)];
        if (!r.nextLine())
            return fail(r, "the text ends before component " + std::to_string(k), reason);
        long long index, count;
        if (r.count() != 4 || !r.is(0, "component"))
            return fail(r, "expected \"component " + std::to_string(k) + " <shift> <pieceCount>\"",
                        reason);
        if (!r.integer(1, k, k, index))
            return fail(r, "expected component " + std::to_string(k), reason);
        if (!r.real(2, c.shift) || !(c.shift >= 0 && c.shift < 1))
            return fail(r, "the shift must be a hexadecimal float in [0, 1)", reason);
        if ((k == 0 || windowed) && c.shift != 0)
            return fail(r,
                        windowed ? "a windowed component has no shift" : "component 0 has no shift",
                        reason);
        // Each piece takes a line, so the text bounds the count.
        if (!r.integer(3, 1, static_cast<long long>(length), count))
            return fail(r, "the piece count must be a positive integer the text can hold", reason);
        c.scale = 1.0 / static_cast<int>(nData);
        if (windowed) {
            if (!r.nextLine() || r.count() != 3 || !r.is(0, "window"))
                return fail(r, "expected \"window <lo> <hi>\" after component " + std::to_string(k),
                            reason);
            if (!r.real(1, c.windowLo) || !r.real(2, c.windowHi) || !(c.windowLo < c.windowHi) ||
                !std::isfinite(c.windowHi - c.windowLo) || !(c.windowLo < hi && c.windowHi > lo))
                return fail(r,
                            "the window must be two hexadecimal floats lo < hi with a finite "
                            "width that overlap the support",
                            reason);
        }
        if (mixture) {
            long long partData;
            if (!r.nextLine() || r.count() != 3 || !r.is(0, "part"))
                return fail(r, "expected \"part <share> <nData>\" after the window line", reason);
            if (!r.real(1, c.share) || !(c.share > 0 && c.share <= 1))
                return fail(r, "the share must be a hexadecimal float in (0, 1]", reason);
            if (!r.integer(2, 1, INT32_MAX, partData))
                return fail(r, "the part's nData must be from 1 to 2^31 - 1", reason);
            c.partData = static_cast<int>(partData);
            c.scale = 1.0 / c.partData;
        }
        double expectedLeft = 0.0;
        for (long long i = 0; i < count; ++i) {
            if (!r.nextLine())
                return fail(r,
                            "the text ends inside component " + std::to_string(k) + " (" +
                                std::to_string(i) + " of " + std::to_string(count) + " pieces)",
                            reason);
            Piece p{};
            long long gridPoints, order;
            if (r.count() < 6 || !r.is(0, "piece"))
                return fail(r,
                            "expected \"piece <left> <right> <gridPoints> <order> <coefficients>\"",
                            reason);
            if (!r.real(1, p.left) || !r.real(2, p.right) || p.left != expectedLeft ||
                !(p.right > p.left) || p.right > 1)
                return fail(r,
                            "the piece must start where the one before ends (at 0 first) "
                            "and end above its start, at most at 1",
                            reason);
            if (!r.integer(3, 0, INT32_MAX, gridPoints))
                return fail(r, "gridPoints must be an integer >= 0", reason);
            if (!r.integer(4, 1, INT32_MAX, order))
                return fail(r, "the order must be >= 1", reason);
            if (static_cast<long long>(r.count()) != 5 + order)
                return fail(r,
                            "expected " + std::to_string(order) + " coefficients, found " +
                                std::to_string(r.count() - 5),
                            reason);
            p.gridPoints = static_cast<int>(gridPoints);
            p.order = static_cast<int>(order);
            p.first = static_cast<int>(c.coefficients.size());
            for (long long j = 0; j < order; ++j) {
                double a;
                if (!r.real(static_cast<std::size_t>(5 + j), a) || !std::isfinite(a))
                    return fail(
                        r,
                        "coefficient " + std::to_string(j) + " is not a finite hexadecimal float",
                        reason);
                c.coefficients.push_back(a);
            }
            c.pieces.push_back(p);
            expectedLeft = p.right;
        }
        if (expectedLeft != 1.0)
            return fail(r, "the last piece of a component must end at 1", reason);
        if (windowed) {
            finishWindow(c, lo, hi);
            if (!(c.weight > 0 && std::isfinite(c.weight)))
                return fail(r, "the component has no positive mass inside the support", reason);
        } else {
            finishComponent(c);
        }
    }
    if (mixture) {
        double total = 0;
        for (const Component &c : m.components) total = total + c.share;
        if (!(std::fabs(total - 1) <= 1e-12))
            return fail(r, "the components' shares must sum to 1", reason);
    }
    if (!r.nextLine() || r.count() != 1 || !r.is(0, "end"))
        return fail(r, "expected \"end\" after the last component", reason);
    while (r.nextLine())
        if (r.count() != 0) return fail(r, "text after \"end\"", reason);
    return true;
}

}  // namespace model
}  // namespace pwpoly
