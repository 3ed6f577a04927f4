// The Python module's native part, telworn._telworn: the library's calls with bytes in and out.
// The package (telworn/__init__.py) turns them into Python's own types.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "telworn/telworn.hpp"

namespace py = pybind11;
using namespace telworn::api;

namespace {

py::bytes bytes(const std::string& s) { return py::bytes(s.data(), s.size()); }

}  // namespace

PYBIND11_MODULE(_telworn, m) {
    m.doc() = "TELWORN's evaluation and CIF import (native part; use the telworn package)";
    py::register_exception<Error>(m, "Error", PyExc_RuntimeError);

    m.def("version", &version);
    m.def("installed_file_name_list", &installedFileNameList);

    py::class_<Auxiliary>(m, "Auxiliary")
        .def(py::init<const std::string&>(), py::arg("file_name_list") = std::string(),
             py::call_guard<py::gil_scoped_release>())
        .def_property_readonly("file_name_list", &Auxiliary::fileNameList);

    m.def(
        "evaluate",
        [](py::bytes deck, const Auxiliary& auxiliary, const std::string& name, std::optional<std::int64_t> epoch) {
            const std::string text = deck;
            EvaluateOptions options;
            options.dataFileName = name;
            options.epoch = epoch;
            Result r;
            {
                py::gil_scoped_release unlocked;
                r = evaluate(text, auxiliary, options);
            }
            py::list findings;
            for (const Finding& f : r.findings)
                findings.append(py::make_tuple(f.kind, f.number, f.routine, f.text));
            return py::make_tuple(r.exitStatus, bytes(r.listing), bytes(r.datafile), bytes(r.form), r.summary,
                                  bytes(r.console), findings);
        },
        py::arg("deck"), py::arg("auxiliary"), py::arg("name"), py::arg("epoch"));

    m.def(
        "import_cif",
        [](py::bytes cif, const Auxiliary& auxiliary, ImportOptions options) {
            const std::string text = cif;
            ImportResult r;
            {
                py::gil_scoped_release unlocked;
                r = importCif(text, auxiliary, options);
            }
            return py::make_tuple(bytes(r.deck), r.messages);
        },
        py::arg("cif"), py::arg("auxiliary"), py::arg("options"));

    py::class_<ImportOptions>(m, "ImportOptions")
        .def(py::init<>())
        .def_readwrite("run", &ImportOptions::run)
        .def_readwrite("id", &ImportOptions::id)
        .def_readwrite("radiation", &ImportOptions::radiation)
        .def_readwrite("two_theta_max", &ImportOptions::twoThetaMax)
        .def_readwrite("form_page", &ImportOptions::formPage)
        .def_readwrite("file_name", &ImportOptions::fileName)
        .def_readwrite("block", &ImportOptions::block)
        .def_readwrite("all_blocks", &ImportOptions::allBlocks);
}
