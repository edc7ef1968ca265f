// The executable's load configuration, for the MinGW-w64 build (an MSVC
// build gets the structure from its C runtime and the flag from the linker).
//
// The download is run from whatever folder it was unpacked into, and
// d3d9.dll and d3dx9_41.dll are not known DLLs: without this, a DLL of
// either name left in that folder would be loaded in place of the system's.
// Windows 10 and later resolve the executable's static imports with its
// DependentLoadFlags, here System32 only. Older Windows ignore the field.
#include <windows.h>

#include <cstddef>

// The 32-bit layout of the PE format's load configuration structure, as far
// as its SafeSEH fields: the version Windows reads from Size. Addresses are
// 32 bits here, and every one of them is left zero (no lock prefix table,
// security cookie or SafeSEH table is claimed).
struct LoadConfiguration32 {
    DWORD Size;
    DWORD TimeDateStamp;
    WORD MajorVersion;
    WORD MinorVersion;
    DWORD GlobalFlagsClear;
    DWORD GlobalFlagsSet;
    DWORD CriticalSectionDefaultTimeout;
    DWORD DeCommitFreeBlockThreshold;
    DWORD DeCommitTotalFreeThreshold;
    DWORD LockPrefixTable;
    DWORD MaximumAllocationSize;
    DWORD VirtualMemoryThreshold;
    DWORD ProcessHeapFlags;
    DWORD ProcessAffinityMask;
    WORD CSDVersion;
    WORD DependentLoadFlags;
    DWORD EditList;
    DWORD SecurityCookie;
    DWORD SEHandlerTable;
    DWORD SEHandlerCount;
};
static_assert(offsetof(LoadConfiguration32, DependentLoadFlags) == 54, "layout of the PE format");
static_assert(sizeof(LoadConfiguration32) == 72, "layout of the PE format");

static constexpr LoadConfiguration32 importsFromSystem32Only()
{
    LoadConfiguration32 config{};
    config.Size = sizeof config;
    config.DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32;
    return config;
}

// The linker fills the image's load configuration directory from this
// symbol (decorated __load_config_used on 32-bit x86), and the directory's
// size from the structure's Size.
extern "C" const LoadConfiguration32 _load_config_used = importsFromSystem32Only();
