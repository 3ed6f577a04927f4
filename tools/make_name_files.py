#!/usr/bin/python3
"""Writes the standard-name files and the standard mineral file shipped in data/.

    /usr/bin/python3 tools/make_name_files.py [OUTDIR]     (default: data/ of the repository)

zam_names.dat and qx_names.dat: one record per word, "(20A1,1X,A1,1X,A1,2X,A2,1X,A2,1X,A2,1X,A2)":
the word, the rarity flag ("?" rarely used, "~" relaxes the element check), the alloy flag ("*"
allowed in an alloy name) and up to four element symbols that the word implies. The records are
sorted in byte order of the 20-column word, as the name lookup walks them. ZAM words are spelt as
the ZAM name rule leaves them (a capital, then small letters); QX words in small letters.

minerals.dat: group records "(A3,3X,A20,1X,I2)" (mnemonic, name, number of subgroups), each
followed by its subgroup records "(3X,A3,3X,A20)"; sorted by group mnemonic.

The words are built from four sources: the element names of python3-periodictable (Debian), the
vocabulary below, the words formed from both by rule (multiplying prefixes, counted cations,
coordination anions, hydrogen salts, oxy- and hydroxy- anions, numbered hydrates), and the
variants (British spellings, old names), which take everything but the rarity flag from the
current word they stand for. The rarity rule: a word is "?" exactly when it is such a variant
(and so are the words formed from a variant); no other word is. data/names.md states the rules.
The files are generated: regenerate, do not edit.
"""

import os
import sys

import periodictable

# The symbols a formula may use (hydrogen to lawrencium, D, T, Ln, TR); a word may imply only these.
FORMULA_SYMBOLS = {periodictable.elements[z].symbol for z in range(1, 104)} | {"D", "T", "Ln", "TR"}

# Nonmetals never written in an alloy name; every other element name is allowed there.
NOT_IN_ALLOYS = {"H", "He", "Ne", "Ar", "Kr", "Xe", "Rn", "F", "Cl", "Br", "I", "At", "O"}

RARE, RELAX, ALLOY = "?", "~", "*"
WORD_COLUMNS = 20


def words_of(text):
    """Rows 'word flags symbols...'; flags is '-' or a combination of ~ and *."""
    rows = []
    for line in text.strip().splitlines():
        line = line.split("#")[0].strip()
        if not line:
            continue
        parts = line.split()
        word, flags, symbols = parts[0], parts[1], parts[2:]
        if RARE in flags:
            raise SystemExit(f"word {word!r}: a rare word is written as a variant of its current word")
        rows.append((word, "" if flags == "-" else flags, symbols))
    return rows


def pairs_of(text):
    """Rows 'variant current'."""
    return [tuple(line.split()) for line in text.strip().splitlines() if line.strip()]


# Names of Ln that periodictable does not give; the element names themselves come from it.
ELEMENT_WORDS = words_of("""
lanthanide  -   Ln
lanthanoid  -   Ln
""")

