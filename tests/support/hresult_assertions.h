// HRESULTs in test failures by name and number, "D3DERR_INVALIDCALL
// (0x8876086C)", as the program's own failure message names them, not as
// the signed decimal an int32_t prints as: compare them with
// EXPECT_HR_EQ(actual, expected) and ASSERT_HR_EQ.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The header's name of `hr`, or null for a result it does not name.
inline const char* hresultName(HRESULT hr)
{
    switch (hr) {
    case D3D_OK: return "D3D_OK";
    case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case E_FAIL: return "E_FAIL";
    case E_NOTIMPL: return "E_NOTIMPL";
    default: return nullptr;
    }
}

// "D3DERR_INVALIDCALL (0x8876086C)", or "0xC0000005" alone where the header
// has no name for it.
inline std::string describeHResult(HRESULT hr)
{
    char hex[11];
    std::snprintf(hex, sizeof(hex), "0x%08X", unsigned(hr));
    const char* name = hresultName(hr);
    return name ? std::string(name) + " (" + hex + ")" : std::string(hex);
}

// The predicate behind EXPECT_HR_EQ: GoogleTest's own wording for a failed
// equality, with both results described.
inline ::testing::AssertionResult hresultsEqual(
    const char* actualText, const char* expectedText, HRESULT actual, HRESULT expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "Expected equality of these values:\n  " << actualText
        << "\n    Which is: " << describeHResult(actual) << "\n  " << expectedText
        << "\n    Which is: " << describeHResult(expected);
}

#define EXPECT_HR_EQ(actual, expected) EXPECT_PRED_FORMAT2(hresultsEqual, actual, expected)
#define ASSERT_HR_EQ(actual, expected) ASSERT_PRED_FORMAT2(hresultsEqual, actual, expected)
