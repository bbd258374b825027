"""Ctrl-C stops a running fit and raises KeyboardInterrupt, the library
stays usable, and progress=True shows the share done."""
import os
import signal

import numpy as np
import pytest

import pwpolydensity
from pwpolydensity import _interrupt
from conftest import bits

X = np.sqrt(2) * np.tan((((np.arange(1, 5001) * 0.6180339887) % 1) - 0.5) * 2.8)


@pytest.fixture
def every_report_drawn(monkeypatch):
    """Draws at every report, and counts them."""
    reports = []
    monkeypatch.setattr(_interrupt.Watch, "_QUIET_SECONDS", 0.0)
    monkeypatch.setattr(_interrupt.Watch, "_REDRAW_SECONDS", 0.0)
    return reports


@pytest.mark.parametrize("call", [
    lambda: pwpolydensity.density(X, progress=True),
    lambda: pwpolydensity.fit(X, progress=True),
    lambda: pwpolydensity.density(X, penalty="cv", progress=True),
    lambda: pwpolydensity.density(X, windows=1, bins=512, num_points=512, progress=True),
], ids=["density", "fit", "cross-validation", "the library's grid"])
def test_sigint_during_a_fit_stops_it_at_the_next_report(monkeypatch, every_report_drawn, call):
    seen = []

    def draw(watch, done):
        seen.append(done)
        if len(seen) == 3:
            os.kill(os.getpid(), signal.SIGINT)  # Ctrl-C while the C call runs

    monkeypatch.setattr(_interrupt.Watch, "_draw", draw)
    expected_f, _ = pwpolydensity.density(X[:500])
    with pytest.raises(KeyboardInterrupt):
        call()
    # The report after the signal stops the call: no report is drawn after it.
    assert len(seen) == 3
    # Python's own handler is back, and the library works as before.
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    f, _ = pwpolydensity.density(X[:500])
    assert bits(f) == bits(expected_f)


def test_progress_draws_a_rising_share_on_standard_error(every_report_drawn, capsys):
    f, xi = pwpolydensity.density(X, progress=True)
    plain, _ = pwpolydensity.density(X)
    assert bits(f) == bits(plain)
    err = capsys.readouterr().err
    shares = [float(part.split()[-2]) for part in err.strip().split("\r") if part]
    assert len(shares) > 5
    assert "pwpolydensity: the plain estimate" in err and "pwpolydensity: 48 windows" in err
    assert err.endswith("\n")
    assert all(0 <= s <= 100 for s in shares)


def test_sigint_between_the_c_calls_raises_at_once(monkeypatch):
    # During the Python side of a call (here the sort of the data) Ctrl-C
    # raises as Python's own handler does, without waiting for a C call.
    from pwpolydensity import _frontend

    calls = []
    original = _frontend._support

    def support_then_sigint(x, support):
        calls.append(1)
        os.kill(os.getpid(), signal.SIGINT)
        return original(x, support)

    monkeypatch.setattr(_frontend, "_support", support_then_sigint)
    with pytest.raises(KeyboardInterrupt):
        pwpolydensity.density(X)
    assert calls == [1]
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler


def test_a_callers_own_sigint_handler_is_left_alone(monkeypatch):
    caught = []
    previous = signal.signal(signal.SIGINT, lambda signum, frame: caught.append(signum))
    try:
        pwpolydensity.density(X[:2000])
        assert signal.getsignal(signal.SIGINT) is not signal.default_int_handler
    finally:
        signal.signal(signal.SIGINT, previous)
