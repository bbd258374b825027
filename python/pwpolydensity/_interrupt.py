"""A long call's way out and its progress: the C library polls a report
between the nodes of each tree it fits. Python's own handler of Ctrl-C runs
only between bytecodes, so a KeyboardInterrupt would wait for the C call to
return; while a fit runs, SIGINT instead sets a flag that the report reads,
the call stops (PWPOLY_CANCELLED, everything released) and KeyboardInterrupt
is raised once it has returned. progress=True draws the share done on
standard error (with tqdm where it is installed)."""
import ctypes
import signal
import sys
import threading
import time

REPORT = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_double)

CANCELLED = 5  # PWPOLY_CANCELLED (pwpolydensity.h)


_TQDM = []  # [module or None] once looked for


def _tqdm():
    if not _TQDM:
        try:
            import tqdm  # optional
        except ImportError:
            tqdm = None
        _TQDM.append(tqdm)
    return _TQDM[0]


class Progress(ctypes.Structure):
    _fields_ = [("report", REPORT), ("context", ctypes.c_void_p)]


class Watch:
    """One front-end call's watch over its C calls (a context manager)."""

    # A line at most every tenth of a second, from half a second on.
    _QUIET_SECONDS = 0.5
    _REDRAW_SECONDS = 0.1

    def __init__(self, show=False):
        self.show = bool(show)
        self.interrupted = False
        self._in_call = False  # inside a C call, whose report reads the flag
        self.label = ""
        self._previous_handler = None
        self._start = time.monotonic()
        self._drawn = 0.0
        self._bar = None
        self._line = False
        self._callback = REPORT(self._report)
        self.progress = Progress(self._callback, None)

    def __enter__(self):
        # Only the main thread gets SIGINT and may set a handler; a caller's
        # own handler is left alone.
        if (threading.current_thread() is threading.main_thread()
                and signal.getsignal(signal.SIGINT) is signal.default_int_handler):
            self._previous_handler = signal.signal(signal.SIGINT, self._on_interrupt)
        return self

    def __exit__(self, kind, value, traceback):
        if self._previous_handler is not None:
            signal.signal(signal.SIGINT, self._previous_handler)
        self._finish_display()
        if self.interrupted and kind is None:
            raise KeyboardInterrupt
        return False

    def _on_interrupt(self, signum, frame):
        # Between C calls Python's own behaviour: KeyboardInterrupt at once.
        if not self._in_call:
            raise KeyboardInterrupt
        self.interrupted = True

    def stage(self, label):
        """Names the next C call for the display; its report runs 0 to 1."""
        self.label = label
        self._in_call = True
        return ctypes.byref(self.progress)

    def check(self, status):
        """After a C call: a stop it was asked for becomes KeyboardInterrupt."""
        self._in_call = False
        if status == CANCELLED or self.interrupted:
            self.interrupted = False
            if self._previous_handler is not None:
                signal.signal(signal.SIGINT, self._previous_handler)
                self._previous_handler = None
            self._finish_display()
            raise KeyboardInterrupt

    def _report(self, context, done):
        try:
            if self.interrupted:
                return 1
            if self.show:
                self._draw(done)
            return 0
        except BaseException:  # never let anything cross back into C
            self.interrupted = True
            return 1

    def _draw(self, done):
        now = time.monotonic()
        if now - self._start < self._QUIET_SECONDS or now - self._drawn < self._REDRAW_SECONDS:
            return
        self._drawn = now
        percent = 100.0 * done
        tqdm = _tqdm()
        if tqdm is not None:
            if self._bar is None:
                self._bar = tqdm.tqdm(total=100, desc="pwpolydensity", unit="%", leave=False)
            self._bar.set_description("pwpolydensity: " + self.label)
            self._bar.n = round(percent, 1)
            self._bar.refresh()
        else:
            sys.stderr.write("\rpwpolydensity: %s %5.1f %%" % (self.label, percent))
            sys.stderr.flush()
            self._line = True

    def _finish_display(self):
        if self._bar is not None:
            self._bar.close()
            self._bar = None
        if self._line:
            sys.stderr.write("\n")
            sys.stderr.flush()
            self._line = False


class NoWatch:
    """Calls outside a front-end call: nothing polled."""

    interrupted = False

    def stage(self, label):
        return None

    def check(self, status):
        return None
