"""TELWORN from Python: evaluate crystallographic and powder-diffraction data sets, import CIFs.

    >>> import telworn
    >>> r = telworn.evaluate(open("examples/corundum.dat").read())
    >>> r.exit_status, r.summary["qualityMark"]

An evaluation gives what a run of the ``telworn`` program writes, held in memory: the listing
(TELWORN.OUT), the data-bank deck (DATAFILE.OUT), the proof form page (P1FORM.OUT), the JSON
summary as a dict, the exit status and the findings. Nothing is written to disk.

The auxiliary files (standard names, reference codes, extinction conditions, minerals) are read
once into an :class:`Auxiliary` that many evaluations share; by default, those of the installed
TELWORN. Evaluations release the GIL and share nothing, so threads may evaluate at once.

A malformed deck is not an exception: it is an evaluation whose findings say what is wrong.
:class:`Error` is raised when the library cannot do what it is asked (an auxiliary file that
cannot be read, a CIF from which no deck can be made).
"""
import json
import os
import warnings
from dataclasses import dataclass, field

from . import _telworn

__all__ = ["Auxiliary", "CifWarning", "Error", "Finding", "Result", "evaluate", "import_cif", "__version__"]

__version__ = _telworn.version()
Error = _telworn.Error



class CifWarning(UserWarning):
    """What the CIF import noticed about a file (a data name it could not use, what it did)."""


# Listings and decks are code page 437, one byte a column.
ENCODING = "cp437"


class Auxiliary:
    """The auxiliary files of evaluations, read once.

    ``vld`` names a file-name list (TELWORNF.VLD: the five files' names, relative to the list's
    folder); ``None`` takes the installed list. Raises :class:`Error` when the list or a file it
    names cannot be read. Immutable: share one among many evaluations and threads.
    """

    def __init__(self, vld=None):
        self._native = _telworn.Auxiliary(os.fspath(vld) if vld is not None else "")

    @property
    def vld(self):
        """The file-name list that was read."""
        return self._native.file_name_list

    def __repr__(self):
        return f"telworn.Auxiliary({self.vld!r})"


_installed = None


def _auxiliary(auxiliary):
    global _installed
    if auxiliary is not None:
        return auxiliary
    if _installed is None:
        _installed = Auxiliary()
    return _installed


@dataclass(frozen=True)
class Finding:
    """A warning or error of an evaluation, as the listing prints it."""

    kind: str      # "warning" or "error"
    number: int    # its number in the message table; 0 for a message of the step's own
    routine: str   # the step that reported it, for a table message
    text: str      # the message, its lines joined by line feeds


@dataclass(frozen=True)
class Result:
    """What an evaluation gives: a run's files, held in memory."""

    exit_status: int          # 0 evaluated (whatever it reported); 1 not evaluated
    listing_bytes: bytes      # TELWORN.OUT exactly as the program writes it
    datafile_bytes: bytes     # DATAFILE.OUT exactly as the program writes it
    form_bytes: bytes         # P1FORM.OUT; empty when the control card does not ask for it
    summary_json: str         # the JSON summary as ``telworn --json`` writes it
    console: str              # what the run showed on the console
    findings: list = field(default_factory=list)

    @property
    def listing(self):
        """The listing (TELWORN.OUT) as text."""
        return self.listing_bytes.decode(ENCODING)

    @property
    def datafile(self):
        """The data-bank deck (DATAFILE.OUT) as text."""
        return self.datafile_bytes.decode(ENCODING)

    @property
    def form(self):
        """The proof form page (P1FORM.OUT) as text; empty when not asked for."""
        return self.form_bytes.decode(ENCODING)

    @property
    def summary(self):
        """The JSON summary as a dict (schema telworn-summary.schema.json)."""
        return json.loads(self.summary_json)


def _bytes(text):
    if isinstance(text, (bytes, bytearray, memoryview)):
        return bytes(text)
    # A deck typed or read as text: UTF-8, which the reader maps to code page 437.
    return str(text).encode("utf-8")


def evaluate(deck, auxiliary=None, *, name="DATAFILE", epoch=None):
    """Evaluates one data file: its text (str) or bytes, the control card first.

    ``auxiliary`` is an :class:`Auxiliary` (default: the installed files); ``name`` is the data
    file's name as the listing shows it; ``epoch`` fixes the date and time the listing prints
    (seconds since 1970, UTC; default SOURCE_DATE_EPOCH when set, else now).
    """
    status, listing, datafile, form, summary, console, findings = _telworn.evaluate(
        _bytes(deck), _auxiliary(auxiliary)._native, name, epoch)
    return Result(status, listing, datafile, form, summary, console.decode(ENCODING),
                  [Finding(*f) for f in findings])


def import_cif(path_or_text, auxiliary=None, *, run="zam", id="", radiation="CuKa1",
               two_theta_max=90.0, form_page=False):
    """A data file (str) from a CIF: a path to a CIF file, or the CIF's text itself.

    ``run`` is "zam", "qx" or "numerical"; ``id`` the data set's identifier (default from the
    block name); ``radiation`` one of CuKa1, CoKa1, CrKa1, FeKa1, MoKa1, AgKa1; ``two_theta_max``
    where the calculated pattern stops. What the import noticed is issued as :class:`CifWarning`
    warnings. Raises :class:`Error` when no deck can be made, and
    OSError when the path cannot be read.
    """
    options = _telworn.ImportOptions()
    options.run, options.id, options.radiation = run, id, radiation
    options.two_theta_max, options.form_page = float(two_theta_max), bool(form_page)
    if isinstance(path_or_text, os.PathLike) or (
            isinstance(path_or_text, str) and "\n" not in path_or_text and os.path.exists(path_or_text)):
        options.file_name = os.fspath(path_or_text)
        with open(path_or_text, "rb") as f:
            cif = f.read()
    else:
        cif = _bytes(path_or_text)
    deck, messages = _telworn.import_cif(cif, _auxiliary(auxiliary)._native, options)
    for message in messages:
        warnings.warn(message, CifWarning, stacklevel=2)
    return deck.decode(ENCODING)
