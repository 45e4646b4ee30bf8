// The Python module moxsdk: a thin adapter that hands Python the facts the library gathers for
// moxinfo and the Explorer page, the field tree moxdump walks and the conversion moxconvert
// makes. It renders nothing of its own: info() is moxinfo's JSON line parsed by Python's json
// module, report() the page's text, open() the library's field tree.
#include "container/KMoxFileStream.h"
#include "convert/SceneConversion.h"
#include "facts/FileFacts.h"
#include "facts/GatherFileFacts.h"
#include "facts/InformationJson.h"
#include "facts/InformationReport.h"
#include "io/KMoxIOStatus.h"
#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"
#include "tree/FieldTreeFile.h"

#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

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
    // os.fsencode accepts str, bytes or os.PathLike and raises TypeError for anything else, which
    // reaches the caller unchanged; it needs the GIL, so every caller converts its paths before
    // releasing it.
    const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
    // The copy takes the bytes object's full length, embedded NULs included, which is what lets
    // the check below find them.
    std::string file(encoded);
    // The system would see only the name before a NUL, another file than the one asked for;
    // refused as Python's own open() refuses it.
    if (file.find('\0') != std::string::npos)
        throw py::value_error("embedded null byte");
    // The result is the raw file-system bytes and need not be valid UTF-8.
    return file;
}

// One manager per thread, since a manager's objects belong to one thread at a time, kept for
// the thread's life: reading a file leaves nothing behind in it, and making one costs more
// than reading a small file.
KMoxObjectManager* ThreadManager()
{
    // Built empty the first time a thread reaches it and released when that thread ends; the
    // functions that call this run without the GIL, so the thread is an operating-system thread,
    // not a Python one.
    thread_local KMoxObjectManagerPtr manager;
    // If Create yields null the pointer stays empty, nullptr is returned, and the next call on
    // this thread tries again.
    if (!manager)
        manager.reset(KMoxObjectManager::Create());
    return manager.get();
}

FileFacts GatherReadOnly(const std::string& file, bool withPixels)
{
    KMoxObjectManager* manager = ThreadManager();
    // Reported through the facts rather than thrown, since this runs without the GIL and cannot
    // build a Python exception here.
    if (!manager)
    {
        FileFacts facts;
        facts.failureText = "Out of memory";
        return facts;
    }
    // Reading never writes: read-only, as the tools read.
    FileFactsSource source{file, true, nullptr, true};
    source.picturePixels = withPixels;
    return GatherFileFacts(*manager, source, true);
}

