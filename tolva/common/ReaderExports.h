#pragma once
// The flat exports of the two reader interfaces, over a module's registry.
#include "tolva/common/ModuleObject.h"

// vorn::IManageFile: 16 exports under IManageFile_.
#define TOLVA_MANAGEFILE_EXPORTS(Impl, registry, registryName)                                  \
    TOLVA_OBJECT_EXPORTS(IManageFile, Impl, registry, registryName)                             \
    TOLVA_OPERATION0(IManageFile, Impl, vorn::IManageFile, bool, close)                         \
    TOLVA_OPERATION0(IManageFile, Impl, vorn::IManageFile, bool, reset)                         \
    TOLVA_OPERATION(IManageFile, Impl, vorn::IManageFile, bool, seek, (tolva::uint bytes),      \
                    (bytes))                                                                    \
    TOLVA_OPERATION(IManageFile, Impl, vorn::IManageFile, bool, getSeek, (tolva::uint * bytes), \
                    (bytes))                                                                    \
    TOLVA_OPERATION(IManageFile, Impl, vorn::IManageFile, bool, read,                           \
                    (void* destination, tolva::uint bytes, tolva::uint* delivered),             \
                    (destination, bytes, delivered))                                            \
    TOLVA_OPERATION(IManageFile, Impl, vorn::IManageFile, bool, getFormat,                      \
                    (tolva::WAVEFORMATEX * *format), (format))                                  \
    TOLVA_OPERATION(IManageFile, Impl, vorn::IManageFile, bool, getDataSize,                    \
                    (tolva::uint * bytes), (bytes))                                             \
    TOLVA_OPERATION0(IManageFile, Impl, vorn::IManageFile, bool, isEof)                         \
    TOLVA_OPERATION0(IManageFile, Impl, vorn::IManageFile, bool, isValid)                       \
    TOLVA_OPERATION(IManageFile, Impl, vorn::IManageFile, bool, openFile, (const char* path),   \
                    (path))                                                                     \
    TOLVA_OPERATION(IManageFile, Impl, vorn::IManageFile, bool, openBuffer,                     \
                    (const void* data, tolva::uint bytes), (data, bytes))                       \
    TOLVA_OPERATION0(IManageFile, Impl, vorn::IFilterString, const char*, getFilterString)

// vorn::IManageCD: 23 exports under IManageCD_.
#define TOLVA_MANAGECD_OPERATIONS(Impl)                                                           \
    TOLVA_OPERATION0(IManageCD, Impl, vorn::IManageCD, bool, close)                               \
    TOLVA_OPERATION0(IManageCD, Impl, vorn::IManageCD, bool, reset)                               \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, bool, seek, (tolva::uint bytes), (bytes))   \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, bool, getSeek, (tolva::uint * bytes),       \
                    (bytes))                                                                      \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, bool, read,                                 \
                    (void* destination, tolva::uint bytes, tolva::uint* delivered),               \
                    (destination, bytes, delivered))                                              \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, bool, getFormat,                            \
                    (tolva::WAVEFORMATEX * *format), (format))                                    \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, bool, getDataSize, (tolva::uint * bytes),   \
                    (bytes))                                                                      \
    TOLVA_OPERATION0(IManageCD, Impl, vorn::IManageCD, bool, isEof)                               \
    TOLVA_OPERATION0(IManageCD, Impl, vorn::IManageCD, bool, isValid)                             \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, bool, openFile, (const char* path), (path)) \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, bool, openTrack, (int track), (track))      \
    TOLVA_OPERATION0(IManageCD, Impl, vorn::IManageCD, int, getTrackCount)                        \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, int, getStartSector, (int track), (track))  \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, int, getEndSector, (int track), (track))    \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, int, getDuringSector, (int track), (track)) \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, int, getTimeMs, (int track), (track))       \
    TOLVA_OPERATION(IManageCD, Impl, vorn::IManageCD, int, getSizeByte, (int track), (track))     \
    TOLVA_OPERATION0(IManageCD, Impl, vorn::IManageCD, bool, refresh_cdrom)                       \
    TOLVA_OPERATION0(IManageCD, Impl, vorn::IFilterString, const char*, getFilterString)
