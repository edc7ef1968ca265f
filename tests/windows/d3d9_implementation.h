// The Direct3D 9 that programs under Wine run on: Wine's own (wined3d, over
// OpenGL) or DXVK (over Vulkan), installed as a native d3d9.dll in the
// prefix. Every Wine test runs once on each; CTest sets QUORVELL_D3D9 for
// each of its entries.
#pragma once

#include <string>
#include <vector>

enum class D3D9Implementation { wined3d, dxvk };

// Both, in the order the tests run them.
const std::vector<D3D9Implementation>& allD3D9Implementations();
// "wined3d" or "dxvk", as in test names and QUORVELL_D3D9.
std::string d3d9Name(D3D9Implementation implementation);
// QUORVELL_D3D9, or wined3d when it is unset; throws std::invalid_argument
// on any other value.
D3D9Implementation d3d9UnderTest();

// The numbers that name a release, without trailing zero parts, from a
// Debian package's version or a DXVK log's: "2.6+ds-1" and "2.6.0" are
// both "2.6", "1:2.7~rc1-2" is "2.7".
std::string dxvkRelease(const std::string& version);

// Why a DXVK log does not prove that DXVK drew, or "" when it does: it must
// name the release of the package that was fetched (its Debian version, as
// scripts/fetch-dxvk.sh records it) and a Vulkan device. A program that fell
// back to Wine's builtin d3d9 leaves no log at all ("" as text).
std::string dxvkLogProblem(const std::string& logText, const std::string& packageVersion);
