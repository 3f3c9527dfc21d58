#!/usr/bin/python3
"""Derive the vowel inventories of PHOIBLE's 3020 inventories.

    tools/derive-phoible-vowels.py [--source DIR] [--output FILE | --check FILE]
                                   [--counts]

Reads data/typology/phoible/ (PHOIBLE's raw data, as its contributing
databases keep it) and writes data/typology/phoible-vowel-inventories.tsv:
one row per inventory with vowels, its language, source, family, the number
of its vowel qualities and the qualities as the simulation's vowel regions
and as IPA, read as the UPSID table is (tools/derive-vowel-inventories.py).

The reading. A segment is a monophthong when, once its diacritics and
modifier letters are set aside, one vowel letter remains and it is not marked
non-syllabic; diphthongs, syllabic consonants and anything else with a second
letter do not count. The letter gives the height, column and rounding as
UPSID's descriptions give them for the same symbol (ɪ lowered high, e higher
mid, ə mid, ɛ lower mid, æ and ɐ raised low, a low central, a̟ low front);
the lowering and
raising marks move the height one step on UPSID's scale (e̞ is mid), the
centralising marks make the column central; length, nasalisation, phonation,
secondary articulations, tongue root, advancement and retraction are dropped,
as for UPSID. Heights go to the bands of the vowel symbols as for UPSID, and
a language's vowel qualities are its distinct regions. Marginal segments
(<...>) count as the others do.

The three worlds. `representative` marks one inventory per language (by
Glottocode; of several, the one with the smallest InventoryID), and
`family_weight` is 1 over the number of representative inventories in the
language's Glottolog family (an isolate or a language without a family is a
family of its own), so that weighting by it counts every family once.

The check. `vowel_segments` is the number of the inventory's segments that
hold a vowel letter and no other letter, long, nasal and diphthong alike,
beside `count_vowels` of the published edition (cldf/inventories.csv);
--counts prints how often the two agree and why they do not.

--check FILE derives the table and compares it with FILE byte for byte.

Standard library only, so that Debian's /usr/bin/python3 runs it as it is.
"""

import argparse
import collections
import csv
import importlib.util
import io
import os
import re
import sys
import unicodedata

csv.field_size_limit(1 << 24)


def _upsid_reading():
    """The UPSID table's script, whose regions and bands this reading shares."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "derive-vowel-inventories.py")
    # Read, not compiled into the source tree, which may not be writable.
    sys.dont_write_bytecode = True
    spec = importlib.util.spec_from_file_location("derive_vowel_inventories", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


_UPSID = _upsid_reading()
REGIONS, REGION_ORDER = _UPSID.REGIONS, _UPSID.REGION_ORDER
FOUR_BANDS, THREE_BANDS = _UPSID.FOUR_BANDS, _UPSID.THREE_BANDS
HEIGHTS = ["high", "lowered high", "higher mid", "mid", "lower mid", "raised low", "low"]

# Each vowel letter as UPSID describes the vowel it writes with it.
LETTERS = {
    "i": ("high", "front", False), "y": ("high", "front", True),
    "\u0268": ("high", "central", False), "\u0289": ("high", "central", True),
    "\u026F": ("high", "back", False), "u": ("high", "back", True),
    "\u026A": ("lowered high", "front", False), "\u028F": ("lowered high", "front", True),
    "\u028A": ("lowered high", "back", True),
    "\u1D7B": ("lowered high", "central", False), "\u1D7F": ("lowered high", "central", True),
    "e": ("higher mid", "front", False), "\u00F8": ("higher mid", "front", True),
    "\u0258": ("higher mid", "central", False), "\u0275": ("higher mid", "central", True),
    "\u0264": ("higher mid", "back", False), "o": ("higher mid", "back", True),
    "\u0259": ("mid", "central", False), "\u025A": ("mid", "central", False),
    "\u025B": ("lower mid", "front", False), "\u0153": ("lower mid", "front", True),
    "\u025C": ("lower mid", "central", False), "\u025D": ("lower mid", "central", False),
    "\u025E": ("lower mid", "central", True),
    "\u028C": ("lower mid", "back", False), "\u0254": ("lower mid", "back", True),
    "\u00E6": ("raised low", "front", False), "\u0250": ("raised low", "central", False),
    "a": ("low", "central", False), "\u0276": ("low", "front", True),
    "\u0251": ("low", "back", False), "\u0252": ("low", "back", True),
}
LOWERED, RAISED = "\u031E", "\u031D"
CENTRALISED = {"\u0308", "\u033D"}
NON_SYLLABIC = "\u032F"
ADVANCED = "\u031F"


def fail(message):
    print(f"derive-phoible-vowels: {message}", file=sys.stderr)
    sys.exit(1)


def read(path, delimiter="\t", quoting=csv.QUOTE_MINIMAL):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            return list(csv.reader(f, delimiter=delimiter, quoting=quoting))
    except (OSError, UnicodeDecodeError) as e:
        fail(f"{path}: {getattr(e, 'strerror', None) or e}")


def records(path, columns, delimiter="\t", quoting=csv.QUOTE_NONE):
    rows = read(path, delimiter, quoting)
    if not rows or not set(columns) <= set(rows[0]):
        fail(f"{path}: the header lacks one of {', '.join(columns)}")
    # Short rows (a line that ends early) have empty cells for the rest.
    width = len(rows[0])
    return [dict(zip(rows[0], r + [""] * (width - len(r)))) for r in rows[1:]]


def letters(segment):
    """The segment's letters, without diacritics and modifier letters."""
    out = []
    for c in unicodedata.normalize("NFD", segment):
        if unicodedata.category(c) in ("Mn", "Lm", "Sk") or c in "<>()ːˑ":
            continue
        out.append(c)
    return "".join(out)