// Raises MoxError(code, text), or the OSError the system's errno names when it is not 0.
[[noreturn]] void RaiseError(int code, int systemError, const std::string& text,
                             const py::object& path)
{
    // Importing moxsdk returns the module already loaded, on which MoxError and _os_error were
    // stored at start-up.
    const py::module_ moxsdk = py::module_::import("moxsdk");
    // Library texts may quote a file's own bytes, which need not be UTF-8.
    const py::str message = py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
    py::object error;
    // A nonzero errno picks the OSError subclass: ENOENT gives a class that is both MoxError and
    // FileNotFoundError. os.fspath hands OSError.filename the path as the caller gave it, as str
    // or bytes, not the encoded bytes.
    if (systemError != 0)
        error = moxsdk.attr("_os_error")(code, systemError, message,
                                         py::module_::import("os").attr("fspath")(path));
    else
        error = moxsdk.attr("MoxError")(code, message);
    // Setting the pending Python error by its own type and instance and throwing error_already_set
    // lets pybind11 pass this exact object to Python, attributes included.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

[[noreturn]] void RaiseFailure(const FileFacts& facts, const py::object& path)
{
    RaiseError(facts.failureCode, facts.failureSystemError, facts.failureText.Str(), path);
}

// Gathers the facts with the GIL released, so that other Python threads run while the file
// is read; raises the file's failure.
FileFacts FactsOf(const py::object& path, bool withPixels)
{
    const std::string file = FileSystemPath(path);
    FileFacts facts;
    {
        // The released scope closes before RaiseFailure, which needs the GIL to build the
        // exception.
        py::gil_scoped_release release;
        facts = GatherReadOnly(file, withPixels);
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
        // Gathering and writing the JSON line are both plain C++, so both run inside the one
        // GIL-free scope; the line is built only for a file that opened.
        py::gil_scoped_release release;
        facts = GatherReadOnly(file, false);
        if (facts.opened)
            line = InformationJsonLine(facts, file).Str();
    }
    if (!facts.opened)
        RaiseFailure(facts, path);
    // json.loads turns moxinfo's line into a dict, so info() and `moxinfo --json` cannot disagree
    // on members or values.
    return py::module_::import("json").attr("loads")(py::str(line));
}

py::str Report(const py::object& path, bool raw)
{
    const FileFacts facts = FactsOf(path, false);
    const KString text = raw ? InformationReportText(facts) : InformationReportLines(facts);
    return py::str(text.Str());
}

py::object Thumbnail(const py::object& path)
{
    const FileFacts facts = FactsOf(path, true);
    // A file without a picture gives None rather than an error.
    if (!facts.thumbnail)
        return py::none();
    const SceneThumbnail& picture = *facts.thumbnail;
    // The pixels are copied into a new bytes object, so the tuple does not depend on facts
    // outliving this call.
    return py::make_tuple(
        picture.width, picture.height, picture.channels,
        py::bytes(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size()));
}
// Text from a file (names, strings) as Python sees file names: UTF-8, with each byte that is
// not UTF-8 kept as a lone surrogate (os.fsdecode's "surrogateescape"), so nothing is lost.
py::str FileText(const std::string& text)
{
    PyObject* decoded =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    // With surrogateescape every byte sequence decodes, so null here means a Python error is
    // already set, such as running out of memory, and error_already_set carries it up.
    if (!decoded)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

// An array's elements, exposed through the buffer protocol without a further copy: the storage
// the field tree keeps them in lives as long as any memoryview of them.
struct ArrayElements
{
    // The memoryview holds the _ArrayElements object and that object holds this pointer, so the
    // field tree's bytes live as long as any view of them.
    std::shared_ptr<const std::vector<std::uint8_t>> storage;
    // Points into storage, or at a static byte for an empty array.
    const std::uint8_t* data = nullptr;
    // Counted in elements, not bytes: 3 doubles give count 3, itemSize 8.
    std::size_t count = 0;
    std::size_t itemSize = 1;
    const char* format = "B";
};

// The struct-module format of an array code's elements, as this machine stores them.
bool ArrayFormat(char code, const char*& format, std::size_t& itemSize)
{
    // Only array codes return true; scalar and text codes return false and are converted by
    // PythonValue's own switch.
    switch (code)
    {
    case 'b':
        // '?' is the struct module's native bool, so its size is this machine's sizeof(bool), not
        // a fixed 1.
        format = "?", itemSize = sizeof(bool);
        return true;
    case 'c':
        format = "b", itemSize = 1;
        return true;
    case 'h':
        format = "h", itemSize = 2;
        return true;
    case 'i':
        format = "i", itemSize = 4;
        return true;
    case 'l':
        // Native 'l' is the C long, 4 bytes on Windows and 8 on most Unix systems, so the 8-byte
        // elements are described as 'q'.
        format = "q", itemSize = 8;
        return true;
    case 'f':
        format = "f", itemSize = 4;
        return true;
    case 'd':
        format = "d", itemSize = 8;
        return true;
    default:
        return false;
    }
}

py::object PythonValue(const FieldValue& value)
{
    const char* format = nullptr;
    std::size_t itemSize = 0;
    if (ArrayFormat(value.code, format, itemSize))
    {
        // An empty vector's data() may be null, and the static byte gives a zero-length buffer a
        // real address.
        static const std::uint8_t kNothing = 0;
        ArrayElements elements{value.storage, value.count ? value.bytes.data() : &kNothing,
                               value.count, itemSize, format};
        // py::cast moves the struct into a new _ArrayElements object whose buffer, declared
        // read-only, backs the memoryview.
        return py::memoryview(py::cast(std::move(elements)));
    }
    switch (value.code)
    {
    // Both text kinds go through FileText, so bytes that are not UTF-8 come back as surrogates
    // instead of raising.
    case 'C':
    case 'S':
        return FileText(value.text);
    case 'Z':
    case 'Y':
    case 'I':
    case 'L':
        // All four integer codes are read from the one integer member.
        return py::int_(value.integer);
    case 'F':
    case 'D':
        return py::float_(value.real);
    case 'R':
        return py::bytes(reinterpret_cast<const char*>(value.bytes.data()), value.bytes.size());
    case 'a':
    {
        // Each string of an ASCII array is decoded on its own, keeping its undecodable bytes as
        // surrogates.
        py::list texts;
        for (const std::string& text : value.texts)
            texts.append(FileText(text));
        return texts;
    }
    default:
        // An unknown code still shows its letter in Types, while its value is None.
        return py::none();
    }
}

// One field instance of a level the file has read; it keeps that level alive.
class Field
{
public:
    // node_ points into the vector that level owns, or into the children of one of its nodes, so
    // holding level keeps node_ valid.
    Field(std::shared_ptr<const std::vector<FieldNode>> level, const FieldNode* node)
        : level_(std::move(level)), node_(node)
    {
    }
    py::str Name() const { return FileText(node_->name); }
    std::string Types() const
    {
        std::string codes;
        // One letter per value in file order: an integer, a string and a double array give "ISd".
        for (const FieldValue& value : node_->values)
            codes += value.code;
        return codes;
    }
    py::list Values() const
    {
        py::list values;
        for (const FieldValue& value : node_->values)
            values.append(PythonValue(value));
        return values;
    }
    bool HasBlock() const { return node_->hasBlock; }
    // Children live inside this same level's nodes, so they share level_ rather than owning
    // anything of their own.
    std::vector<Field> Children() const { return Of(level_, node_->children); }
    std::string Repr() const
    {
        return "<moxsdk.Field " + py::repr(Name()).cast<std::string>() + " " + Types() + ">";
    }

    static std::vector<Field> Of(const std::shared_ptr<const std::vector<FieldNode>>& level,
                                 const std::vector<FieldNode>& nodes)
    {
        std::vector<Field> fields;
        // Reserving once avoids growing the vector node by node. The pointers taken below point
        // into nodes, not into fields.
        fields.reserve(nodes.size());
        for (const FieldNode& node : nodes)
            fields.emplace_back(level, &node);
        return fields;
    }

private:
    std::shared_ptr<const std::vector<FieldNode>> level_;
    const FieldNode* node_;
};

// What a File and its Sections share: the open file and the sections read so far. The mutex
// lets one thread at a time read it, while the GIL is released.
struct OpenFileState
{
    // Guards file and sections. Every holder takes it only after releasing the GIL, so no thread
    // waits for the GIL while holding it.
    std::mutex mutex;
    // Reset by Close; Section::Fields reads this to tell a closed file from a failed read.
    std::unique_ptr<FieldTreeFile> file; // empty once closed
    // Kept as the caller passed it, for repr and for the filename of errors raised later.
    py::object path;
    // Copied at open, so header fields stay valid after the file is closed.
    std::shared_ptr<const std::vector<FieldNode>> header;
    // One slot per section, null until that section is read successfully; filled slots stay usable
    // after close.
    std::vector<std::shared_ptr<const std::vector<FieldNode>>> sections;
    // These and sectionVersions are written only in File's constructor, so later readers need not
    // lock.
    bool binary = false;
    bool bigEndian = false;
    bool encrypted = false;
    int version = 0;
    std::vector<int> sectionVersions;
};

[[noreturn]] void RaiseClosed()
{
    // The same message Python's own file objects give, so code written for them reads the same.
    throw py::value_error("I/O operation on closed file");
}

class Section
{
public:
    // Only File::Sections makes these, with index in 0..count-1, so the unchecked lookups below
    // stay in range.
    Section(std::shared_ptr<OpenFileState> state, int index)
        : state_(std::move(state)), index_(index)
    {
    }
    int Index() const { return index_; }
    // The versions are fixed at open, so this works without the lock and after close.
    int Version() const { return state_->sectionVersions[static_cast<std::size_t>(index_)]; }

    // Reads the section's fields the first time they are asked for, with the GIL released.
    std::vector<Field> Fields() const
    {
        std::shared_ptr<const std::vector<FieldNode>> level;
        bool closed = false;
        FieldTreeFailure failure;
        {
            // The GIL is released before the mutex is taken. A thread holding the mutex while
            // waiting for the GIL would deadlock against one holding the GIL while waiting for the
            // mutex.
            py::gil_scoped_release release;
            const std::lock_guard<std::mutex> lock(state_->mutex);
            auto& cached = state_->sections[static_cast<std::size_t>(index_)];
            // The cache is checked before the closed state, so a section read before close() still
            // answers afterwards.
            if (cached)
                level = cached;
            else if (!state_->file)
                closed = true;
            else
            {
                auto fields = std::make_shared<std::vector<FieldNode>>();
                // The level is stored only on success, so a failed read leaves the slot null and
                // the next call reads again.
                if (state_->file->ReadSection(index_, *fields, failure))
                    level = cached = std::move(fields);
            }
        }
        // Raised only after the lock and the GIL-free scope have ended, since building the
        // exception needs the GIL.
        if (closed)
            RaiseClosed();
        // Not cached and not closed means ReadSection failed and filled failure.
        if (!level)
            RaiseError(failure.code, failure.systemError, failure.text, state_->path);
        return Field::Of(level, *level);
    }
    std::string Repr() const
    {
        return "<moxsdk.Section " + std::to_string(index_) + " version " +
               std::to_string(Version()) + ">";
    }

private:
    std::shared_ptr<OpenFileState> state_;
    int index_;
};

// moxsdk.open(path): a scene file opened read-only for its field tree.
class File
{
public:
    File(const py::object& path, const std::optional<std::string>& password)
        : state_(std::make_shared<OpenFileState>())
    {
        // The path is converted while the GIL is still held.
        const std::string name = FileSystemPath(path);
        state_->path = path;
        auto file = std::make_unique<FieldTreeFile>();
        FieldTreeFailure failure;
        bool opened = false;
        {
            py::gil_scoped_release release;
            opened = file->Open(name, password.value_or(std::string()), failure);
        }
        // On failure the partly built state and the unopened reader are simply dropped with the
        // exception.
        if (!opened)
            RaiseError(failure.code, failure.systemError, failure.text, path);
        // Each fact is copied once, so the properties need neither the lock nor an open file.
        state_->binary = file->IsBinary();
        state_->bigEndian = file->IsBigEndian();
        state_->encrypted = file->IsEncrypted();
        state_->version = file->FileVersion();
        for (int s = 0; s < file->SectionCount(); ++s)
            state_->sectionVersions.push_back(file->SectionVersion(s));
        // One null cache slot per section, matching sectionVersions index for index.
        state_->sections.resize(state_->sectionVersions.size());
        state_->header = std::make_shared<const std::vector<FieldNode>>(file->HeaderExtension());
        // The reader is stored last, after every fact it supplies has been copied.
        state_->file = std::move(file);
    }

    void Close()
    {
        // Waits for a section read running on another thread; closing twice only resets an empty
        // pointer again.
        py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->file.reset();
    }
    bool Closed() const
    {
        // Locked because another thread may be closing the file at the same moment.
        py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return !state_->file;
    }
    void Check() const
    {
        // The properties raise after close even though their values are cached, as Python file
        // objects do.
        if (Closed())
            RaiseClosed();
    }
    py::object Path() const { return state_->path; }
    // The comma operator runs Check, which may throw, before the value is taken.
    std::string Format() const { return Check(), state_->binary ? "binary" : "ascii"; }
    int Version() const { return Check(), state_->version; }
    bool BigEndian() const { return Check(), state_->bigEndian; }
    bool Encrypted() const { return Check(), state_->encrypted; }
    std::vector<Field> HeaderExtension() const
    {
        Check();
        // The header level is shared with each Field, so fields taken before close outlive it.
        return Field::Of(state_->header, *state_->header);
    }
    std::vector<Section> Sections() const
    {
        Check();
        std::vector<Section> sections;
        for (std::size_t s = 0; s < state_->sectionVersions.size(); ++s)
            sections.emplace_back(state_, static_cast<int>(s));
        return sections;
    }
    std::size_t Length() const { return Check(), state_->sectionVersions.size(); }
    std::string Repr() const
    {
        const std::string path =
            py::repr(py::module_::import("os").attr("fspath")(state_->path)).cast<std::string>();
        // Deliberately skips Check, so a closed file still prints, for example <closed moxsdk.File
        // 'a.mox'>.
        return std::string(Closed() ? "<closed moxsdk.File " : "<moxsdk.File ") + path + ">";
    }

private:
    std::shared_ptr<OpenFileState> state_;
};

// A temporary name beside target for the file being written.
std::string TemporaryBeside(const std::string& target)
{
    // One generator per thread, seeded once, so threads running without the GIL never share its
    // state.
    thread_local std::mt19937 random{std::random_device{}()};
    char suffix[32];
    // Eight hex digits of one draw: the value 0x1a2b gives ".00001a2b.tmp", well within the
    // 32-byte buffer.
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    // Kept in the target's own folder, so the final rename stays within one file system.
    return target + suffix;
}

struct ConversionOutcome
{
    // None means success; any other value is the MoxError code raised.
    int code = static_cast<int>(KMoxFileError::None);
    int systemError = 0; // with the source's path, when the system refused to open it
    // Tells Convert whether an error names dst or src.
    bool aboutDestination = false;
    std::string text;
    // Each note becomes a UserWarning, even when the conversion then fails.
    std::vector<std::string> notes;
};

// Converts source into destination, written under a temporary name beside it and renamed
// into place only when complete; runs without the GIL.
ConversionOutcome ConvertFile(const std::string& source, const std::string& destination,
                              const ConversionOptions& options, int askedVersion)
{
    ConversionOutcome outcome;
    // Returns a copy of the whole outcome, so a systemError or aboutDestination set before the
    // call is kept.
    const auto fail = [&](KMoxFileError code, const std::string& text)
    {
        outcome.code = static_cast<int>(code);
        outcome.text = text;
        return outcome;
    };
    std::string reason;
    int errorNumber = 0;
    platform::FilePtr opened = platform::OpenFileForReading(source, reason, errorNumber);
    if (!opened)
    {
        outcome.systemError = errorNumber;
        return fail(KMoxFileError::FileNotOpened, reason);
    }
    KMoxFileStream stream(std::move(opened));
    SceneConversion conversion;
    // Any failure to parse the source is reported as a damaged file, code Corrupted.
    if (!conversion.Open(stream, source, options.password, reason))
        return fail(KMoxFileError::Corrupted, "cannot read " + source + ": " + reason);
    std::string note;
    const int version = ConversionVersion(conversion.InputVersion(), askedVersion, note);
    // ConversionVersion leaves the note empty when the asked version, or the source's, is kept as
    // is.
    if (!note.empty())
        outcome.notes.push_back(source + ": " + note);
    if (conversion.IsEncrypted())
        outcome.notes.push_back(source + ": password-protected; dst is written without a password");

    // A link keeps pointing at the new file; a folder or a device is refused.
    const std::string target = platform::FollowLinks(destination);
    const platform::FileStat stat = platform::StatFile(target);
    // From here on, every failure concerns dst, so the raised error names it.
    outcome.aboutDestination = true;
    if (stat.isDirectory)
    {
        // EISDIR makes the raised error an IsADirectoryError as well as a MoxError.
        outcome.systemError = EISDIR;
        return fail(KMoxFileError::FileNotCreated, platform::ErrorText(EISDIR));
    }
    // A device or pipe gets no errno, so it raises a plain MoxError.
    if (stat.exists && !stat.isRegular)
        return fail(KMoxFileError::FileNotCreated,
                    "cannot write " + destination + ": not a regular file");
    const std::string temporary = TemporaryBeside(target);
    if (!platform::CreateNewFile(temporary, reason, errorNumber))
    {
        // What the system says of the folder is what it would say of dst itself.
        outcome.systemError = errorNumber == EEXIST ? 0 : errorNumber;
        return fail(KMoxFileError::FileNotCreated,
                    outcome.systemError ? reason : "cannot write " + destination + ": " + reason);
    }
    if (!conversion.Write(temporary, destination, options, version, reason))
    {
        platform::RemoveFile(temporary);
        // A prefix test: a reason that starts with "cannot write " is a write failure, and
        // anything else counts as a conversion failure.
        return fail(reason.rfind("cannot write ", 0) == 0 ? KMoxFileError::FileNotCreated
                                                          : KMoxFileError::Corrupted,
                    reason);
    }
    conversion.Close();
    // Only a file being replaced has permissions to pass on; a new dst keeps whatever the
    // temporary was created with.
    if (stat.exists)
        platform::CopyPermissions(target, temporary);
    const platform::ReplaceOutcome replaced = platform::ReplaceFile(temporary, target);
    if (replaced != platform::ReplaceOutcome::Replaced)
    {
        platform::RemoveFile(temporary);
        return fail(KMoxFileError::FileNotCreated,
                    "cannot write " + destination +
                        ": the finished file cannot be moved into place" +
                        (replaced == platform::ReplaceOutcome::OldFileAside
                             ? "; the old file is now " + target + ".replaced"
                             : ""));
    }
    return outcome;
}

void Convert(const py::object& source, const py::object& destination,
             const std::optional<bool>& ascii, const std::optional<int>& version,
             const std::optional<bool>& compress, const std::optional<std::string>& password)
{
    const std::string from = FileSystemPath(source);
    const std::string to = FileSystemPath(destination);
    // Checked before any file is touched, and raised as a plain ValueError rather than a MoxError.
    if (version && !IsWritableVersion(*version))
        throw py::value_error("version " + std::to_string(*version) + ": " +
                              WritableVersionsRefusal());
    ConversionOptions options;
    // Left unset when ascii is None, so options.encoding keeps its default.
    if (ascii)
        options.encoding = *ascii ? ConversionEncoding::Ascii : ConversionEncoding::Binary;
    options.compress = compress.value_or(true);
    options.password = password.value_or(std::string());
    ConversionOutcome outcome;
    {
        py::gil_scoped_release release;
        // A version of None reaches ConversionVersion as 0.
        outcome = ConvertFile(from, to, options, version.value_or(0));
    }
    const py::object warn = py::module_::import("warnings").attr("warn");
    // Warnings are issued only after the GIL is back, and before any error is raised.
    for (const std::string& note : outcome.notes)
        warn(FileText(note), py::module_::import("builtins").attr("UserWarning"), 1);
    if (outcome.code != static_cast<int>(KMoxFileError::None))
        RaiseError(outcome.code, outcome.systemError, outcome.text,
                   outcome.aboutDestination ? destination : source);
}
} // namespace

PYBIND11_MODULE(moxsdk, module)
{
    module.doc() = "What is inside MOX scene files: the facts moxinfo reports, the field tree\n"
                   "moxdump shows and the conversion moxconvert makes, in-process.\n"
                   "\n"
                   "Every function takes paths as str, bytes or os.PathLike, opens the files it\n"
                   "reads read-only and never changes them, and releases the GIL while a file is\n"
                   "read or written, so a thread pool works on several files at once.";
    module.attr("__version__") = MOX_PYTHON_VERSION;

    // The classes are defined in a dict of their own, with only the builtins in it. _os_error
    // keeps its class cache in that dict as its globals.
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    py::exec(kErrorClasses, scope);
    // Only these two names reach the module. RaiseError looks them up there at raise time.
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

    py::class_<ArrayElements>(module, "_ArrayElements", py::buffer_protocol())
        .def_buffer(
            [](ArrayElements& elements)
            {
                // buffer_info takes a non-const pointer, but the final true marks the buffer
                // read-only, so Python cannot write through the view.
                return py::buffer_info(const_cast<std::uint8_t*>(elements.data),
                                       static_cast<py::ssize_t>(elements.itemSize), elements.format,
                                       1, {static_cast<py::ssize_t>(elements.count)},
                                       {static_cast<py::ssize_t>(elements.itemSize)}, true);
            });

    py::class_<Field>(module, "Field",
                      "One field instance: its name, its values and the fields of its block.")
        .def_property_readonly("name", &Field::Name, "The field's name.")
        .def_property_readonly(
            "types", &Field::Types,
            "The type code of each value, one letter each, as moxdump --json names them:\n"
            "C Z Y I L integers (C a one-letter str), F D float, S str, R bytes, b c h i l f d\n"
            "arrays (memoryview '?', 'b', 'h', 'i', 'q', 'f', 'd'), a an ASCII array (list of\n"
            "str), ? a kind this library does not know (None). Every value of an ASCII file\n"
            "is S or a.")
        .def_property_readonly(
            "values", &Field::Values,
            "The values as Python objects of the kinds types names; an array is a read-only\n"
            "memoryview of its elements, which shares the file's decoded copy of them.\n"
            "Text that is not UTF-8 keeps its bytes as lone surrogates, as os.fsdecode does.")
        .def_property_readonly("has_block", &Field::HasBlock,
                               "Whether the instance has a nested block (possibly empty).")
        .def_property_readonly("children", &Field::Children,
                               "The field instances of its block, in file order ([] without "
                               "one).")
        .def("__repr__", &Field::Repr);

    py::class_<Section>(module, "Section", "One file section; its fields are read when asked for.")
        .def_property_readonly("index", &Section::Index)
        .def_property_readonly("version", &Section::Version)
        .def_property_readonly(
            "fields", &Section::Fields,
            "The field instances at the section's top, read from the file (without the GIL)\n"
            "the first time. Raises MoxError when the section cannot be read whole, and\n"
            "ValueError when the file is closed before they were read.")
        .def("__iter__",
             [](const Section& section) { return py::iter(py::cast(section.Fields())); })
        .def("__repr__", &Section::Repr);

    py::class_<File>(module, "File",
                     "A scene file opened read-only by moxsdk.open(); a context manager.")
        .def_property_readonly("path", &File::Path)
        .def_property_readonly("closed", &File::Closed)
        .def_property_readonly("format", &File::Format, "'binary' or 'ascii'.")
        .def_property_readonly("version", &File::Version, "The file version, such as 7100.")
        .def_property_readonly("big_endian", &File::BigEndian)
        .def_property_readonly("encrypted", &File::Encrypted, "Whether a password locks it.")
        .def_property_readonly(
            "header_extension", &File::HeaderExtension,
            "The fields of the record before the first section of a binary file, [] for an\n"
            "ASCII file (which keeps it in its section).")
        .def_property_readonly("sections", &File::Sections, "The file sections, in order.")
        .def("__len__", &File::Length)
        .def("__iter__", [](const File& file) { return py::iter(py::cast(file.Sections())); })
        .def("close", &File::Close,
             "Closes the file; fields already read stay usable, the rest raise ValueError.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](File& file, py::args) { file.Close(); })
        .def("__repr__", &File::Repr);

    module.def(
        "open",
        [](const py::object& path, const std::optional<std::string>& password)
        { return File(path, password); },
        py::arg("path"), py::arg("password") = py::none(),
        "open(path, password=None) -> File\n"
        "\n"
        "Opens a scene file read-only (it is never written) for its field tree, laid out as\n"
        "`moxdump --json` shows it: format, version, big_endian, header_extension and\n"
        "sections, each with fields that have name, types, values and children. A section's\n"
        "fields are read when first asked for. password opens a password-protected file.\n"
        "Raises as info() does.");
    // kw_only forces every option after dst to be passed by name.
    module.def("convert", &Convert, py::arg("src"), py::arg("dst"), py::kw_only(),
               py::arg("ascii") = false, py::arg("version") = py::none(),
               py::arg("compress") = py::none(), py::arg("password") = py::none(),
               "convert(src, dst, *, ascii=False, version=None, compress=None, password=None)\n"
               "\n"
               "Writes the scene file src to dst as moxconvert does: ASCII when ascii is True,\n"
               "binary when False, src's own encoding when None; version 5800, 6100, 7100 or\n"
               "7200 (None: src's when the writer keeps it, else the nearest; any other is a\n"
               "ValueError); arrays compressed unless compress is False. password opens a\n"
               "password-protected src (dst is written without one). src is only read; dst\n"
               "is written under a temporary name beside it and renamed into place when\n"
               "complete, so a failure never leaves a half-written dst. A version changed on\n"
               "the way is told by a UserWarning. Raises MoxError (code, text), and the\n"
               "matching OSError when the system refused src or dst.");
}
