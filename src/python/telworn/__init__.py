"""TELWORN from Python: evaluate crystallographic and powder-diffraction data sets, import CIFs,
index powder patterns.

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
import math
import os
import warnings
from dataclasses import dataclass, field

from . import _telworn

__all__ = ["Auxiliary", "CifWarning", "Error", "Finding", "Result", "Solution", "evaluate", "import_cif", "index",
           "__version__"]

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
               two_theta_max=90.0, form_page=False, block="", all_blocks=False):
    """A data file (str) from a CIF: a path to a CIF file, or the CIF's text itself.

    ``run`` is "zam", "qx" or "numerical"; ``id`` the data set's identifier (default from the
    block name); ``radiation`` one of CuKa1, CoKa1, CrKa1, FeKa1, MoKa1, AgKa1; ``two_theta_max``
    where the calculated pattern stops; ``block`` the data block to import (default: the file's
    first phase), ``all_blocks`` every phase, one deck after the other. What the import noticed is issued as :class:`CifWarning`
    warnings. Raises :class:`Error` when no deck can be made, and
    OSError when the path cannot be read.
    """
    options = _telworn.ImportOptions()
    options.run, options.id, options.radiation = run, id, radiation
    options.two_theta_max, options.form_page = float(two_theta_max), bool(form_page)
    options.block, options.all_blocks = block, bool(all_blocks)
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


SYSTEMS = {"C": "cubic", "H": "hexagonal", "R": "rhombohedral", "T": "tetragonal", "O": "orthorhombic",
           "M": "monoclinic", "A": "triclinic"}


@dataclass(frozen=True)
class Solution:
    """A cell that indexes the lines, refined and judged by the evaluation of its deck (the
    fields of ``telworn-index --json``)."""

    system: str            # "cubic" ... "triclinic"
    system_code: str       # C H R T O M A, the deck's column 79
    lattice: str           # P A B C I F R
    space_group: str       # the symbol its deck carries
    cell: tuple            # a, b, c (angstroms), alpha, beta, gamma (degrees)
    esd: tuple             # 0 where the refinement gave none
    volume: float
    M20: float             # M(N) with its N, F(N) with its N, as the evaluation gives them
    M_N: int
    FN: float
    F_N: int
    zero_shift: float      # degrees 2-theta, observed minus true
    indexed: int
    unindexed: int
    unindexed_lines: tuple  # d of the lines it leaves unindexed
    reduced_cell: tuple     # the Niggli cell of its primitive lattice
    deck: str               # the deck with this cell, for a full evaluation


def index(lines, auxiliary=None, *, two_theta=False, wavelength=1.5405981, max_volume=0,
          systems="CHRTOMA", time_limit=120):
    """The cells that index a powder pattern, best first: a list of :class:`Solution`.

    ``lines`` is a deck (its text, the control card first: its observed lines and wavelength are
    used, and each solution's ``deck`` is that deck with the cell filled in) or a sequence of
    lines, each a d-spacing in angstroms (2-theta in degrees with ``two_theta``) or a pair
    (d, relative intensity). ``max_volume`` bounds the primitive cell (0: from the lines),
    ``systems`` names the crystal systems searched by their codes (C H R T O M A), and
    ``time_limit`` stops the search with the best cells found by then (seconds). Raises
    :class:`Error` when the lines cannot be indexed, with the reason.
    """
    auxiliary = _auxiliary(auxiliary)
    options = _telworn.IndexOptions()
    options.wavelength, options.max_volume = float(wavelength), float(max_volume)
    options.systems, options.time_limit = systems, float(time_limit)
    if isinstance(lines, (str, bytes, bytearray)):
        deck = _bytes(lines)
        peaks, options.wavelength = _telworn.lines_of_deck(deck, auxiliary._native)
        options.deck = deck.decode(ENCODING)
    else:
        peaks = []
        for line in lines:
            position, intensity = (line, 0.0) if isinstance(line, (int, float)) else tuple(line)
            if two_theta:
                position = wavelength / (2 * math.sin(math.radians(position) / 2))
            peaks.append((float(position), float(intensity)))
    solutions, _ = _telworn.index(peaks, auxiliary._native, options)
    return [Solution(system=SYSTEMS.get(s["system_code"], "triclinic"), cell=tuple(s["cell"]), esd=tuple(s["esd"]),
                     unindexed_lines=tuple(s["unindexed_lines"]), reduced_cell=tuple(s["reduced_cell"]),
                     deck=s["deck"].decode(ENCODING),
                     **{k: v for k, v in s.items()
                        if k not in ("cell", "esd", "unindexed_lines", "reduced_cell", "deck")})
            for s in solutions]
