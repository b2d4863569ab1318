// A tiny in-process server for the activation tests: two classes that answer IFakeValue.
#pragma once

#include "zoactivation.h"

// {5A0F0001-7C2E-4B8D-9E61-3D2A4B5C6D7E}
constexpr CLSID CLSID_FakeGadget{0x5A0F0001, 0x7C2E, 0x4B8D, {0x9E, 0x61, 0x3D, 0x2A, 0x4B, 0x5C, 0x6D, 0x7E}};
// {5A0F0002-7C2E-4B8D-9E61-3D2A4B5C6D7E}
constexpr CLSID CLSID_FakeWidget{0x5A0F0002, 0x7C2E, 0x4B8D, {0x9E, 0x61, 0x3D, 0x2A, 0x4B, 0x5C, 0x6D, 0x7E}};
// {5A0F00FF-7C2E-4B8D-9E61-3D2A4B5C6D7E}
constexpr IID IID_IFakeValue{0x5A0F00FF, 0x7C2E, 0x4B8D, {0x9E, 0x61, 0x3D, 0x2A, 0x4B, 0x5C, 0x6D, 0x7E}};

constexpr char kFakeGadgetProgId[] = "ZoFake.Gadget.1";
constexpr char kFakeGadgetIndependentProgId[] = "ZoFake.Gadget";
constexpr char kFakeWidgetProgId[] = "ZoFake.Widget.1";
constexpr char kFakeWidgetIndependentProgId[] = "ZoFake.Widget";
// Set in the environment, this makes DllRegisterServer fail with SELFREG_E_CLASS.
constexpr char kFakeFailRegistration[] = "ZO_FAKE_FAIL_REGISTRATION";

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif
struct IFakeValue : IUnknown {
    // 1 for a gadget, 2 for a widget.
    virtual int32_t Value() = 0;
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