# Words of inorganic, mineral and coordination nomenclature with the elements they imply.
VOCABULARY = words_of("""
# binary anions and their relatives
fluoride        -   F
chloride        -   Cl
bromide         -   Br
iodide          -   I
polyiodide      -   I
oxide           -   O
suboxide        -   O
peroxide        -   O
superoxide      -   O
ozonide         -   O
hydroxide       -   O H
deuteroxide     -   D O
oxyhydroxide    -   O H
sulfide         -   S
polysulfide     -   S
hydrosulfide    -   S H
selenide        -   Se
telluride       -   Te
polonide        -   Po
nitride         *   N
phosphide       *   P
arsenide        *   As
antimonide      *   Sb
bismuthide      *   Bi
carbide         *   C
acetylide       -   C
silicide        *   Si
germanide       *   Ge
boride          *   B
hydride         *   H
deuteride       *   D
aluminide       *   Al
gallide         *   Ga
indide          *   In
thallide        *   Tl
stannide        *   Sn
plumbide        *   Pb
azide           -   N
cyanide         -   C N
amide           -   N H
imide           -   N H
carbonitride    *   C N
borocarbide     *   B C
halide          -
chalcogenide    -
pnictide        -
hydrogendifluoride  -   H F
hydrochloride   -   H Cl
hydrobromide    -   H Br
hydroiodide     -   H I
hydrofluoride   -   H F
# sulfur oxoanions
sulfate         -   S O
sulfite         -   S O
thiosulfate     -   S O
persulfate      -   S O
peroxodisulfate -   S O
peroxosulfate   -   S O
peroxomonosulfate   -   S O
disulfate       -   S O
pyrosulfate     -   S O
disulfite       -   S O
pyrosulfite     -   S O
metabisulfite   -   S O
dithionate      -   S O
dithionite      -   S O
trithionate     -   S O
tetrathionate   -   S O
sulfamate       -   S O N H
fluorosulfate   -   F S O
chlorosulfate   -   Cl S O
sulfonate       -   S O
fluorosulfonate -   F S O
methanesulfonate -  C H S O
triflate        -   C F S O
# nitrogen and phosphorus oxoanions
nitrate         -   N O
nitrite         -   N O
hyponitrite     -   N O
phosphate       -   P O
orthophosphate  -   P O
phosphite       -   P O
hypophosphite   -   P O H
hypophosphate   -   P O
pyrophosphate   -   P O
diphosphate     -   P O
triphosphate    -   P O
metaphosphate   -   P O
trimetaphosphate -  P O
tetrametaphosphate  -   P O
hexametaphosphate   -   P O
tripolyphosphate    -   P O
peroxodiphosphate   -   P O
polyphosphate   -   P O
cyclophosphate  -   P O
phosphonate     -   P O
phosphinate     -   P O H
fluorophosphate -   F P O
hexafluorophosphate -   P F
thiophosphate   -   P S
# carbon: carbonates, organic anions of salts
carbonate       -   C O
percarbonate    -   C O
oxalate         -   C O
acetate         -   C H O
formate         -   C H O
citrate         -   C H O
tartrate        -   C H O
malonate        -   C H O
succinate       -   C H O
maleate         -   C H O
fumarate        -   C H O
benzoate        -   C H O
phthalate       -   C H O
lactate         -   C H O
glycolate       -   C H O
salicylate      -   C H O
propionate      -   C H O
butyrate        -   C H O
stearate        -   C H O
acetylacetonate -   C H O
glycinate       -   C H N O
carbamate       -   C N O H
squarate        -   C O
croconate       -   C O
mellitate       -   C O
cyanate         -   O C N
isocyanate      -   O C N
thiocyanate     -   S C N
isothiocyanate  -   S C N
selenocyanate   -   Se C N
cyanamide       -   C N
dicyanamide     -   C N
fulminate       -   C N O
thiocarbonate   -   C S
trithiocarbonate -  C S
dithiocarbamate -   C S N H
xanthate        -   C S O H
# silicon, boron and the p-block oxoanions
silicate        -   Si O
orthosilicate   -   Si O
metasilicate    -   Si O
disilicate      -   Si O
pyrosilicate    -   Si O
trisilicate     -   Si O
tetrasilicate   -   Si O
polysilicate    -   Si O
aluminosilicate -   Al Si O
borosilicate    -   B Si O
beryllosilicate -   Be Si O
titanosilicate  -   Ti Si O
zirconosilicate -   Zr Si O
fluorosilicate  -   Si F
nitridosilicate -   Si N
borate          -   B O
metaborate      -   B O
triborate       -   B O
tetraborate     -   B O
pentaborate     -   B O
perborate       -   B O
tetrahydroborate -  B H
fluoroborate    -   B F
nitridoborate   -   B N
aluminate       -   Al O
fluoroaluminate -   Al F
chloroaluminate -   Al Cl
tetrahydroaluminate -   Al H
gallate         -   Ga O
indate          -   In O
thallate        -   Tl O
germanate       -   Ge O
metagermanate   -   Ge O
fluorogermanate -   Ge F
stannate        -   Sn O
chlorostannate  -   Sn Cl
thiostannate    -   Sn S
plumbate        -   Pb O
arsenate        -   As O
arsenite        -   As O
thioarsenate    -   As S
thioarsenite    -   As S
antimonate      -   Sb O
antimonite      -   Sb O
thioantimonate  -   Sb S
thioantimonite  -   Sb S
bismuthate      -   Bi O
selenate        -   Se O
selenite        -   Se O
tellurate       -   Te O
orthotellurate  -   Te O
tellurite       -   Te O
# halogen oxoanions
chlorate        -   Cl O
perchlorate     -   Cl O
chlorite        -   Cl O
hypochlorite    -   Cl O
bromate         -   Br O
perbromate      -   Br O
bromite         -   Br O
hypobromite     -   Br O
iodate          -   I O
periodate       -   I O
orthoperiodate  -   I O
metaperiodate   -   I O
hypoiodite      -   I O
# transition-metal oxoanions and complex anions
titanate        -   Ti O
metatitanate    -   Ti O
orthotitanate   -   Ti O
fluorotitanate  -   Ti F
zirconate       -   Zr O
fluorozirconate -   Zr F
hafnate         -   Hf O
vanadate        -   V O
metavanadate    -   V O
orthovanadate   -   V O
pyrovanadate    -   V O
decavanadate    -   V O
niobate         -   Nb O
metaniobate     -   Nb O
tantalate       -   Ta O
metatantalate   -   Ta O
chromate        -   Cr O
dichromate      -   Cr O
chlorochromate  -   Cl Cr O
molybdate       -   Mo O
dimolybdate     -   Mo O
heptamolybdate  -   Mo O
paramolybdate   -   Mo O
phosphomolybdate    -   P Mo O
thiomolybdate   -   Mo S
tungstate       -   W O
metatungstate   -   W O
paratungstate   -   W O
phosphotungstate    -   P W O
silicotungstate -   Si W O
thiotungstate   -   W S
manganate       -   Mn O
permanganate    -   Mn O
technetate      -   Tc O
pertechnetate   -   Tc O
rhenate         -   Re O
perrhenate      -   Re O
ferrate         -   Fe O
cyanoferrate    -   Fe C N
nitroprusside   -   Fe C N O
ruthenate       -   Ru O
perruthenate    -   Ru O
osmate          -   Os O
cobaltate       -   Co O
rhodate         -   Rh O
iridate         -   Ir O
nickelate       -   Ni O
cyanonickelate  -   Ni C N
palladate       -   Pd O
chloropalladate -   Pd Cl
platinate       -   Pt O
chloroplatinate -   Pt Cl
cyanoplatinate  -   Pt C N
cuprate         -   Cu O
argentate       -   Ag O
cyanoargentate  -   Ag C N
aurate          -   Au O
chloroaurate    -   Au Cl
cyanoaurate     -   Au C N
zincate         -   Zn O
chlorozincate   -   Zn Cl
cadmate         -   Cd O
mercurate       -   Hg O
iodomercurate   -   Hg I
cerate          -   Ce O
scandate        -   Sc O
yttrate         -   Y O
lanthanate      -   La O
beryllate       -   Be O
uranate         -   U O
diuranate       -   U O
neptunate       -   Np O
plutonate       -   Pu O
# cations and oxo cations
ammonium        -   N H
hydronium       -   H O
oxonium         -   H O
hydrazinium     -   N H
hydroxylammonium    -   N H O
phosphonium     -   P H
methylammonium  -   C N H
dimethylammonium    -   C N H
tetramethylammonium -   C N H
ethylammonium   -   C N H
tetraethylammonium  -   C N H
tetrabutylammonium  -   C N H
ethylenediammonium  -   C N H
guanidinium     -   C N H
pyridinium      -   C N H
anilinium       -   C N H
imidazolium     -   C N H
piperazinium    -   C N H
morpholinium    -   C N H O
tetraphenylarsonium -   C H As
nitrosyl        -   N O
nitronium       -   N O
nitryl          -   N O
uranyl          -   U O
neptunyl        -   Np O
plutonyl        -   Pu O
vanadyl         -   V O
titanyl         -   Ti O
zirconyl        -   Zr O
hafnyl          -   Hf O
chromyl         -   Cr O
molybdenyl      -   Mo O
bismuthyl       -   Bi O
antimonyl       -   Sb O
thionyl         -   S O
sulfuryl        -   S O
phosphoryl      -   P O
carbonyl        -   C O
thiocarbonyl    -   C S
# ligands and neutral molecules of addition compounds
ammine          -   N H
ammonia         -   N H
ammoniate       ~   N H
aqua            -   H O
water           ~   H O
hydroxo         -   O H
oxo             -   O
peroxo          -   O
fluoro          -   F
chloro          -   Cl
bromo           -   Br
iodo            -   I
cyano           -   C N
nitro           -   N O
nitrito         -   N O
nitrato         -   N O
sulfato         -   S O
sulfito         -   S O
carbonato       -   C O
oxalato         -   C O
acetato         -   C H O
thiocyanato     -   S C N
isothiocyanato  -   S C N
azido           -   N
amido           -   N H
imido           -   N H
nitrido         -   N
hydrido         -   H
thio            -   S
seleno          -   Se
telluro         -   Te
hydrazine       -   N H
hydroxylamine   -   N H O
ethylenediamine -   C N H
pyridine        -   C N H
pyrazine        -   C N H
bipyridine      -   C N H
phenanthroline  -   C N H
triphenylphosphine  -   C H P
urea            -   C O N H
thiourea        -   C S N H
glycine         -   C H N O
formamide       -   C H N O
acetamide       -   C H N O
dimethylformamide   -   C H N O
dimethylsulfoxide   -   C H S O
acetonitrile    -   C H N
benzene         -   C H
methanol        -   C H O
ethanol         -   C H O
dioxane         -   C H O
methoxide       -   C H O
ethoxide        -   C H O
methyl          -   C H
ethyl           -   C H
propyl          -   C H
butyl           -   C H
phenyl          -   C H
benzyl          -   C H
# hydrates and solvates: their water is often written apart from the formula
hydrate         ~   H O
hydrated        ~   H O
hydrous         ~   H O
deuterate       ~   D O
deuterated      ~   D
solvate         ~
basic           ~   O H
acid            ~   H
# acids and the older names of salts
boric           -   B O
carbonic        -   C O
nitric          -   N O
nitrous         -   N O
sulfuric        -   S O
sulfurous       -   S O
phosphoric      -   P O
phosphorous     -   P O
silicic         -   Si O
selenic         -   Se O
selenous        -   Se O
telluric        -   Te O
chloric         -   Cl O
perchloric      -   Cl O
iodic           -   I O
periodic        -   I O
hydrochloric    -   H Cl
hydrofluoric    -   H F
hydrobromic     -   H Br
hydroiodic      -   H I
oxalic          -   C O
acetic          -   C H O
formic          -   C H O
citric          -   C H O
tartaric        -   C H O
benzoic         -   C H O
molybdic        -   Mo O
tungstic        -   W O
arsenous        -   As
antimonous      -   Sb
# prefixes written apart and qualifiers without elements
mono            -
di              -
tri             -
tetra           -
penta           -
hexa            -
hepta           -
octa            -
nona            -
deca            -
hemi            -
sesqui          -
bis             -
tris            -
tetrakis        -
poly            -
ortho           -
meta            -
para            -
pyro            -
iso             -
cis             -
trans           -
cyclo           -
alpha           *
beta            *
gamma           *
delta           *
epsilon         *
zeta            *
eta             *
theta           *
kappa           *
lambda          *
mu              *
sigma           *
chi             *
omega           *
high            *
low             *
cubic           *
hexagonal       *
tetragonal      *
orthorhombic    *
monoclinic      *
triclinic       *
rhombohedral    *
trigonal        *
phase           *
form            *
modification    *
polytype        *
ordered         *
disordered      *
solid           *
solution        *
metastable      *
quenched        *
superstructure  *
synthetic       -
natural         -
anhydrous       -
amorphous       *
compound        *
intermetallic   *
complex         -
salt            -
double          -
mixed           -
""")

