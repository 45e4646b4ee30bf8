#pragma once
// Copies a scene file into the other encoding, another version, or with its arrays compressed
// differently: every field, value and block of every section, behind the input's header
// extension (with a fresh creation time). What the output means is what the input means; only
// the lines that say how it was written differ.

#include "container/KMoxStream.h"
#include "io/KMoxObjectManager.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace moxsdk_2012_0
{

class KMoxFile;

enum class ConversionEncoding
{
    AsInput,
    Ascii,
    Binary,
};

struct ConversionOptions
{
    ConversionEncoding encoding = ConversionEncoding::AsInput;
    bool compress = true;
    // Locks the output with password (binary only); password also opens a locked input.
    bool encrypt = false;
    std::string password;
};

// The versions the writer keeps as they are: 5800, 6100, 7100, 7200.
std::span<const int> WritableVersions();
bool IsWritableVersion(int version);
// Why any other version is refused: "the writer keeps only the versions 5800, ... and 7200".
std::string WritableVersionsRefusal();

// The version the output gets: asked when it is not 0, else the input's when the writer keeps
// it, else the nearest kept version of the same major; note then says what differs.
int ConversionVersion(int inVersion, int asked, std::string& note);

class SceneConversion
{
public:
    SceneConversion();
    ~SceneConversion();
    SceneConversion(const SceneConversion&) = delete;
    SceneConversion& operator=(const SceneConversion&) = delete;

    // Reads the head of the input from stream (kept open by the caller until Close), read-only;
    // name is what messages call it. False with the container's reason.
    [[nodiscard]] bool Open(KMoxStream& stream, const std::string& name, std::string_view password,
                            std::string& failure);
    int InputVersion() const;
    bool IsEncrypted() const;
    // True when the header extension holds more than the writer makes afresh (such as the
    // scene information), which an enciphered output keeps readable.
    bool HasHeaderExtras() const;

    // Writes the whole input to path in version (see ConversionVersion). False with the
    // reason ("cannot read NAME: ..." or "cannot write OUTNAME: ...") in failure; what was
    // written of path is then the caller's to remove.
    [[nodiscard]] bool Write(const std::string& path, const std::string& outName,
                             const ConversionOptions& options, int version, std::string& failure);
    void Close();

private:
    struct Input;
    // Property entries of ASCII input are typed through the data types a manager registers.
    KMoxObjectManagerPtr manager_;
    std::unique_ptr<Input> input_;
    std::string name_;
};

} // namespace moxsdk_2012_0
