/*
 * Registers the library's object classes with the class registry from one table, keeping each
 * class's id in gIds by its KMoxLibraryClass index. RegisterLibraryClasses walks the table in
 * order, builds a description per row and stores the id the registry returns. Constructors and
 * class-id variables that later layers install or bind are kept in gInstalled and gBound, which
 * outlive unregistration. Both registering and unregistering then copy the current ids into the
 * class-id variables, so those read as invalid while nothing is registered.
 */
#include "io/KMoxLibraryClasses.h"

#include "core/KMoxClassRegistry.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxGlobalSettings.h"
#include "core/KMoxObject.h"
#include "core/KMoxThumbnail.h"
#include "core/MoxMemory.h"
#include "io/KMoxIOSettings.h"
#include "io/KMoxLogMessageKinds.h"

#include <array>
#include <new>
#include <string>

namespace moxsdk_2012_0
{

namespace
{

using C = KMoxLibraryClass;
// Marks the root row. Count is never a real class, so it cannot clash with a parent index.
constexpr C kNoParent = C::Count;

// Row i describes the KMoxLibraryClass whose value is i, so rows must stay in the enum's order.
struct ClassRow
{
    const char* name;
    // Must name a row earlier in the table. Registration reads the parent's id from gIds while
    // walking forward, so a later parent would still be unset and the child would be registered
    // with an invalid parent.
    C parent;
    // Empty for classes that have no file type; it also decides the object name prefix built at
    // registration.
    const char* fileType;
    const char* fileSubType;
};

constexpr std::array<ClassRow, kMoxLibraryClassCount> kClasses{{
    {"KMoxObject", kNoParent, "Object", ""},
    {"KMoxThumbnail", C::KMoxObject, "Thumbnail", ""},
    {"KMoxDocumentInfo", C::KMoxObject, "SceneInfo", ""},
    {"KMoxIOSettings", C::KMoxObject, "", ""},
    {"KMoxGeometryWeightedMap", C::KMoxObject, "GeometryWeightedMap", ""},
    {"KMoxPose", C::KMoxObject, "Pose", ""},
    {"KMoxCharacterPose", C::KMoxObject, "Pose", "CharacterPose"},
    {"KMoxControlSetPlug", C::KMoxObject, "ControlSetPlug", "ControlSetPlug"},
    {"KMoxExposureControl", C::KMoxObject, "ExposureControl", ""},
    {"KMoxCache", C::KMoxObject, "Cache", ""},
    {"KMoxGlobalSettings", C::KMoxObject, "GlobalSettings", ""},
    {"KMoxIO", C::KMoxObject, "", ""},
    {"KMoxImporter", C::KMoxIO, "", ""},
    {"KMoxExporter", C::KMoxIO, "", ""},
    {"KMoxNode", C::KMoxObject, "Model", ""},
    {"KMoxEnvironment", C::KMoxObject, "KMoxEnvironment", ""},
    {"KMoxSwatchScene", C::KMoxObject, "KMoxSwatchScene", ""},
    {"KMoxObjectMetaData", C::KMoxObject, "ObjectMetaData", "ObjectMetaData"},
    {"KMoxCollection", C::KMoxObject, "Collection", ""},
    {"KMoxSelectionSet", C::KMoxCollection, "Collection", "SelectionSet"},
    {"KMoxCollectionExclusive", C::KMoxCollection, "CollectionExclusive", ""},
    {"KMoxDisplayLayer", C::KMoxCollectionExclusive, "CollectionExclusive", "DisplayLayer"},
    {"KMoxDocument", C::KMoxCollection, "Document", ""},
    {"KMoxScene", C::KMoxDocument, "Scene", ""},
    {"KMoxLibrary", C::KMoxDocument, "", ""},
    {"KMoxContainer", C::KMoxObject, "Container", "Container"},
    {"KMoxContainerTemplate", C::KMoxObject, "Container", "ContainerTemplate"},
    {"KMoxReference", C::KMoxObject, "SceneReference", "SceneReference"},
    {"KMoxSelectionNode", C::KMoxObject, "SelectionNode", ""},
    {"KMoxAnimStack", C::KMoxCollection, "AnimationStack", ""},
    {"KMoxAnimLayer", C::KMoxCollection, "AnimationLayer", ""},
    {"KMoxAnimCurveNode", C::KMoxObject, "AnimationCurveNode", ""},
    {"KMoxAnimCurveBase", C::KMoxObject, "", ""},
    {"KMoxAnimCurve", C::KMoxAnimCurveBase, "AnimationCurve", ""},
    {"KMoxAnimCurveKFCurve", C::KMoxAnimCurve, "AnimationCurve", ""},
    {"KMoxAnimEvaluator", C::KMoxObject, "", ""},
    {"KMoxAnimEvalClassic", C::KMoxAnimEvaluator, "AnimationEvaluator", ""},
    {"KMoxGenericNode", C::KMoxObject, "GenericNode", "GenericNode"},
    {"KMoxDeformer", C::KMoxObject, "Deformer", ""},
    {"KMoxSkin", C::KMoxDeformer, "Deformer", "Skin"},
    {"KMoxBlendShape", C::KMoxDeformer, "Deformer", "BlendShape"},
    {"KMoxVertexCacheDeformer", C::KMoxDeformer, "Deformer", "VertexCacheDeformer"},
    {"KMoxCluster", C::KMoxDeformer, "Deformer", "Cluster"},
    {"KMoxBlendShapeChannel", C::KMoxDeformer, "Deformer", "BlendShapeChannel"},
    {"KMoxSubDeformer", C::KMoxObject, "SubDeformer", ""},
    {"KMoxConstraint", C::KMoxObject, "Constraint", "Constraint"},
    {"KMoxConstraintAim", C::KMoxConstraint, "Constraint", "Aim"},
    {"KMoxConstraintParent", C::KMoxConstraint, "Constraint", "Parent-Child"},
    {"KMoxConstraintPosition", C::KMoxConstraint, "Constraint", "Position From Positions"},
    {"KMoxConstraintRotation", C::KMoxConstraint, "Constraint", "Rotation From Rotations"},
    {"KMoxConstraintScale", C::KMoxConstraint, "Constraint", "Scale From Scales"},
    {"KMoxCharacter", C::KMoxConstraint, "Constraint", "Character"},
    {"KMoxConstraintSingleChainIK", C::KMoxConstraint, "Constraint", "Single Chain IK"},
    {"KmoxConstraintCustom", C::KMoxConstraint, "Constraint", "Custom"},
    {"KMoxVideo", C::KMoxObject, "Video", "Clip"},
    {"KMoxSurfaceMaterial", C::KMoxObject, "Material", ""},
    {"KMoxSurfaceLambert", C::KMoxSurfaceMaterial, "Material", ""},
    {"KMoxSurfacePhong", C::KMoxSurfaceLambert, "Material", ""},
    {"KMoxNodeAttribute", C::KMoxObject, "NodeAttribute", "NodeAttribute"},
    {"KMoxLodGroup", C::KMoxNodeAttribute, "NodeAttribute", "LodGroup"},
    {"KMoxNull", C::KMoxNodeAttribute, "NodeAttribute", "Null"},
    {"KMoxMarker", C::KMoxNodeAttribute, "", ""},
    {"KMoxSkeleton", C::KMoxNodeAttribute, "", ""},
    {"KMoxCamera", C::KMoxNodeAttribute, "NodeAttribute", "Camera"},
    {"KMoxCameraStereo", C::KMoxCamera, "NodeAttribute", "CameraStereo"},
    {"KMoxCameraSwitcher", C::KMoxNodeAttribute, "NodeAttribute", "CameraSwitcher"},
    {"KMoxLight", C::KMoxNodeAttribute, "NodeAttribute", "Light"},
    {"KMoxOpticalReference", C::KMoxNodeAttribute, "NodeAttribute", "Optical"},
    {"KMoxLayerContainer", C::KMoxNodeAttribute, "", ""},
    {"KMoxGeometryBase", C::KMoxLayerContainer, "Geometry", ""},
    {"KMoxGeometry", C::KMoxGeometryBase, "", ""},
    {"KMoxShape", C::KMoxGeometryBase, "Geometry", "Shape"},
    {"KMoxMesh", C::KMoxGeometry, "Geometry", "Mesh"},
    {"KMoxPatch", C::KMoxGeometry, "Geometry", "Patch"},
    {"KMoxNurb", C::KMoxGeometry, "Geometry", "Nurb"},
    {"KMoxNurbsSurface", C::KMoxGeometry, "Geometry", "NurbsSurface"},
    {"KMoxNurbsCurve", C::KMoxGeometry, "Geometry", "NurbsCurve"},
    {"KMoxLine", C::KMoxGeometry, "Geometry", "Line"},
    {"KMoxTrimNurbsSurface", C::KMoxGeometry, "Geometry", "TrimNurbsSurface"},
    {"KMoxBoundary", C::KMoxGeometry, "Geometry", "Boundary"},
    {"KMoxProceduralGeometry", C::KMoxGeometry, "Geometry", ""},
    {"KMoxSubdiv", C::KMoxGeometry, "Geometry", "Subdiv"},
    {"KMoxImplementation", C::KMoxObject, "Implementation", ""},
    {"KMoxBindingTableBase", C::KMoxObject, "", ""},
    {"KMoxBindingTable", C::KMoxBindingTableBase, "BindingTable", ""},
    {"KMoxBindingOperator", C::KMoxBindingTableBase, "BindingOperator", ""},
    {"KMoxTexture", C::KMoxObject, "", ""},
    {"KMoxFileTexture", C::KMoxTexture, "Texture", ""},
    {"KMoxLayeredTexture", C::KMoxTexture, "LayeredTexture", ""},
    {"KMoxProceduralTexture", C::KMoxTexture, "ProceduralTexture", ""},
    {"KMoxCachedEffect", C::KMoxObject, "", ""},
    {"KMoxCameraManipulator", C::KMoxObject, "", ""},
    {"KMoxKFCurveFilter", C::KMoxObject, "", ""},
    {"KMoxKFCurveFilterKeyReducer", C::KMoxKFCurveFilter, "", ""},
    {"KMoxKFCurveFilterConstantKeyReducer", C::KMoxKFCurveFilter, "", ""},
    {"KMoxKFCurveFilterMatrixRozevadur", C::KMoxKFCurveFilter, "", ""},
    {"KMoxKFCurveFilterResample", C::KMoxKFCurveFilter, "", ""},
    {"KMoxKFCurveFilterUnroll", C::KMoxKFCurveFilter, "", ""},
    {"KMoxKFCurveFilterGimbleKiller", C::KMoxKFCurveFilter, "", ""},
    {"KMoxKFCurveFilterTSS", C::KMoxKFCurveFilter, "", ""},
    {"KMoxKFCurveFilterKeySync", C::KMoxKFCurveFilter, "", ""},
    {"KMoxKFCurveFilterScale", C::KMoxKFCurveFilter, "", ""},
}};

// Ids by enum index, filled at registration and reset to invalid at unregistration.
std::array<KMoxClassId, kMoxLibraryClassCount> gIds;
// Constructors installed by later layers; null entries fall back to DefaultConstructor. Never
// cleared by unregistration.
std::array<KMoxObjectConstructor, kMoxLibraryClassCount> gInstalled{};
// Class-id variables bound by later layers, kept across re-registrations like gInstalled.
std::array<KMoxClassId*, kMoxLibraryClassCount> gBound{};
bool gRegistered = false;

// Fallback constructor: makes a plain KMoxObject for any class without its own. It returns null
// when MoxAllocationAllowed refuses the size or the nothrow allocation fails. A null name becomes
// an empty one, and when a source is given its contents are copied into the new object.
KMoxObject* ConstructPlain(KMoxObjectManager&, const char* name, const KMoxObject* source)
{
    if (!MoxAllocationAllowed(sizeof(KMoxObject)))
        return nullptr;
    auto* object = new (std::nothrow) KMoxObject(name ? name : "");
    if (object && source)
        object->Copy(*source);
    return object;
}

// Only the four classes implemented in this library get their own Construct; every other class,
// importer included, gets ConstructPlain until a constructor is installed.
KMoxObjectConstructor DefaultConstructor(C c)
{
    switch (c)
    {
    case C::KMoxThumbnail:
        return &KMoxThumbnail::Construct;
    case C::KMoxDocumentInfo:
        return &KMoxDocumentInfo::Construct;
    case C::KMoxGlobalSettings:
        return &KMoxGlobalSettings::Construct;
    case C::KMoxIOSettings:
        return &KMoxIOSettings::Construct;
    default:
        return &ConstructPlain;
    }
}

// An installed constructor wins over the default. For example, once a later layer installs one for
// KMoxImporter, registration uses it instead of ConstructPlain.
KMoxObjectConstructor ConstructorOf(C c)
{
    const auto i = static_cast<std::size_t>(c);
    return gInstalled[i] ? gInstalled[i] : DefaultConstructor(c);
}

// The class-id variables of the classes this library implements.
void SetClassIdVariables()
{
    // The five classes implemented here have their ClassId set directly; other layers' variables
    // follow through gBound.
    KMoxObject::ClassId = gIds[static_cast<std::size_t>(C::KMoxObject)];
    KMoxThumbnail::ClassId = gIds[static_cast<std::size_t>(C::KMoxThumbnail)];
    KMoxDocumentInfo::ClassId = gIds[static_cast<std::size_t>(C::KMoxDocumentInfo)];
    KMoxGlobalSettings::ClassId = gIds[static_cast<std::size_t>(C::KMoxGlobalSettings)];
    KMoxIOSettings::ClassId = gIds[static_cast<std::size_t>(C::KMoxIOSettings)];
    for (std::size_t i = 0; i < kMoxLibraryClassCount; ++i)
        if (gBound[i])
            *gBound[i] = gIds[i];
}

} // namespace

// Indexes outside the table, Count included, give an invalid id instead of reading past gIds.
KMoxClassId LibraryClassId(KMoxLibraryClass libraryClass) noexcept
{
    const auto i = static_cast<std::size_t>(libraryClass);
    return i < kMoxLibraryClassCount ? gIds[i] : KMoxClassId();
}

const char* LibraryClassName(KMoxLibraryClass libraryClass) noexcept
{
    const auto i = static_cast<std::size_t>(libraryClass);
    return i < kMoxLibraryClassCount ? kClasses[i].name : "";
}

void SetLibraryClassConstructor(KMoxLibraryClass libraryClass, KMoxObjectConstructor constructor)
{
    const auto i = static_cast<std::size_t>(libraryClass);
    if (i >= kMoxLibraryClassCount)
        return;
    // Kept for later registrations even when the classes are not registered now.
    gInstalled[i] = constructor;
    // Already registered: the registry gets the new constructor at once. A null constructor goes
    // through ConstructorOf and restores the default rather than leaving none.
    if (gIds[i])
        SetObjectClassConstructor(gIds[i], ConstructorOf(libraryClass));
}

void BindLibraryClassId(KMoxLibraryClass libraryClass, KMoxClassId* variable)
{
    const auto i = static_cast<std::size_t>(libraryClass);
    if (i >= kMoxLibraryClassCount)
        return;
    // Writes the current id at once, so a variable bound after registration is valid right away,
    // and an unregistered class gives it an invalid id.
    gBound[i] = variable;
    if (variable)
        *variable = gIds[i];
}

bool AreLibraryClassesRegistered() noexcept
{
    return gRegistered;
}

void RegisterLibraryClasses()
{
    // Repeated calls do nothing until UnregisterLibraryClasses clears the flag.
    if (gRegistered)
        return;
    for (std::size_t i = 0; i < kMoxLibraryClassCount; ++i)
    {
        const ClassRow& row = kClasses[i];
        // For example, fileType "Model" gives the prefix "Model::"; an empty fileType gives no
        // prefix.
        const std::string prefix = *row.fileType ? std::string(row.fileType) + "::" : std::string();
        KMoxClassDescription description;
        description.name = row.name;
        // The root row gets an invalid parent id; any other row takes the id its parent received
        // earlier in this loop.
        description.parent =
            row.parent == kNoParent ? KMoxClassId() : gIds[static_cast<std::size_t>(row.parent)];
        description.constructor = ConstructorOf(static_cast<C>(i));
        description.fileTypeName = row.fileType;
        description.fileSubTypeName = row.fileSubType;
        description.objectNamePrefix = prefix.c_str();
        gIds[i] = RegisterObjectClass(description);
    }
    // Runs only after the loop, once every id is known.
    SetClassIdVariables();

    RegisterLogMessageKind(KMoxLogMsgError, "ERROR");
    RegisterLogMessageKind(KMoxLogMsgProgress, "PROGRESS");
    RegisterLogMessageKind(KMoxLogMsgBeginOp, "BEGIN-OP");
    RegisterLogMessageKind(KMoxLogMsgEndOp, "END-OP");
    RegisterLogMessageKind(KMoxLogMsgJournal, "JOURNAL");
    // Set last, so the flag stays false until both the classes and the log-message kinds are in
    // place.
    gRegistered = true;
}

// Ids are made invalid and pushed to every class-id variable before the registry forgets the
// classes. Installed constructors and bindings stay for the next registration.
void UnregisterLibraryClasses()
{
    ClearLogMessageKinds();
    gIds.fill(KMoxClassId());
    SetClassIdVariables();
    UnregisterAllObjectClasses();
    gRegistered = false;
}

} // namespace moxsdk_2012_0