# The multiplying prefixes, and the words they are joined to.
PREFIXES = ["mono", "di", "tri", "tetra", "penta", "hexa", "hepta", "octa", "nona", "deca"]

# Binary-compound and simple anion words: every prefix of PREFIXES (carbon monoxide, titanium
# tetrachloride, molybdenum disilicide, trinickel aluminide), with the symbols and flags of the word.
MULTIPLIED_ANIONS = """
fluoride chloride bromide iodide
oxide sulfide selenide telluride polonide
nitride phosphide arsenide antimonide bismuthide
carbide silicide germanide stannide plumbide
boride aluminide gallide indide thallide
hydride deuteride hydroxide cyanide azide
hydrochloride hydrobromide
""".split()

# Usage elides the prefix's last vowel before the first vowel of these two words: monoxide (never
# monooxide), and beside the full forms tetroxide, pentoxide, ..., tetrammine, hexammine.
ELIDED = {"oxide", "ammine"}

# The counted part of a binary name is an element name with di- to deca- (dinitrogen tetroxide,
# trisilicon tetranitride, tetraphosphorus decoxide), and mono- names the one cation of an acid
# salt (monosodium, monocalcium phosphate): every element name takes them.
ELEMENT_PREFIXES = PREFIXES

# Cation words counted as the element names are in salt names (diammonium hydrogenphosphate,
# monoammonium phosphate), with mono- to octa-. Not the alkylammonium ions, whose counted forms
# are the names of other ions (dimethylammonium, tetraethylammonium).
CATIONS = """
ammonium hydronium oxonium hydrazinium hydroxylammonium phosphonium ethylenediammonium
guanidinium pyridinium anilinium imidazolium piperazinium morpholinium
""".split()
CATION_PREFIXES = PREFIXES[:8]

