"""Python programs a test runs in a child process and interrupts (SIGINT or
_thread.interrupt_main)."""
import textwrap

# A process started with SIGINT ignored (nohup, a background job) passes that on to
# its children, and Python then installs no KeyboardInterrupt handler (and
# _thread.interrupt_main does nothing): each child installs it itself.
_CTRL_C_RAISES = "import signal; signal.signal(signal.SIGINT, signal.default_int_handler)\n"

# The time from an interrupt to its KeyboardInterrupt, on the wall and in the main
# thread's CPU: the CPU time shows how often the work looks for an interrupt, whatever
# the machine's load; the wall time stretches with the load.
_INTERRUPT_TIMER = textwrap.dedent(
    """
    import _thread as _timer_thread, threading as _timer_threading, time as _timer_time
    _main_cpu_clock = _timer_time.pthread_getcpuclockid(_timer_threading.main_thread().ident)
    _interrupted_at = []

    def interrupt_main_after(seconds):
        def interrupt():
            _interrupted_at.extend([_timer_time.monotonic(), _timer_time.clock_gettime(_main_cpu_clock)])
            _timer_thread.interrupt_main()
        _timer_threading.Timer(seconds, interrupt).start()

    def since_interrupt():
        # Called on the main thread where the KeyboardInterrupt arrives: wall and CPU seconds.
        return _timer_time.monotonic() - _interrupted_at[0], _timer_time.thread_time() - _interrupted_at[1]
    """
)


def interruptible(source):
    """source, made to raise KeyboardInterrupt on SIGINT however the test was started."""
    return _CTRL_C_RAISES + source


def interrupted_by_timer(source):
    """interruptible(source), given interrupt_main_after(seconds), which interrupts the main
    thread seconds later, and since_interrupt(), the wall and main-thread CPU seconds since."""
    return interruptible(_INTERRUPT_TIMER + source)