def is_vowel_segment(segment):
    """A vowel letter and no other letter: what count_vowels counts."""
    base = letters(segment)
    return bool(base) and all(c in LETTERS for c in base)


def quality(segment):
    """(region, IPA) of a monophthong; None for anything else."""
    decomposed = unicodedata.normalize("NFD", segment.strip("<>"))
    base = letters(decomposed)
    if len(base) != 1 or base not in LETTERS or NON_SYLLABIC in decomposed:
        return None
    height, column, rounded = LETTERS[base]
    step = decomposed.count(LOWERED) - decomposed.count(RAISED)
    height = HEIGHTS[min(max(HEIGHTS.index(height) + step, 0), len(HEIGHTS) - 1)]
    if any(mark in decomposed for mark in CENTRALISED):
        column = "central"
    # As in UPSID, a̟ is the low front vowel: there the mark is the column.
    if base == "a" and ADVANCED in decomposed:
        column = "front"
    band = (THREE_BANDS if column == "central" else FOUR_BANDS)[height]
    region = (column, rounded, band)
    kept = {LOWERED, RAISED} | CENTRALISED | ({ADVANCED} if base == "a" else set())
    ipa = unicodedata.normalize("NFC", "".join(
        c for c in decomposed if c == base or c in kept))
    return region, ipa


def long_tables(source, segments):
    """The sources that give one segment a row, a blank InventoryID going on
    with the inventory above it."""
    # The two tables of PHOIBLE's own contributors quote their cells; the
    # others write them as they are.
    quoted = csv.QUOTE_MINIMAL
    for path, column, quoting in [("PH/phoible_inventories.tsv", "Phoneme", quoted),
                                  ("PH/UZ_inventories.tsv", "Phoneme", quoted),
                                  ("PH/gm-afr-inventories.tsv", "Phoneme", csv.QUOTE_NONE),
                                  ("PH/gm-sea-inventories.tsv", "Phoneme", csv.QUOTE_NONE),
                                  ("AA/AA_inventories.tsv", "Phoneme", csv.QUOTE_NONE),
                                  ("ER/ER_inventories.tsv", "Phoneme", csv.QUOTE_NONE)]:
        current = None
        for row in records(os.path.join(source, path), ["InventoryID", column], quoting=quoting):
            if row["InventoryID"].strip():
                current = row["InventoryID"].strip()
            if current and row[column].strip():
                segments[current].append(row[column].strip())