# Coordination anions (IR-9): di- to octa-, a ligand, and the "-ate" word of the central atom
# (potassium tetrachlorocuprate, hexacyanoferrate, trioxalatoferrate). The word implies the
# central atom and the ligand's elements, not the oxygen of the oxoanion its stem also names.
# Centres whose stem with a ligand also names a mixed oxoanion are left out (difluorophosphate
# is PO2F2): the file lists the words of those it needs (hexafluorophosphate).
COMPLEX_LIGANDS = """
fluoro chloro bromo iodo cyano hydroxo oxo thio aqua nitro nitrato oxalato hydrido thiocyanato
""".split()
COMPLEX_CENTRES = [tuple(row.split()) for row in """
aluminate Al
antimonate Sb
argentate Ag
arsenate As
aurate Au
beryllate Be
bismuthate Bi
borate B
cadmate Cd
cerate Ce
chromate Cr
cobaltate Co
cuprate Cu
ferrate Fe
gallate Ga
germanate Ge
hafnate Hf
indate In
iridate Ir
manganate Mn
mercurate Hg
molybdate Mo
nickelate Ni
niobate Nb
osmate Os
palladate Pd
platinate Pt
plumbate Pb
rhenate Re
rhodate Rh
ruthenate Ru
silicate Si
stannate Sn
tantalate Ta
tellurate Te
thallate Tl
titanate Ti
tungstate W
uranate U
vanadate V
zincate Zn
zirconate Zr
""".strip().splitlines()]
COMPLEX_PREFIXES = PREFIXES[1:8]

