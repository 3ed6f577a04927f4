"""The Python module, installed, against the programs it wraps."""
import concurrent.futures
import json
import math
import os
import pathlib
import resource
import subprocess
import tempfile

import pytest

import telworn

SOURCE = pathlib.Path(os.environ["TELWORN_SOURCE_DIR"])
BUILD = pathlib.Path(os.environ["TELWORN_BINARY_DIR"])
PREFIX = pathlib.Path(os.environ["TELWORN_PREFIX"])
EPOCH = 946684800
EXAMPLES = sorted((SOURCE / "examples").glob("*.dat"))
VLD = SOURCE / "examples" / "TELWORNF.VLD"


@pytest.fixture(scope="module")
def auxiliary():
    return telworn.Auxiliary(VLD)


def program_run(deck, folder):
    """The files a run of the program writes for `deck`, with its JSON summary."""
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH))
    (folder / deck.name).write_bytes(deck.read_bytes())
    done = subprocess.run([BUILD / "telworn", "--vld", VLD, "--json", "summary.json", deck.name],
                          cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True)
    read = lambda name: (folder / name).read_bytes() if (folder / name).exists() else b""
    return done.returncode, read("TELWORN.OUT"), read("DATAFILE.OUT"), read("P1FORM.OUT"), read("summary.json")


@pytest.mark.parametrize("deck", EXAMPLES, ids=lambda p: p.stem)
def test_results_are_the_programs_files_byte_for_byte(deck, auxiliary, tmp_path):
    status, listing, datafile, form, summary = program_run(deck, tmp_path)
    r = telworn.evaluate(deck.read_text(), auxiliary, name=deck.name, epoch=EPOCH)
    assert r.exit_status == status
    assert r.listing_bytes == listing
    assert r.datafile_bytes == datafile
    assert r.form_bytes == form
    assert r.summary == json.loads(summary)
    assert r.listing == listing.decode("cp437")
    assert all(f.kind in ("warning", "error") for f in r.findings)
    assert len(r.findings) == len(r.summary["findings"])


def test_installed_auxiliary_files_are_the_default():
    assert pathlib.Path(telworn.Auxiliary().vld) == PREFIX / "share" / "telworn" / "TELWORNF.VLD"
    r = telworn.evaluate((SOURCE / "examples" / "corundum.dat").read_text())
    assert r.exit_status == 0 and r.summary["qualityMark"]


def test_a_malformed_deck_is_an_evaluation_with_findings(auxiliary):
    r = telworn.evaluate("    1    0    0    2\nnot a card deck\n", auxiliary, epoch=EPOCH)
    assert r.exit_status == 1
    assert "Job Completed" in r.console
    empty = telworn.evaluate("", auxiliary, epoch=EPOCH)
    assert empty.exit_status == 1


def test_what_cannot_be_done_raises(tmp_path):
    with pytest.raises(telworn.Error, match="file-name list"):
        telworn.Auxiliary(tmp_path / "missing.vld")
    (tmp_path / "bad.vld").write_text("no_such_names.dat\n")
    with pytest.raises(telworn.Error, match="no_such_names.dat"):
        telworn.Auxiliary(tmp_path / "bad.vld")
    with pytest.raises(telworn.Error):
        telworn.import_cif("data_x\n_cell_length_a 5\n")


def test_import_gives_the_programs_deck(auxiliary):
    cif = SOURCE / "tests" / "import" / "data" / "real" / "magnesite_bromiley2007.cif"
    program = subprocess.run([PREFIX / "bin" / "telworn-import", cif], capture_output=True, check=True)
    assert telworn.import_cif(str(cif)) == program.stdout.decode("cp437")
    deck = telworn.import_cif(cif)
    assert telworn.evaluate(deck, auxiliary, epoch=EPOCH).exit_status == 0


def test_threads_evaluate_at_once_with_the_same_results(auxiliary):
    decks = [p.read_text() for p in EXAMPLES]
    alone = [telworn.evaluate(d, auxiliary, epoch=EPOCH) for d in decks]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        together = list(pool.map(lambda d: telworn.evaluate(d, auxiliary, epoch=EPOCH), decks * 8))
    assert together == alone * 8


def test_memory_stays_flat_over_many_evaluations(auxiliary):
    decks = [p.read_text() for p in EXAMPLES]
    rss = lambda: resource.getrusage(resource.RUSAGE_SELF).ru_maxrss  # KiB
    for d in decks * 20:
        telworn.evaluate(d, auxiliary, epoch=EPOCH)
    before = rss()
    for i in range(2000):
        telworn.evaluate(decks[i % len(decks)], auxiliary, epoch=EPOCH)
    assert rss() - before < 4096


def test_index_finds_the_cell_of_a_deck_without_one(auxiliary):
    spinel = (SOURCE / "examples" / "spinel.dat").read_text()
    best = telworn.index(spinel, auxiliary)[0]
    assert (best.system, best.lattice) == ("cubic", "F")
    assert best.cell[0] == pytest.approx(8.08, abs=0.01)
    evaluated = telworn.evaluate(best.deck, auxiliary, epoch=EPOCH)
    assert evaluated.exit_status == 0
    assert evaluated.summary["figuresOfMerit"]["M"]["value"] == pytest.approx(best.M20, rel=1e-6)
    # The same lines as 2-theta: the same cell.
    a = best.cell[0]
    two_theta = [2 * math.degrees(math.asin(1.5405981 * math.sqrt(h * h + k * k + l * l) / (2 * a)))
                 for h, k, l in [(1, 1, 1), (2, 2, 0), (3, 1, 1), (2, 2, 2), (4, 0, 0), (3, 3, 1), (4, 2, 2),
                                 (5, 1, 1), (4, 4, 0), (5, 3, 1)]]
    again = telworn.index(two_theta, auxiliary, two_theta=True, systems="C")[0]
    assert again.cell[0] == pytest.approx(a, abs=0.001)
    with pytest.raises(telworn.Error):
        telworn.index([2.0, 1.5, 1.0], auxiliary)