def coded_tables(source, segments):
    """The sources that write segments in their own codes, with a table of
    IPA beside them."""
    spa = {r["spaDescription"]: r["Phoneme"] for r in
           records(os.path.join(source, "SPA/SPA_IPA_correspondences.tsv"), ["spaDescription", "Phoneme"])}
    current = None
    for row in records(os.path.join(source, "SPA/SPA_Phones.tsv"), ["InventoryID", "spaDescription"]):
        if row["InventoryID"].strip():
            current = row["InventoryID"].strip()
        code = row["spaDescription"].strip()
        if current and code:
            segments[current].append(spa.get(code, code))
    ea = {r["Segment"]: r["Phoneme"] for r in
          records(os.path.join(source, "EA/EA_IPA_correspondences.tsv"), ["Segment", "Phoneme"])}
    for row in records(os.path.join(source, "EA/EA_inventories.tsv"), ["InventoryID", "Segment"]):
        if row["InventoryID"].strip() and row["Segment"].strip():
            segments[row["InventoryID"].strip()].append(ea.get(row["Segment"], row["Segment"]).strip())
    # SAPHON and Ramaswami: one column a segment, 1 where the inventory has it.
    saphon = {r["SAPHON"]: r["IPA"] for r in
              records(os.path.join(source, "SAPHON/saphon_ipa_correspondences.tsv"), ["SAPHON", "IPA"])}
    rows = read(os.path.join(source, "SAPHON/saphon20121031.tsv"), "\t", csv.QUOTE_NONE)
    header = rows[0]
    # The segments' columns follow the language's own, the last of which,
    # x3, is a coordinate: z, y and x are coordinates there, not segments.
    if "x3" not in header:
        fail("SAPHON/saphon20121031.tsv: no column x3 before the segments")
    first = header.index("x3") + 1
    for row in rows[1:]:
        if not row or not row[0].strip().isdigit():
            continue
        for name, cell in zip(header[first:], row[first:]):
            if name in saphon and cell.strip() == "1":
                segments[row[0].strip()].append(saphon[name])
    rows = read(os.path.join(source, "RA/Ramaswami1999.csv"), ",", csv.QUOTE_MINIMAL)
    header = rows[1]
    for row in rows[2:]:
        if not row or not row[0].strip().isdigit():
            continue
        for name, cell in zip(header[4:], row[4:]):
            if cell.strip() == "1":
                segments[row[0].strip()].append(name)
    # UPSID: segment codes by the language's number, matched to PHOIBLE's
    # inventory by the language's name.
    ipa = {r["upsidCCID"]: r["Phoneme"] for r in
           records(os.path.join(source, "UPSID/UPSID_IPA_correspondences.tsv"), ["upsidCCID", "Phoneme"])}
    names = {r["LangNum"]: r["LangName"] for r in
             records(os.path.join(source, "UPSID/UPSID_Languages.tsv"), ["LangName", "LangNum"],
                     quoting=csv.QUOTE_MINIMAL)}
    return ipa, names


