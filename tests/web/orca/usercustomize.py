# Orca's debug log, written line by line: the walk reads in it what Orca has said, and a block
# buffer would hold the last of it back until Orca next has something to say.
# run_orca.sh puts this file where the Python of the run's own home imports it at start.
import builtins
import os

_LOG = os.environ.get('QAV_ORCA_LOG')
if _LOG:
    _open = builtins.open

    def _open_line_buffered(file, mode='r', buffering=-1, *args, **kwargs):
        if file == _LOG and 'w' in mode and buffering == -1:
            buffering = 1
        return _open(file, mode, buffering, *args, **kwargs)

    builtins.open = _open_line_buffered
