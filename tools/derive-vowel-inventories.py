#!/usr/bin/python3
"""Derive the world's vowel inventories from the UPSID source files.

    tools/derive-vowel-inventories.py [--source DIR] [--output FILE | --check FILE]

Reads data/typology/source/ (the UPSID files as the typology community keeps
them) and writes data/typology/vowel-inventories.tsv: one row per language
with its name as people write it, its UPSID number, its ISO 639-3 code, the
number of its vowel qualities, and the qualities as the simulation's own
vowel regions and as IPA.

The reading. Every monophthong vowel of a language counts; diphthongs do not.
Length, nasalisation, phonation (breathy, creaky, voiceless), secondary
articulations (pharyngealised, velarised, retroflexed), friction and
overshortness are dropped: the simulated vowels have none of them. Fronted and
retracted vowels keep their column. What remains of a vowel is its height,
column and rounding, and the height goes to the band of the simulation's
vowel symbols: high and lowered high to the top band, higher mid and mid to
the second, lower mid to the third, raised low and low to the bottom; central
vowels have three bands (high; the mids; the lows). A language's vowel
qualities are its distinct regions. Where two of its UPSID vowels fall into
one region (i and lowered high i, for instance) the region counts once and
its IPA cell lists both, joined by "/".

--check FILE derives the table and compares it with FILE byte for byte;
exit status 1 and the first differing line when they differ.

Standard library only, so that Debian's /usr/bin/python3 runs it as it is.
"""

import argparse
import csv
import io
import os
import re
import sys

# The 22 regions of the simulation's vowel symbols (model/VowelSymbol.cpp):
# column, rounded, band (0 highest) -> symbol. Every symbol is distinct, so
# the symbol names the region.
REGIONS = {
    ("front", False): ["i", "e", "\u025B", "a"],
    ("front", True): ["y", "\u00F8", "\u0153", "\u0276"],
    ("central", False): ["\u0268", "\u0259", "\u0250"],
    ("central", True): ["\u0289", "\u0275", "\u025E"],
    ("back", False): ["\u026F", "\u0264", "\u028C", "\u0251"],
    ("back", True): ["u", "o", "\u0254", "\u0252"],
}

# The order in which a system's regions are written: front and central columns
# from high to low, then the back columns from low to high, unrounded before
# rounded, so that "i e ɐ o u" reads round the vowel triangle.
REGION_ORDER = (
    [("front", False, b) for b in range(4)]
    + [("front", True, b) for b in range(4)]
    + [("central", False, b) for b in range(3)]
    + [("central", True, b) for b in range(3)]
    + [("back", False, b) for b in reversed(range(4))]
    + [("back", True, b) for b in reversed(range(4))]
)

FOUR_BANDS = {"high": 0, "lowered high": 0, "higher mid": 1, "mid": 1,
              "lower mid": 2, "raised low": 3, "low": 3}
THREE_BANDS = {"high": 0, "lowered high": 0, "higher mid": 1, "mid": 1,
               "lower mid": 1, "raised low": 2, "low": 2}

QUALITY = re.compile(
    r"(lowered high|higher mid|lower[- ]mid|raised low|high|mid|low) "
    r"(?:(?:fronted|retracted) )?(front|central|back) (unrounded|rounded)")

# Marks of what the reading drops; the IPA of a quality is the segment's
# symbol without them. Lowering and raising marks stay: they are height.
DROPPED_MARKS = {
    "\u02D0",  # long
    "\u0303",  # nasalised
    "\u0324",  # breathy voiced
    "\u0330",  # laryngealised
    "\u0325",  # voiceless
    "\u0306",  # overshort
    "\u02E4",  # pharyngealised
    "\u02E0",  # velar stricture
    "\u02DE",  # retroflexed
    "\u0353",  # fricative
}
# Fronting and retraction marks are dropped only where the description calls
# the vowel fronted or retracted; in "low front unrounded" a̟ the mark is the
# column itself.
FRONTED = "\u031F"
RETRACTED = "\u0320"


def fail(message):
    print(f"derive-vowel-inventories: {message}", file=sys.stderr)
    sys.exit(1)


def read_table(path, quoting, columns):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f, delimiter="\t", quoting=quoting))
    except (OSError, UnicodeDecodeError) as e:
        fail(f"{path}: {getattr(e, 'strerror', None) or e}")
    if not rows or not set(columns) <= set(rows[0]):
        fail(f"{path}: the header lacks one of {', '.join(columns)}")
    header, body = rows[0], rows[1:]
    return [dict(zip(header, row)) for row in body]