def derive(source):
    segments = collections.defaultdict(list)
    long_tables(source, segments)
    upsid_ipa, upsid_names = coded_tables(source, segments)
    index = records(os.path.join(source, "mappings/InventoryID-LanguageCodes.csv"),
                    ["InventoryID", "ISO6393", "Glottocode", "LanguageName", "Source"], ",", csv.QUOTE_MINIMAL)
    by_name = {}
    for row in index:
        if row["Source"] == "upsid":
            by_name.setdefault(row["LanguageName"], row["InventoryID"])
    for row in records(os.path.join(source, "UPSID/UPSID_Segments.tsv"), ["upsidLangNum", "upsidCCID"]):
        inventory = by_name.get(upsid_names.get(row["upsidLangNum"], ""))
        if inventory is None:
            fail(f"UPSID language {row['upsidLangNum']}: no PHOIBLE inventory of that name")
        segments[inventory].append(upsid_ipa.get(row["upsidCCID"], ""))

    families = {r["Glottocode"]: r["Family_Name"] or r["Glottocode"] for r in
                records(os.path.join(source, "cldf/languages.csv"), ["Glottocode", "Family_Name"], ",",
                        csv.QUOTE_MINIMAL)}
    published = {r["ID"]: r["count_vowels"] for r in
                 records(os.path.join(source, "cldf/inventories.csv"), ["ID", "count_vowels"], ",",
                         csv.QUOTE_MINIMAL)}

    rows = []
    for entry in sorted(index, key=lambda r: int(r["InventoryID"])):
        inventory = entry["InventoryID"]
        # An inventory is a set: a segment listed twice (once more with an
        # allophone, in some sources) is one segment.
        listed = list(dict.fromkeys(s for s in segments.get(inventory, []) if s))
        held = collections.OrderedDict()
        for s in listed:
            q = quality(s)
            if q is None:
                continue
            region, ipa = q
            held.setdefault(region, [])
            if ipa not in held[region]:
                held[region].append(ipa)
        if not held:
            continue
        glottocode = entry["Glottocode"] if re.fullmatch(r"[a-z]{4}[0-9]{4}", entry["Glottocode"]) else ""
        ordered = [r for r in REGION_ORDER if r in held]
        rows.append({
            "inventory": inventory,
            "name": entry["LanguageName"],
            "source": entry["Source"],
            "iso": entry["ISO6393"] if re.fullmatch(r"[a-z]{3}", entry["ISO6393"]) else "NA",
            "glottocode": glottocode or "NA",
            "family": families.get(glottocode, glottocode or "inventory " + inventory),
            "regions": " ".join(REGIONS[(c, rd)][b] for c, rd, b in ordered),
            "ipa": " ".join("/".join(sorted(held[r])) for r in ordered),
            "qualities": len(ordered),
            "vowel_segments": sum(is_vowel_segment(s) for s in listed),
            "count_vowels": published.get(inventory, "NA"),
        })
    # One inventory a language, the first; every family counted once.
    seen = set()
    for row in rows:
        key = row["glottocode"] if row["glottocode"] != "NA" else "inventory " + row["inventory"]
        row["representative"] = key not in seen
        seen.add(key)
    members = collections.Counter(r["family"] for r in rows if r["representative"])
    out = io.StringIO()
    out.write("language\tinventory_id\tsource\tiso639_3\tglottocode\tfamily\tvowel_qualities\tregions\tipa\t"
              "representative\tfamily_weight\tvowel_segments\tcount_vowels\n")
    for r in rows:
        weight = repr(1.0 / members[r["family"]]) if r["representative"] else "0"
        name = r["name"].replace("\t", " ").replace("\n", " ")
        out.write(f"{name}\t{r['inventory']}\t{r['source']}\t{r['iso']}\t{r['glottocode']}\t"
                  f"{r['family'].replace(chr(9), ' ')}\t{r['qualities']}\t{r['regions']}\t{r['ipa']}\t"
                  f"{int(r['representative'])}\t{weight}\t{r['vowel_segments']}\t{r['count_vowels']}\n")
    return out.getvalue(), rows, segments


def report_counts(rows, segments):
    agree = sum(str(r["vowel_segments"]) == r["count_vowels"] for r in rows)
    print(f"{len(rows)} inventories with vowels; vowel_segments equals count_vowels in {agree}")
    by_source = collections.defaultdict(lambda: [0, 0])
    for r in rows:
        by_source[r["source"]][0] += 1
        by_source[r["source"]][1] += str(r["vowel_segments"]) == r["count_vowels"]
    for source, (n, same) in sorted(by_source.items()):
        print(f"  {source}: {same} of {n}")
    differences = collections.Counter()
    for r in rows:
        if r["count_vowels"] != "NA":
            differences[int(r["count_vowels"]) - r["vowel_segments"]] += 1
    print("count_vowels - vowel_segments:", sorted(differences.items()))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Derive PHOIBLE's vowel inventories.")
    parser.add_argument("--source", default=os.path.join(here, "..", "data", "typology", "phoible"))
    target = parser.add_mutually_exclusive_group()
    target.add_argument("--output", default=os.path.join(here, "..", "data", "typology",
                                                         "phoible-vowel-inventories.tsv"))
    target.add_argument("--check", metavar="FILE")
    parser.add_argument("--counts", action="store_true", help="compare with the published vowel counts")
    args = parser.parse_args()

    table, rows, segments = derive(args.source)
    if args.counts:
        report_counts(rows, segments)
        return
    _UPSID.check_or_write(table, args.check, args.output, fail)

if __name__ == "__main__":
    main()
