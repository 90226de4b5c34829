"""Python programs a test runs in a child process and interrupts (SIGINT or
_thread.interrupt_main)."""

# A process started with SIGINT ignored (nohup, a background job) passes that on to
# its children, and Python then installs no KeyboardInterrupt handler (and
# _thread.interrupt_main does nothing): each child installs it itself.
_CTRL_C_RAISES = "import signal; signal.signal(signal.SIGINT, signal.default_int_handler)\n"


def interruptible(source):
    """source, made to raise KeyboardInterrupt on SIGINT however the test was started."""
    return _CTRL_C_RAISES + source