def vowel_qualities(char_codes):
    """Segment code -> (region, IPA of its quality) for every monophthong."""
    qualities = {}
    for row in char_codes:
        description = row["Description"]
        if row["vowl"] != "TRUE" or row["diph"] == "TRUE":
            continue
        match = QUALITY.search(description)
        if not match:
            fail(f"segment {row['CCID']}: no height, column and rounding in '{description}'")
        height = match.group(1).replace("-", " ")
        column = match.group(2)
        rounded = match.group(3) == "rounded"
        band = (THREE_BANDS if column == "central" else FOUR_BANDS)[height]
        dropped = set(DROPPED_MARKS)
        if "fronted" in description:
            dropped.add(FRONTED)
        if "retracted" in description:
            dropped.add(RETRACTED)
        ipa = "".join(c for c in row["IPA"] if c not in dropped)
        qualities[row["CCID"]] = ((column, rounded, band), ipa)
    return qualities


def written_name(upper):
    """KWAKW'ALA -> Kwakw'ala, HINDI-URDU -> Hindi-Urdu, KHMU? -> Khmu'.

    The source writes names in capitals and a glottal stop as "?"."""
    name = upper.replace("?", "'")
    out = []
    start = True
    for c in name:
        out.append(c.upper() if start else c.lower())
        if c.isalpha():
            start = False
        elif c in " -":
            start = True
    return "".join(out)


def derive(source):
    char_codes = read_table(os.path.join(source, "UPSID_CharCodes.tsv"), csv.QUOTE_NONE,
                            ["CCID", "IPA", "Description", "vowl", "diph"])
    segments = read_table(os.path.join(source, "UPSID_Segments.tsv"), csv.QUOTE_NONE,
                          ["upsidLangNum", "upsidCCID"])
    languages = read_table(os.path.join(source, "UPSID_Languages.tsv"), csv.QUOTE_MINIMAL,
                           ["LangName", "LangNum"])
    codes = read_table(os.path.join(source, "UPSID_LanguageCodes.tsv"), csv.QUOTE_NONE,
                       ["LanguageCode", "upsidLangNum"])

    qualities = vowel_qualities(char_codes)
    iso = {row["upsidLangNum"]: row["LanguageCode"].strip() for row in codes}
    known = {row["CCID"] for row in char_codes}

    # Region -> the language's UPSID qualities in it, in the order first met.
    inventories = {row["LangNum"]: {} for row in languages}
    for row in segments:
        language, code = row["upsidLangNum"], row["upsidCCID"]
        if language not in inventories:
            fail(f"segment list names language {language}, which the language list lacks")
        if code not in known:
            fail(f"language {language}: unknown segment code {code}")
        if code not in qualities:
            continue
        region, ipa = qualities[code]
        held = inventories[language].setdefault(region, [])
        if ipa not in held:
            held.append(ipa)

    out = io.StringIO()
    out.write("language\tupsid_number\tiso639_3\tvowel_qualities\tregions\tipa\n")
    for row in sorted(languages, key=lambda r: int(r["LangNum"])):
        number = row["LangNum"]
        regions = inventories[number]
        if not regions:
            fail(f"language {number} ({row['LangName']}) has no vowels")
        ordered = [r for r in REGION_ORDER if r in regions]
        symbols = " ".join(REGIONS[(c, rd)][b] for c, rd, b in ordered)
        ipa = " ".join("/".join(sorted(regions[r])) for r in ordered)
        code = iso.get(number, "")
        if not re.fullmatch(r"[a-z]{3}", code):
            code = "NA"
        out.write(f"{written_name(row['LangName'])}\t{number}\t{code}\t{len(ordered)}\t{symbols}\t{ipa}\n")
    return out.getvalue()


def check_or_write(table, check, output, fail):
    """Compares the derived table with the committed file check (when given),
    naming the first line that differs, or writes it to output ('-' for
    standard output) beside the target and renamed over it, so that a failed
    run leaves the old table. fail(message) reports and ends the program."""
    if check:
        try:
            with open(check, encoding="utf-8", newline="") as f:
                committed = f.read()
        except OSError as e:
            fail(f"{check}: {e.strerror}")
        if committed != table:
            derived_lines, committed_lines = table.splitlines(), committed.splitlines()
            for n, (a, b) in enumerate(zip(derived_lines, committed_lines), start=1):
                if a != b:
                    fail(f"{check}: line {n} differs from the derivation:\n  derived:   {a}\n  committed: {b}")
            fail(f"{check}: {len(committed_lines)} lines, the derivation gives {len(derived_lines)}")
        return
    if output == "-":
        sys.stdout.write(table)
        return
    temporary = output + ".tmp"
    try:
        with open(temporary, "w", encoding="utf-8", newline="") as f:
            f.write(table)
        os.replace(temporary, output)
    except OSError as e:
        fail(f"{output}: {e.strerror}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Derive the world's vowel inventories from UPSID.")
    parser.add_argument("--source", default=os.path.join(here, "..", "data", "typology", "source"))
    target = parser.add_mutually_exclusive_group()
    target.add_argument("--output", default=os.path.join(here, "..", "data", "typology", "vowel-inventories.tsv"),
                        help="where to write the table ('-' for standard output)")
    target.add_argument("--check", metavar="FILE", help="compare the derived table with FILE instead")
    args = parser.parse_args()

    check_or_write(derive(args.source), args.check, args.output, fail)

if __name__ == "__main__":
    main()
