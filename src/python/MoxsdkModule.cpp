// The Python module moxsdk: a thin adapter that hands Python the facts the library gathers for
// moxinfo and the Explorer page. It renders nothing of its own: info() is moxinfo's JSON line
// parsed by Python's json module, report() the page's text.
#include "facts/FileFacts.h"
#include "facts/GatherFileFacts.h"
#include "facts/InformationJson.h"
#include "facts/InformationReport.h"
#include "io/KMoxIOStatus.h"
#include "io/KMoxObjectManager.h"

#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;
using namespace moxsdk_2012_0;

namespace
{
// MoxError carries the library's code and text; a file the operating system refused to open
// raises a class that is both a MoxError and the OSError subclass Python picks for the errno
// (FileNotFoundError, PermissionError, IsADirectoryError, ...), so either except clause works.
constexpr const char* kErrorClasses = R"(
class MoxError(Exception):
    """A scene file could not be read.

    code is the library's status code (0 damaged, 1 and 2 an unsupported version, 3 the file
    could not be opened, ...); text says why in words.
    """

    def __init__(self, code, text):
        super().__init__(code, text)
        self.code = code
        self.text = text

    def __str__(self):
        return self.text


MoxError.__module__ = "moxsdk"
_os_error_classes = {}


def _os_error(code, error_number, text, filename):
    kind = type(OSError(error_number, text))
    cls = _os_error_classes.get(kind)
    if cls is None:
        cls = type(kind.__name__, (MoxError, kind), {
            "__init__": kind.__init__,
            "__str__": kind.__str__,
            "__module__": "moxsdk",
            "__doc__": kind.__doc__,
        })
        _os_error_classes[kind] = cls
    error = cls(error_number, text, filename)
    error.code = code
    error.text = text
    return error
)";

// Paths arrive as str, bytes or os.PathLike; os.fsencode gives the bytes the file system
// sees (str names that held undecodable bytes get them back), which is what the library
// opens and what moxinfo's "path" shows.
std::string FileSystemPath(const py::object& path)
{
    const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
    std::string file(encoded);
    // The system would see only the name before a NUL, another file than the one asked for;
    // refused as Python's own open() refuses it.
    if (file.find('\0') != std::string::npos)
        throw py::value_error("embedded null byte");
    return file;
}

// One manager per thread, since a manager's objects belong to one thread at a time; made anew
// every kFilesPerManager files, because a manager keeps what every importer left registered in
// it (tens of kilobytes per file), which a long-running script would pile up without end,
// while making one for every file costs a third more time.
constexpr int kFilesPerManager = 64;

KMoxObjectManager* ThreadManager()
{
    thread_local KMoxObjectManagerPtr manager;
    thread_local int files = 0;
    if (!manager || ++files > kFilesPerManager)
    {
        manager.reset();
        manager.reset(KMoxObjectManager::Create());
        files = 1;
    }
    return manager.get();
}

FileFacts GatherReadOnly(const std::string& file)
{
    KMoxObjectManager* manager = ThreadManager();
    if (!manager)
    {
        FileFacts facts;
        facts.failureText = "Out of memory";
        return facts;
    }
    // Reading never writes: read-only, as the tools read.
    const FileFactsSource source{file, true, nullptr, true};
    return GatherFileFacts(*manager, source, true);
}

[[noreturn]] void RaiseFailure(const FileFacts& facts, const py::object& path)
{
    const py::module_ moxsdk = py::module_::import("moxsdk");
    const py::str text(facts.failureText.Str());
    py::object error;
    if (facts.failureSystemError != 0)
        error = moxsdk.attr("_os_error")(facts.failureCode, facts.failureSystemError, text,
                                         py::module_::import("os").attr("fspath")(path));
    else
        error = moxsdk.attr("MoxError")(facts.failureCode, text);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

// Gathers the facts with the GIL released, so that other Python threads run while the file
// is read; raises the file's failure.
FileFacts FactsOf(const py::object& path)
{
    const std::string file = FileSystemPath(path);
    FileFacts facts;
    {
        py::gil_scoped_release release;
        facts = GatherReadOnly(file);
    }
    if (!facts.opened)
        RaiseFailure(facts, path);
    return facts;
}

py::object Info(const py::object& path)
{
    const std::string file = FileSystemPath(path);
    FileFacts facts;
    std::string line;
    {
        py::gil_scoped_release release;
        facts = GatherReadOnly(file);
        if (facts.opened)
            line = InformationJsonLine(facts, file).Str();
    }
    if (!facts.opened)
        RaiseFailure(facts, path);
    return py::module_::import("json").attr("loads")(py::str(line));
}

py::str Report(const py::object& path, bool raw)
{
    const FileFacts facts = FactsOf(path);
    const KString text = raw ? InformationReportText(facts) : InformationReportLines(facts);
    return py::str(text.Str());
}

py::object Thumbnail(const py::object& path)
{
    const FileFacts facts = FactsOf(path);
    if (!facts.thumbnail)
        return py::none();
    const SceneThumbnail& picture = *facts.thumbnail;
    return py::make_tuple(
        picture.width, picture.height, picture.channels,
        py::bytes(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size()));
}
} // namespace

PYBIND11_MODULE(moxsdk, module)
{
    module.doc() = "What is inside MOX scene files: the facts moxinfo reports, read in-process.\n"
                   "\n"
                   "Every function takes a path (str, bytes or os.PathLike), opens the file\n"
                   "read-only and never changes it, and releases the GIL while the file is read,\n"
                   "so a thread pool reads several files at once.";
    module.attr("__version__") = MOX_PYTHON_VERSION;

    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    py::exec(kErrorClasses, scope);
    module.attr("MoxError") = scope["MoxError"];
    module.attr("_os_error") = scope["_os_error"];

    module.def("info", &Info, py::arg("path"),
               "info(path) -> dict\n"
               "\n"
               "The facts of a scene file with the members and values of `moxinfo --json`:\n"
               "path, ok, error, version, format, creator, customWriter, creationTime, axis,\n"
               "unit, timeMode, content, takes, currentTake, sceneInfo, thumbnail. Take times\n"
               "are in ticks of 1/46186158000 s.\n"
               "\n"
               "Raises MoxError (code, text) when the file cannot be read; when the operating\n"
               "system refused to open it, the error is also the matching OSError\n"
               "(FileNotFoundError, PermissionError, IsADirectoryError, ...).");
    module.def("report", &Report, py::arg("path"), py::arg("raw") = false,
               "report(path, raw=False) -> str\n"
               "\n"
               "The report of the Explorer property page, as `moxinfo FILE` prints it (LF line\n"
               "breaks); with raw=True the page's text exactly, as `moxinfo --raw` (CR LF line\n"
               "breaks). Raises as info() does.");
    module.def("thumbnail", &Thumbnail, py::arg("path"),
               "thumbnail(path) -> (width, height, channels, bytes) | None\n"
               "\n"
               "The picture the scene carries: rows top to bottom, each pixel R, G, B (and A\n"
               "when channels is 4) bytes; None when the file carries none. Raises as info()\n"
               "does.");
}
