#pragma once

// What the tests of the command-line programs share: the result of running
// one, shell quoting, and reading back the tables they write the way their
// users do, with Python's csv module (when python3 is installed) and here.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "io/Tsv.h"
#include "tests/support/TempDirTest.h"

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A test with a private scratch directory, removed afterwards, that can run
// command lines in it.
class ScratchDirectoryTest : public TempDirTest {
protected:
    // Runs a command line through the shell, standard output and error
    // captured, standard input from the given file.
    Result shell(const std::string& line, const std::string& input = "/dev/null")
    {
        const std::string command =
            line + " >" + quote(path("out")) + " 2>" + quote(path("err")) + " <" + quote(input);
        Result r;
        const int raw = std::system(command.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFile(path("out"));
        r.err = readFile(path("err"));
        return r;
    }
};

using TableRow = std::vector<std::string>;

inline std::vector<TableRow> readTable(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<TableRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        rows.push_back(splitTsvLine(line));
    }
    return rows;
}

inline std::string joinColumns(const TableRow& row)
{
    std::string s;
    for (std::size_t k = 0; k < row.size(); ++k)
        s += (k ? "\t" : "") + row[k];
    return s;
}

// Checks a tidy table: the expected header, every row as wide as it, '.'
// decimals only, and Python's csv reader agreeing. Gives the data rows.
inline std::vector<TableRow> checkTidyTable(const std::string& path, const std::string& header)
{
    std::vector<TableRow> rows = readTable(path);
    EXPECT_FALSE(rows.empty()) << path;
    if (rows.empty())
        return rows;
    EXPECT_EQ(joinColumns(rows[0]), header) << path;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].size(), rows[0].size()) << path << " row " << r;
        for (const std::string& cell : rows[r]) {
            EXPECT_FALSE(cell.empty()) << path << " row " << r;
            EXPECT_EQ(cell.find(','), std::string::npos) << path << " row " << r;
        }
    }
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        const std::string script =
            "import csv,sys\n"
            "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),delimiter='\\t'))\n"
            "widths={len(r) for r in rows}\n"
            "float_ok=all(c=='NA' or c.replace('.','',1).replace('e-','',1).replace('e+','',1)"
            ".replace('-','',1).isdigit() or not c[0].isdigit() for r in rows[1:] for c in r)\n"
            "sys.exit(0 if len(widths)==1 and float_ok else 1)\n";
        const std::string scriptPath = path + ".check.py";
        std::ofstream(scriptPath) << script;
        EXPECT_EQ(std::system(("python3 " + quote(scriptPath) + " " + quote(path)).c_str()), 0)
            << "Python's csv reader disagrees on " << path;
        std::remove(scriptPath.c_str());
    }
    rows.erase(rows.begin());
    return rows;
}

// The SHA-256 digest of a file's content as coreutils' sha256sum gives it,
// beside the program's own, to check it against.
inline std::string sha256Sum(const std::string& file)
{
    const std::string command = "sha256sum < " + quote(file);
    std::string digest;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[65] = {};
        if (std::fread(buffer, 1, 64, p) == 64)
            digest.assign(buffer, 64);
        ::pclose(p);
    }
    return digest;
}
