"""What is inside MOX scene files: the facts moxinfo reports, the field tree moxdump shows and
the conversion moxconvert makes, in-process.

Every function takes paths as str, bytes or os.PathLike, opens the files it reads read-only and
never changes them, and releases the GIL while a file is read or written.
"""

import os
from types import TracebackType
from typing import Any, Iterator, List, Literal, Optional, Tuple, Type, Union

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
# Z Y I L: int; C S: str; F D: float; R: bytes; b c h i l f d: memoryview (formats '?', 'b',
# 'h', 'i', 'q', 'f', 'd'); a: list of str; ?: None.
_Value = Union[int, float, str, bytes, memoryview, List[str], None]

__version__: str

class MoxError(Exception):
    """A scene file could not be read (or, for convert, written).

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

class Field:
    """One field instance: its name, its values and the fields of its block."""

    @property
    def name(self) -> str: ...
    @property
    def types(self) -> str:
        """The type code of each value, one letter each, as `moxdump --json` names them."""
    @property
    def values(self) -> List[_Value]:
        """The values; arrays are read-only memoryviews sharing the file's decoded copy."""
    @property
    def has_block(self) -> bool: ...
    @property
    def children(self) -> List["Field"]:
        """The field instances of its block ([] without one)."""

class Section:
    """One file section; its fields are read when first asked for."""

    @property
    def index(self) -> int: ...
    @property
    def version(self) -> int: ...
    @property
    def fields(self) -> List[Field]:
        """Raises MoxError when the section cannot be read, ValueError once the file is closed."""
    def __iter__(self) -> Iterator[Field]: ...

class File:
    """A scene file opened read-only by open(); a context manager."""

    @property
    def path(self) -> _Path: ...
    @property
    def closed(self) -> bool: ...
    @property
    def format(self) -> Literal["binary", "ascii"]: ...
    @property
    def version(self) -> int: ...
    @property
    def big_endian(self) -> bool: ...
    @property
    def encrypted(self) -> bool: ...
    @property
    def header_extension(self) -> List[Field]:
        """The record before the first section of a binary file; [] for an ASCII file."""
    @property
    def sections(self) -> List[Section]: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Section]: ...
    def close(self) -> None: ...
    def __enter__(self) -> "File": ...
    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None: ...

def open(path: _Path, password: Optional[Union[str, bytes]] = None) -> File:
    """The file's field tree, laid out as `moxdump --json` shows it; raises as info() does."""

def convert(
    src: _Path,
    dst: _Path,
    *,
    ascii: Optional[bool] = False,
    version: Optional[int] = None,
    compress: Optional[bool] = None,
    password: Optional[Union[str, bytes]] = None,
) -> None:
    """Writes src to dst as moxconvert does (ascii True/False/None: ASCII, binary, as src;
    version 5800, 6100, 7100 or 7200, else ValueError; compress False stores arrays as they
    are). dst appears only when complete. Raises MoxError, and the OSError the system names."""
