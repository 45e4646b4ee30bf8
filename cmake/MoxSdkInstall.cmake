# The moxsdk library as an SDK (component "sdk"): the public headers of every layer under
# include/moxsdk in their layer folders (a consumer's #include "facts/GatherFileFacts.h" works
# as it does inside this tree), every layer's static library, the CMake package MoxSdk with the
# target MoxSdk::moxsdk, and the pkg-config file moxsdk.pc. Headers in internal/ folders stay
# behind: they are each layer's own.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MOX_SDK_SOURCE_DIR ${PROJECT_SOURCE_DIR}/src/Components/Mox/moxfilesdk)
set(MOX_SDK_LAYERS moxplatform moxcore moxcontainer moxio moxreaders moxfilesdk moxtree moxconversion
                    moxfacts)
set(MOX_SDK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/MoxSdk)

foreach(layer platform core container io readers tree convert facts)
  file(GLOB headers ${MOX_SDK_SOURCE_DIR}/${layer}/*.h)
  # The native reader's class is the assembly's business and is built on the readers' internal
  # core; a consumer reaches the readers through the importer.
  list(FILTER headers EXCLUDE REGEX "/KMoxNativeSceneReader\\.h$")
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/moxsdk/${layer} COMPONENT sdk)
endforeach()

# MoxSdk::moxsdk: every layer with its dependencies, and the language level the headers need.
add_library(mox_sdk INTERFACE)
target_link_libraries(mox_sdk INTERFACE moxfacts moxconversion moxtree)
target_compile_features(mox_sdk INTERFACE cxx_std_20)
set_target_properties(mox_sdk PROPERTIES EXPORT_NAME moxsdk)
set(MOX_SDK_DEPENDENCY_TARGETS mox_gcrypt)
set_target_properties(mox_gcrypt PROPERTIES EXPORT_NAME libgcrypt)
if(TARGET mox_libdeflate)
  list(APPEND MOX_SDK_DEPENDENCY_TARGETS mox_libdeflate)
  set_target_properties(mox_libdeflate PROPERTIES EXPORT_NAME libdeflate)
endif()
# The layers' archives have short names (libmoxcore.a, libmoxio.a) that are ours only inside
# this folder, not among every other package's libraries.
install(TARGETS mox_sdk ${MOX_SDK_LAYERS} ${MOX_SDK_DEPENDENCY_TARGETS}
        EXPORT MoxSdkTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/moxsdk COMPONENT sdk)
install(EXPORT MoxSdkTargets NAMESPACE MoxSdk:: DESTINATION ${MOX_SDK_CMAKE_DIR} COMPONENT sdk)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MoxSdkConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/sdk/MoxSdkConfig.cmake
                              INSTALL_DESTINATION ${MOX_SDK_CMAKE_DIR})
# The namespace moxsdk_2012_0 changes with the minor version, so only the same major.minor fits.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/sdk/MoxSdkConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/sdk/MoxSdkConfig.cmake ${CMAKE_BINARY_DIR}/sdk/MoxSdkConfigVersion.cmake
        DESTINATION ${MOX_SDK_CMAKE_DIR} COMPONENT sdk)

# pkg-config: the layers in link order (each before the layers it uses); what they use in turn
# comes through Requires.private and Libs.private, so static links ask with --static.
set(MOX_SDK_PC_LIBS "")
foreach(layer IN LISTS MOX_SDK_LAYERS)
  string(PREPEND MOX_SDK_PC_LIBS " -l${layer}")
endforeach()
string(STRIP "${MOX_SDK_PC_LIBS}" MOX_SDK_PC_LIBS)
set(MOX_SDK_PC_REQUIRES "zlib, libgcrypt")
if(TARGET mox_libdeflate)
  string(PREPEND MOX_SDK_PC_REQUIRES "libdeflate, ")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/moxsdk.pc.in ${CMAKE_BINARY_DIR}/sdk/moxsdk.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/sdk/moxsdk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT sdk)
