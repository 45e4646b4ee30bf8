#pragma once
// The library's 102 object classes, registered by the first object manager of the process and
// unregistered by the last one. Ids are valid only while classes are registered.

#include "core/KMoxClassInfo.h"

#include <cstddef>

namespace moxsdk_2012_0
{

// In registration order.
enum class KMoxLibraryClass : int
{
    KMoxObject,
    KMoxThumbnail,
    KMoxDocumentInfo,
    KMoxIOSettings,
    KMoxGeometryWeightedMap,
    KMoxPose,
    KMoxCharacterPose,
    KMoxControlSetPlug,
    KMoxExposureControl,
    KMoxCache,
    KMoxGlobalSettings,
    KMoxIO,
    KMoxImporter,
    KMoxExporter,
    KMoxNode,
    KMoxEnvironment,
    KMoxSwatchScene,
    KMoxObjectMetaData,
    KMoxCollection,
    KMoxSelectionSet,
    KMoxCollectionExclusive,
    KMoxDisplayLayer,
    KMoxDocument,
    KMoxScene,
    KMoxLibrary,
    KMoxContainer,
    KMoxContainerTemplate,
    KMoxReference,
    KMoxSelectionNode,
    KMoxAnimStack,
    KMoxAnimLayer,
    KMoxAnimCurveNode,
    KMoxAnimCurveBase,
    KMoxAnimCurve,
    KMoxAnimCurveKFCurve,
    KMoxAnimEvaluator,
    KMoxAnimEvalClassic,
    KMoxGenericNode,
    KMoxDeformer,
    KMoxSkin,
    KMoxBlendShape,
    KMoxVertexCacheDeformer,
    KMoxCluster,
    KMoxBlendShapeChannel,
    KMoxSubDeformer,
    KMoxConstraint,
    KMoxConstraintAim,
    KMoxConstraintParent,
    KMoxConstraintPosition,
    KMoxConstraintRotation,
    KMoxConstraintScale,
    KMoxCharacter,
    KMoxConstraintSingleChainIK,
    KmoxConstraintCustom,
    KMoxVideo,
    KMoxSurfaceMaterial,
    KMoxSurfaceLambert,
    KMoxSurfacePhong,
    KMoxNodeAttribute,
    KMoxLodGroup,
    KMoxNull,
    KMoxMarker,
    KMoxSkeleton,
    KMoxCamera,
    KMoxCameraStereo,
    KMoxCameraSwitcher,
    KMoxLight,
    KMoxOpticalReference,
    KMoxLayerContainer,
    KMoxGeometryBase,
    KMoxGeometry,
    KMoxShape,
    KMoxMesh,
    KMoxPatch,
    KMoxNurb,
    KMoxNurbsSurface,
    KMoxNurbsCurve,
    KMoxLine,
    KMoxTrimNurbsSurface,
    KMoxBoundary,
    KMoxProceduralGeometry,
    KMoxSubdiv,
    KMoxImplementation,
    KMoxBindingTableBase,
    KMoxBindingTable,
    KMoxBindingOperator,
    KMoxTexture,
    KMoxFileTexture,
    KMoxLayeredTexture,
    KMoxProceduralTexture,
    KMoxCachedEffect,
    KMoxCameraManipulator,
    KMoxKFCurveFilter,
    KMoxKFCurveFilterKeyReducer,
    KMoxKFCurveFilterConstantKeyReducer,
    KMoxKFCurveFilterMatrixRozevadur,
    KMoxKFCurveFilterResample,
    KMoxKFCurveFilterUnroll,
    KMoxKFCurveFilterGimbleKiller,
    KMoxKFCurveFilterTSS,
    KMoxKFCurveFilterKeySync,
    KMoxKFCurveFilterScale,
    Count
};

inline constexpr std::size_t kMoxLibraryClassCount =
    static_cast<std::size_t>(KMoxLibraryClass::Count);

// The id of a library class; invalid while no manager lives.
KMoxClassId LibraryClassId(KMoxLibraryClass libraryClass) noexcept;
const char* LibraryClassName(KMoxLibraryClass libraryClass) noexcept;

// Installs the constructor of a class whose objects a later layer implements (the importer,
// for one). It lasts for the process, across re-registrations; null restores the default,
// which makes a plain KMoxObject of that class.
void SetLibraryClassConstructor(KMoxLibraryClass libraryClass, KMoxObjectConstructor constructor);

// Binds a class-id variable of a later layer (KMoxImporter::ClassId, for one) to a class: the
// registration keeps it set while the class is registered and invalid otherwise. Lasts for
// the process; null unbinds.
void BindLibraryClassId(KMoxLibraryClass libraryClass, KMoxClassId* variable);

// Registers every class (and the log-message kinds) once; nothing when already registered.
void RegisterLibraryClasses();
// Unregisters every class and forgets the log-message kinds.
void UnregisterLibraryClasses();
bool AreLibraryClassesRegistered() noexcept;

} // namespace moxsdk_2012_0
