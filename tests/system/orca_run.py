#!/usr/bin/python3 -IBu
"""Starts the installed Orca (/usr/bin/orca) as one test's own screen reader:

    orca_run.py LOGFILE [ORCA OPTIONS...]

Orca's launcher treats every Orca of the same user as the one to replace or
to give way to (it looks for processes named "orca"); tests that run at the
same time each have their own desktop and bus, so this one neither looks for
others nor takes a name that others look for. Its debug log (--debug-file
LOGFILE) is written line by line, so a test can read what Orca says as it
says it. Speech is on, as for a student, but goes to a silent speech server
of this script's own instead of speech-dispatcher (which would start a
daemon that outlives the test): Orca's log records every utterance all the
same.

It runs in Debian's Python in isolated mode (`/usr/bin/python3 -IBu`, as
orca_reader.py starts it): Orca then imports from the system's own folders
only, never from this folder of test modules (the script's folder, which
Python otherwise puts first), from a PYTHONPATH or the user's own packages.
-B: the launcher, loaded here as a module, leaves no compiled copy in
/usr/bin/__pycache__, whatever the environment says; -u: Orca's output is
written as it comes.
"""

import builtins
import importlib.machinery
import importlib.util
import sys

LAUNCHER = "/usr/bin/orca"


def install_silent_speech():
    import types
    from orca import speechserver

    class SilentServer(speechserver.SpeechServer):
        one = None

        @staticmethod
        def getFactoryName():
            return "silent"

        @staticmethod
        def getSpeechServers():
            return [SilentServer.getSpeechServer()]

        @staticmethod
        def getSpeechServer(info=None):
            if SilentServer.one is None:
                SilentServer.one = SilentServer()
            return SilentServer.one

        @staticmethod
        def shutdownActiveServers():
            pass

        def getInfo(self):
            return ["silent", "silent"]

        def getVoiceFamilies(self):
            return []

        def sayAll(self, utteranceIterator, progressCallback):
            for context, _ in utteranceIterator:
                progressCallback(context, speechserver.SayAllContext.COMPLETED)

    module = types.ModuleType("orca.speechdispatcherfactory")
    module.SpeechServer = SilentServer
    sys.modules["orca.speechdispatcherfactory"] = module


def allow_slow_replies():
    """On a busy machine Orca's calls to the program take longer than
    AT-SPI's 0.8 s and Orca's own 10 s hang check at start and end: both
    only as long as a program or an Orca that hangs would take."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    from orca import settings
    Atspi.set_timeout(60000, 120000)
    settings.timeoutTime = 120


def main():
    log_file, options = sys.argv[1], sys.argv[2:]
    loader = importlib.machinery.SourceFileLoader("orca_launcher", LAUNCHER)
    launcher = importlib.util.module_from_spec(importlib.util.spec_from_loader("orca_launcher", loader))
    loader.exec_module(launcher)
    launcher.otherOrcas = lambda: []
    launcher.setProcessName = lambda name: False

    real_open = builtins.open

    def open_log_by_line(file, mode="r", *args, **kwargs):
        if file == log_file and "w" in mode:
            kwargs["buffering"] = 1
        return real_open(file, mode, *args, **kwargs)

    builtins.open = open_log_by_line
    install_silent_speech()
    allow_slow_replies()
    sys.argv = [LAUNCHER, "--debug-file", log_file] + options
    return launcher.main()


if __name__ == "__main__":
    sys.exit(main())