# Ligands of coordination names written as a word of their own (hexaammine, tetracarbonyl).
LIGANDS = """
ammine aqua carbonyl nitrosyl hydroxo oxo fluoro chloro bromo iodo cyano nitro nitrito
thiocyanato isothiocyanato azido amido hydrido oxalato carbonato sulfato nitrato acetato
""".split()
LIGAND_PREFIXES = PREFIXES[1:8]

# Acid salts: hydrogen- on the anions of polyprotic acids, dihydrogen- on those of the triprotic
# ones. Those whose joined word would not fit its 20 columns (hydrogenpyrophosphate,
# dihydrogendiphosphate) are not here: a name writes them as two words.
HYDROGEN_ANIONS = """
sulfate sulfite carbonate phosphate phosphite arsenate arsenite selenate selenite tellurate
tellurite chromate silicate borate diphosphate oxalate phthalate tartrate citrate malonate
succinate maleate fumarate sulfide selenide telluride peroxide fluoride
""".split()
DIHYDROGEN_ANIONS = "phosphate arsenate silicate borate citrate".split()

# Mixed-anion words: oxy- adds O (bismuth oxychloride), hydroxy- adds O and H.
OXY_ANIONS = """
fluoride chloride bromide iodide nitride sulfide selenide telluride carbide hydride phosphide
arsenide carbonate sulfate nitrate phosphate silicate borate
""".split()
HYDROXY_ANIONS = "fluoride chloride bromide iodide carbonate sulfate nitrate phosphate silicate borate".split()

# Numbered hydrates; like hydrate itself they relax the element check.
HYDRATE_PREFIXES = PREFIXES + """
hemi sesqui undeca dodeca trideca tetradeca pentadeca hexadeca heptadeca octadeca nonadeca icosa
""".split()

