"""What is inside MOX scene files: the facts moxinfo reports, read in-process.

Every function takes a path (str, bytes or os.PathLike), opens the file read-only and never
changes it, and releases the GIL while the file is read.
"""

import os
from typing import Any, Optional, Tuple, Union

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

__version__: str

class MoxError(Exception):
    """A scene file could not be read.

    When the operating system refused to open the file, the error raised is also the
    matching OSError (FileNotFoundError, PermissionError, IsADirectoryError, ...).
    """

    code: int
    """The library's status code: 0 damaged, 1 and 2 an unsupported version, 3 not opened."""
    text: str
    """Why, in words (the system's reason when the file could not be opened)."""
    def __init__(self, code: int, text: str) -> None: ...

def info(path: _Path) -> dict[str, Any]:
    """The members and values of `moxinfo --json` for the file; raises MoxError."""

def report(path: _Path, raw: bool = False) -> str:
    """The property page's report (LF line breaks; raw=True: CR LF, as `moxinfo --raw`)."""

def thumbnail(path: _Path) -> Optional[Tuple[int, int, int, bytes]]:
    """(width, height, channels, RGB(A) rows top to bottom), or None without a picture."""
