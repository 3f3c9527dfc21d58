#pragma once

#include <string>
#include <vector>

#include "cli/SweepDirectory.h"
#include "model/Typology.h"

// A sweep's vowel systems beside the world's languages: DIR/typology.tsv, one
// row per finished run (run id, seed, the varied parameters, system size,
// configuration, how many languages of that size have it and their share, the
// most common configuration of that size and the distance to it, the closest
// language and its distance). Each run is read from its own directory, so the
// table can be made while a sweep is still running.

std::string sweepTypologyHeader(const RunList& list);

// The table's name in DIR: typology.tsv for UPSID, typology-phoible.tsv and
// typology-phoible-families.tsv for the others.
std::string sweepTypologyFile(World world);

// Writes DIR/typology.tsv (or the world's own, sweepTypologyFile); false with error when a run's tables cannot be read
// or the file cannot be written. Gives the number of runs in the table.
bool writeSweepTypology(const SweepDirectory& sweep, const RunList& list, const WorldInventories& world,
                        std::size_t& runs, std::string& error);

// nolva-sweep typology DIR [--world W]: the exit status.
int sweepTypologyCommand(const std::vector<std::string>& args);

// After a sweep's tables are merged: typology.tsv too. A missing world's table
// or an unreadable run is reported as a note; the sweep's own tables stand.
void writeSweepTypologyAfterCollect(const SweepDirectory& sweep, const RunList& list);