# Variants: the British spellings and the old names of ions and elements, each beside the current
# word it stands for. A variant is the only kind of rare word; it implies what its current word
# implies. A spelling variant is formed on as its current word is (dialuminium, disulphide,
# hydrogensulphate); an old name is not.
SPELLINGS = pairs_of("""
aluminium       aluminum
caesium         cesium
sulphur         sulfur
sulphide        sulfide
sulphate        sulfate
sulphite        sulfite
""")
OLD_NAMES = pairs_of("""
columbium       niobium
wolfram         tungsten
glucinium       beryllium
sesquioxide     trioxide
bifluoride      hydrogendifluoride
bisulfate       hydrogensulfate
bisulfite       hydrogensulfite
bicarbonate     hydrogencarbonate
silicofluoride  hexafluorosilicate
borohydride     tetrahydroborate
aluminohydride  tetrahydroaluminate
ferrocyanide    hexacyanoferrate
ferricyanide    hexacyanoferrate
cobalticyanide  hexacyanocobaltate
cobaltinitrite  hexanitrocobaltate
columbate       niobate
wolframate      tungstate
aquo            aqua
arsenious       arsenous
selenious       selenous
chromite        chromate
cobaltite       cobaltate
cuprite         cuprate
ferrite         ferrate
manganite       manganate
plumbite        plumbate
stannite        stannate
vanadite        vanadate
ferric          iron
ferrous         iron
cupric          copper
cuprous         copper
stannic         tin
stannous        tin
plumbic         lead
plumbous        lead
mercuric        mercury
mercurous       mercury
cobaltic        cobalt
cobaltous       cobalt
nickelic        nickel
nickelous       nickel
manganic        manganese
manganous       manganese
chromic         chromium
chromous        chromium
auric           gold
aurous          gold
platinic        platinum
platinous       platinum
palladous       palladium
ceric           cerium
cerous          cerium
titanic         titanium
titanous        titanium
thallic         thallium
thallous        thallium
vanadic         vanadium
vanadous        vanadium
uranic          uranium
uranous         uranium
""")


# Mineral groups: (mnemonic, name, [(subgroup mnemonic, subgroup name), ...]). A group whose
# species are not divided has no subgroup record; "RST" (the rest of the group) is the one
# subgroup of a group whose subgroups are not yet given in this file.
MINERAL_GROUPS = [
    ("ALU", "Alunite", [("ALU", "Alunite group"), ("BEU", "Beudantite group"),
                        ("DUS", "Dussertite group"), ("PLU", "Plumbogummite group")]),
    ("AMP", "Amphibole", [("MFL", "Mg-Fe-Mn-Li"), ("CAL", "Calcic"), ("SCA", "Sodic-calcic"),
                          ("SOD", "Sodic")]),
    ("APA", "Apatite", [("RST", "Rest of group")]),
    ("ARA", "Aragonite", []),
    ("ARS", "Arsenopyrite", []),
    ("BAR", "Barite", []),
    ("BRU", "Brucite", []),
    ("CAL", "Calcite", []),
    ("CAN", "Cancrinite", [("CAN", "Cancrinite"), ("DAV", "Davyne")]),
    ("CHL", "Chlorite", [("TRI", "Trioctahedral"), ("DIO", "Dioctahedral"),
                         ("DTR", "Di-trioctahedral")]),
    ("CHP", "Chalcopyrite", []),
    ("COB", "Cobaltite", []),
    ("COL", "Columbite", []),
    ("COR", "Corundum-hematite", []),
    ("DIA", "Diaspore", []),
    ("DOL", "Dolomite", []),
    ("EPI", "Epidote", [("CLI", "Clinozoisite"), ("ALL", "Allanite"), ("DOL", "Dollaseite")]),
    ("FDS", "Feldspathoid", []),
    ("FEL", "Feldspar", [("ALK", "Alkali feldspar"), ("PLA", "Plagioclase"),
                         ("BAF", "Barium feldspar")]),
    ("FLU", "Fluorite", []),
    ("GAL", "Galena", []),
    ("GAR", "Garnet", [("PYR", "Pyralspite"), ("UGR", "Ugrandite"), ("HYD", "Hydrogarnet")]),
    ("HAL", "Halite", []),
    ("HOL", "Hollandite", []),
    ("HUM", "Humite", []),
    ("ILM", "Ilmenite", []),
    ("KAO", "Kaolinite-serpentine", [("KAO", "Kaolinite"), ("SER", "Serpentine")]),
    ("MAR", "Marcasite", []),
    ("MEL", "Melilite", []),
    ("MIC", "Mica", [("DIO", "Dioctahedral"), ("TRI", "Trioctahedral"),
                     ("BDI", "Brittle-di mica"), ("BTR", "Brittle-tri mica"),
                     ("INT", "Interlayer-deficient")]),
    ("MNZ", "Monazite", []),
    ("NIC", "Nickeline", []),
    ("OLI", "Olivine", [("RST", "Rest of group")]),
    ("PCL", "Periclase", []),
    ("PEN", "Pentlandite", []),
    ("PER", "Perovskite", []),
    ("PYC", "Pyrochlore", [("PYR", "Pyrochlore"), ("MIC", "Microlite"), ("ROM", "Romeite"),
                           ("BET", "Betafite"), ("ELS", "Elsmoreite")]),
    ("PYT", "Pyrite", []),
    ("PYX", "Pyroxene", [("MFE", "Mg-Fe pyroxenes"), ("MNM", "Mn-Mg pyroxenes"),
                         ("CAP", "Ca pyroxenes"), ("CNA", "Ca-Na pyroxenes"),
                         ("NAP", "Na pyroxenes"), ("LIP", "Li pyroxenes")]),
    ("RUT", "Rutile", []),
    ("SCA", "Scapolite", []),
    ("SCH", "Scheelite", []),
    ("SMC", "Smectite", [("DIO", "Dioctahedral"), ("TRI", "Trioctahedral")]),
    ("SOD", "Sodalite", []),
    ("SPH", "Sphalerite", []),
    ("SPI", "Spinel", [("SPI", "Spinel series"), ("MAG", "Magnetite series"),
                       ("CHR", "Chromite series")]),
    ("STB", "Stibnite", []),
    ("TAL", "Talc-pyrophyllite", [("DIO", "Dioctahedral"), ("TRI", "Trioctahedral")]),
    ("TET", "Tetrahedrite", [("TET", "Tetrahedrite series"), ("TEN", "Tennantite series"),
                             ("FRE", "Freibergite series"), ("HAK", "Hakite series"),
                             ("GIR", "Giraudite series"), ("GOL", "Goldfieldite"),
                             ("ROZ", "Rozhdestvenskayaite")]),
    ("TOU", "Tourmaline", [("ALK", "Alkali"), ("CAL", "Calcic"), ("VAC", "X-site vacant")]),
    ("TTN", "Titanite", []),
    ("VES", "Vesuvianite", []),
    ("WOL", "Wolframite", []),
    ("WUR", "Wurtzite", []),
    ("XEN", "Xenotime", []),
    ("ZEO", "Zeolite", [("ANA", "Analcime"), ("CHA", "Chabazite"), ("FAU", "Faujasite"),
                        ("GIS", "Gismondine"), ("HEU", "Heulandite"), ("MOR", "Mordenite"),
                        ("NAT", "Natrolite"), ("PHI", "Phillipsite"), ("STI", "Stilbite")]),
    ("ZRC", "Zircon", []),
]


