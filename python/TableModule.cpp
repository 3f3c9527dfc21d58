// Tables for Python through the programs' own reader: a file is read by the
// rules of every file the programs read, and every cell as the runner, the
// sweep and the plot program read it. The package's Python half chooses each
// column's type by its name and makes the DataFrame.

#include "python/TableModule.h"

#include <pybind11/numpy.h>

#include <optional>
#include <string>

#include "io/TextFile.h"
#include "io/Tsv.h"

#include "python/Failure.h"
#include "python/TableColumns.h"

namespace py = pybind11;

namespace {

class Table {
public:
    Table(TableColumns read, std::string shownName) : columns(std::move(read)), name(std::move(shownName)) {}

    py::list header() const
    {
        py::list names;
        for (const std::string& h : columns.header)
            names.append(py::str(h));
        return names;
    }

    std::size_t rows() const { return columns.rows(); }

    std::string guess(std::size_t column) const
    {
        switch (guessKind(cells(column))) {
        case CellKind::Whole: return "int";
        case CellKind::Number: return "float";
        case CellKind::Text: break;
        }
        return "text";
    }

    py::array_t<double> numbers(std::size_t column) const
    {
        py::array_t<double> values(static_cast<py::ssize_t>(rows()));
        std::string error;
        if (!numberColumn(columns, checked(column), name, values.mutable_data(), error))
            throwWithText(PyExc_ValueError, error);
        return values;
    }

    // The whole numbers and, beside them, which cells are NA.
    py::tuple wholes(std::size_t column) const
    {
        py::array_t<long long> values(static_cast<py::ssize_t>(rows()));
        py::array_t<bool> missing(static_cast<py::ssize_t>(rows()));
        std::string error;
        if (!wholeColumn(columns, checked(column), name, values.mutable_data(), missing.mutable_data(), error))
            throwWithText(PyExc_ValueError, error);
        return py::make_tuple(values, missing);
    }

    // The texts, None for NA.
    py::list texts(std::size_t column) const
    {
        py::list values;
        for (const std::string_view cell : cells(column)) {
            if (cell == "NA")
                values.append(py::none());
            else
                values.append(py::str(cell.data(), cell.size()));
        }
        return values;
    }

private:
    std::size_t checked(std::size_t column) const
    {
        if (column >= columns.cells.size())
            throw py::index_error("no column " + std::to_string(column));
        return column;
    }
    const std::vector<std::string_view>& cells(std::size_t column) const { return columns.cells[checked(column)]; }

    TableColumns columns;
    std::string name;
};

// A table from the text of a file or a call: reading and parsing hold no
// Python object, so other threads run meanwhile. What the system refuses is
// an OSError, a text that is no table a ValueError.
Table readTable(const std::optional<std::string>& path, std::string text, const std::string& name)
{
    TableColumns columns;
    std::string error;
    bool read = true, parsed = false;
    {
        py::gil_scoped_release release;
        if (path)
            read = readRegularFile(*path, text, error, largestTsvBytes);
        parsed = read && readTableColumns(std::move(text), name, columns, error);
    }
    if (!read)
        throwFailure(error);
    if (!parsed)
        throwWithText(PyExc_ValueError, error);
    return Table(std::move(columns), name);
}

}  // namespace

void defineTableCalls(py::module_& m)
{
    py::class_<Table>(m, "Table", "A table's header and its columns of cells, as nolva.read_table types them.")
        .def_property_readonly("header", &Table::header)
        .def_property_readonly("rows", &Table::rows)
        .def("guess", &Table::guess, py::arg("column"))
        .def("numbers", &Table::numbers, py::arg("column"))
        .def("wholes", &Table::wholes, py::arg("column"))
        .def("texts", &Table::texts, py::arg("column"));
    m.def(
        "read_table",
        [](const std::string& path) { return readTable(path, std::string(), path); },
        py::arg("path"));
    m.def(
        "parse_table",
        [](std::string text, const std::string& name) { return readTable(std::nullopt, std::move(text), name); },
        py::arg("text"), py::arg("name"));
}