def element_words():
    rows = []
    for z in range(1, 104):
        e = periodictable.elements[z]
        rows.append((e.name, ALLOY if e.symbol not in NOT_IN_ALLOYS else "", [e.symbol]))
    for iso in (periodictable.D, periodictable.T):
        rows.append((iso.name, "", [iso.symbol]))
    return rows


def joined(prefix, word):
    """The spellings of prefix + word: one, or for an elided word the elided one and the full one."""
    if word in ELIDED and prefix[-1] in "ao":
        elided = prefix[:-1] + word
        return [elided] if prefix == "mono" else [elided, prefix + word]
    return [prefix + word]


def formed_words(base):
    """The words formed by rule from the rows of `base` (word -> (flags, symbols)), as rows."""
    def add_symbols(first, symbols):
        return first + [s for s in symbols if s not in first]

    rows = []
    elements = {w for w, _, _ in element_words()}

    def form(domain, prefixes, flags_of=lambda f: f, symbols_of=lambda s: s, fitting_only=False):
        for word in domain:
            if word not in base:
                continue
            flags, symbols = base[word]
            for prefix in prefixes:
                for w in joined(prefix, word):
                    if fitting_only and len(w) > WORD_COLUMNS:
                        continue
                    rows.append((w, flags_of(flags), symbols_of(symbols)))

    form([w for w in base if w in elements], ELEMENT_PREFIXES)
    # A counted cation or complex anion longer than its 20 columns (tetrahydroxoaluminate) is
    # written as two words, both of which the file holds: tetrahydroxo aluminate.
    form(CATIONS, CATION_PREFIXES, fitting_only=True)
    for ligand in COMPLEX_LIGANDS:
        if ligand not in base:
            continue
        flags, symbols = base[ligand]
        for centre, symbol in COMPLEX_CENTRES:
            for prefix in COMPLEX_PREFIXES:
                if len(prefix + ligand + centre) <= WORD_COLUMNS:
                    rows.append((prefix + ligand + centre, flags, add_symbols([symbol], symbols)))
    form(MULTIPLIED_ANIONS, PREFIXES)
    form(LIGANDS, LIGAND_PREFIXES)
    form(["hydrate"], HYDRATE_PREFIXES)
    form(HYDROGEN_ANIONS, ["hydrogen"], symbols_of=lambda s: add_symbols(["H"], s))
    form(DIHYDROGEN_ANIONS, ["dihydrogen"], symbols_of=lambda s: add_symbols(["H"], s))
    no_alloy = lambda f: f.replace(ALLOY, "")
    form(OXY_ANIONS, ["oxy"], no_alloy, lambda s: add_symbols(["O"], s))
    form(HYDROXY_ANIONS, ["hydroxy"], no_alloy, lambda s: add_symbols(["O", "H"], s))
    return rows


def all_words():
    """Every word as a row (word, flags, symbols), the rarity flag set by the one rule."""
    rows = element_words() + ELEMENT_WORDS + VOCABULARY
    current = {}
    for word, flags, symbols in rows:
        if word in current:
            raise SystemExit(f"word {word!r} given twice")
        current[word] = (flags, symbols)
    rows += formed_words(current)
    current = {w: (f, s) for w, f, s in rows}

    def variant_rows(pairs):
        out = []
        for variant, word in pairs:
            if word not in current:
                raise SystemExit(f"variant {variant!r}: its current word {word!r} is not in the file")
            flags, symbols = current[word]
            out.append((variant, RARE + flags, symbols))
        return out

    rows += variant_rows(SPELLINGS) + variant_rows(OLD_NAMES)
    # The words formed from a spelling variant are spelt so too, and are rare as it is.
    for variant, word in SPELLINGS:
        for w, f, sym in formed_words({word: current[word]}):
            rows.append((w.replace(word, variant), RARE + f, sym))
    return rows


def name_record(word, flags, symbols):
    if len(word) > WORD_COLUMNS or not word.isascii() or " " in word:
        raise SystemExit(f"word {word!r} does not fit the 20-column field")
    if len(symbols) > 4:
        raise SystemExit(f"word {word!r} implies more than four symbols")
    for s in symbols:
        if s not in FORMULA_SYMBOLS:
            raise SystemExit(f"word {word!r}: {s!r} is not a formula symbol")
    if len(set(symbols)) != len(symbols):
        raise SystemExit(f"word {word!r} repeats a symbol")
    if RARE in flags and RELAX in flags:
        raise SystemExit(f"word {word!r}: one rarity flag only")
    rarity = RARE if RARE in flags else RELAX if RELAX in flags else " "
    alloy = ALLOY if ALLOY in flags else " "
    padded = [s.ljust(2) for s in symbols] + ["  "] * (4 - len(symbols))
    return f"{word:<20} {rarity} {alloy}  {padded[0]} {padded[1]} {padded[2]} {padded[3]}".rstrip()


def name_file(spell):
    records = {}
    for word, flags, symbols in all_words():
        w = spell(word)
        if w in records:
            raise SystemExit(f"word {w!r} given twice")
        records[w] = name_record(w, flags, symbols)
    # Byte order of the blank-padded 20-column word: the order in which the lookup walks the file.
    return [records[w] for w in sorted(records, key=lambda w: w.ljust(WORD_COLUMNS).encode("ascii"))]


def mineral_file():
    lines = []
    mnemonics = [g[0] for g in MINERAL_GROUPS]
    if mnemonics != sorted(mnemonics, key=lambda m: m.encode("ascii")) or len(set(mnemonics)) != len(mnemonics):
        raise SystemExit("mineral groups are not in ascending order of their mnemonics")
    for mnemonic, name, subgroups in MINERAL_GROUPS:
        if len(mnemonic) != 3 or len(name) > 20 or len(subgroups) > 99:
            raise SystemExit(f"group {mnemonic!r} does not fit its record")
        lines.append(f"{mnemonic:3}   {name:<20} {len(subgroups):2d}")
        for sub, sub_name in subgroups:
            if len(sub) != 3 or len(sub_name) > 20:
                raise SystemExit(f"subgroup {sub!r} of {mnemonic} does not fit its record")
            lines.append(f"   {sub:3}   {sub_name}".rstrip())
    return lines


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    os.makedirs(out, exist_ok=True)
    files = {
        "zam_names.dat": name_file(lambda w: w[0].upper() + w[1:].lower()),
        "qx_names.dat": name_file(lambda w: w.lower()),
        "minerals.dat": mineral_file(),
    }
    for name, lines in files.items():
        with open(os.path.join(out, name), "w", encoding="ascii", newline="\n") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
